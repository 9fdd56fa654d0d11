#pragma once

#include <QString>

class PluginStudio;
class QAction;

// One installed plug-in in the catalogue: its module, icon, name, and the
// command (313 + its position) of its button and menu entry.
class CZDKPluginItem {
public:
    CZDKPluginItem(QString dllPath, QString iconPath, QString name, int commandId,
                   PluginStudio& studio);
    virtual ~CZDKPluginItem();
    CZDKPluginItem(const CZDKPluginItem&) = delete;
    CZDKPluginItem& operator=(const CZDKPluginItem&) = delete;

    const QString& dllPath() const { return dllPath_; }
    const QString& iconPath() const { return iconPath_; }
    const QString& name() const { return name_; }
    int commandId() const { return commandId_; }
    QAction* action() const { return action_; }

    // The run request: the "Plug-in" dialog loads and runs the module; then the
    // plug-in panes are titled after the running plug-in and the active page's
    // design view is refreshed. Returns 1.
    int Run();

private:
    QString dllPath_;
    QString iconPath_;
    QString name_;
    int commandId_;
    QAction* action_;
    PluginStudio& studio_;
};
