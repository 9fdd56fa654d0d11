#pragma once

#include "dialogs/embedded_dlg.h"

class QCheckBox;
class QLineEdit;
struct CZDKSiteItem;

// The testing server reached through a local or network folder.
class CNetPropServerDlg : public CZDKEmbeddedDlg {
    Q_OBJECT
public:
    explicit CNetPropServerDlg(QWidget* parent = nullptr);

    void FillFrom(const CZDKSiteItem& record);
    // The control to focus when the entries are refused (after telling the user why), else null.
    QWidget* Validate();
    // Writes into a record whose local root is already set.
    void WriteTo(CZDKSiteItem& record) const;

    QLineEdit* folderEdit() const { return folder_; }
    QCheckBox* usePrefixCheck() const { return usePrefix_; }
    QLineEdit* prefixEdit() const { return prefix_; }

private:
    QLineEdit* folder_;
    QCheckBox* usePrefix_;
    QLineEdit* prefix_;
    QString openedRoot_;  // the site's local root when the page was filled
};
