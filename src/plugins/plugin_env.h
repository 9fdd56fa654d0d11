#pragma once

#include <QDialog>
#include <QString>

class PluginStudio;

// The small "Plug-in" dialog of one run request. All the plug-in work happens
// once, when the modal loop first shows it: load the module, hand it the
// studio's plug-in environment, call its openDialog, and keep or unload it by the result
// word. The dialog then closes itself; after a load failure it stays open
// until the user closes it.
class CPluginEnv : public QDialog {
    Q_OBJECT
public:
    CPluginEnv(QString dllPath, PluginStudio& studio, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RunPlugin();

    QString dllPath_;
    PluginStudio& studio_;
    bool ran_ = false;
};
