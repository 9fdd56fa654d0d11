#pragma once

#include <QDialog>
#include <functional>

class CExtensionInstaller;
class CExtensionList;
class CZDKPlugins;
struct PluginDescription;
class QLabel;
class QPushButton;
class QTreeWidget;

// The Plugin Manager: the installed extensions in catalogue order with the
// selected one's description, and Install..., Remove, Up and Down. Works on the
// application's installed list directly.
class CPluignInstallDlg : public QDialog {
    Q_OBJECT
public:
    CPluignInstallDlg(CZDKPlugins& plugins, CExtensionInstaller& installer,
                      QWidget* parent = nullptr);

    // Set by the opener before the dialog is shown.
    void SetExtensionList(CExtensionList* list);

    QTreeWidget* list() const { return list_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }
    QLabel* descriptionLabel() const { return description_; }

    void OnInstall();
    // Installs the package at `path` as Install... does for a chosen file.
    void InstallPackageFile(const QString& path);
    void OnRemove();
    // Moves the marked extension one place up (-1) or down (+1).
    void OnMove(int direction);

private:
    void FillList();
    void OnSelectionChanged();
    int MarkedIndex() const;
    // The extension marked in the list, a broken one included; null when none.
    const PluginDescription* MarkedEntry() const;
    // Refills the list and checks the running plug-in again; the catalogue is
    // rebuilt here only when the installer did not change the extensions (a
    // change rebuilds it through the installer's listener).
    void AfterChange(int result);
    // Runs an installation step after the catalogue's preparation, then
    // reports its result.
    void RunInstall(const std::function<int()>& install);
    void ReportResult(int result, const char* success, const char* failure, const QString& reason = {});

    CZDKPlugins& plugins_;
    CExtensionInstaller& installer_;
    CExtensionList* extensions_ = nullptr;
    QTreeWidget* list_;
    QPushButton* install_;
    QPushButton* remove_;
    QPushButton* up_;
    QPushButton* down_;
    QLabel* description_;
};
