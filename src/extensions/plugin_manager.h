#pragma once

#include <QDialog>
#include <functional>

class CExtensionList;
class QLabel;
class QPushButton;
class QTreeWidget;

// The Plugin Manager: the installed extensions in catalogue order with the
// selected one's description, and Install..., Remove, Up and Down. Works on the
// application's installed list directly.
class CPluignInstallDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPluignInstallDlg(QWidget* parent = nullptr);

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
    // Rebuilds the catalogue, refills the list and checks the running plug-in.
    void AfterChange();
    // Runs an installation step between the catalogue's preparation and its
    // rebuild, then reports its result.
    void RunInstall(const std::function<int()>& install);
    void ReportResult(int result, const char* success, const char* failure);

    CExtensionList* extensions_ = nullptr;
    QTreeWidget* list_;
    QPushButton* install_;
    QPushButton* remove_;
    QPushButton* up_;
    QPushButton* down_;
    QLabel* description_;
};
