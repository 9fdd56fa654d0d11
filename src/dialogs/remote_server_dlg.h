#pragma once

#include "dialogs/embedded_dlg.h"

class QComboBox;
class QGroupBox;
class CFtpPropServerDlg;
class CNetPropServerDlg;
struct CZDKSiteItem;

// The "Testing Server" page: how the testing server is reached, with the
// local/network or FTP settings below the Access list.
class CRemoteServerDlg : public CZDKEmbeddedDlg {
    Q_OBJECT
public:
    explicit CRemoteServerDlg(QWidget* parent = nullptr);

    void FillFrom(const CZDKSiteItem& record);
    // Checks the settings of the chosen access; the control to focus when they
    // are refused (after telling the user why), else null.
    QWidget* Validate();
    // Writes the settings of both access kinds into a record whose local root is
    // already set, so that the other kind's settings stay stored.
    void WriteTo(CZDKSiteItem& record) const;

    QComboBox* accessList() const { return access_; }
    CNetPropServerDlg* localPage() const { return local_; }
    CFtpPropServerDlg* ftpPage() const { return ftp_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showAccessPage();

    QGroupBox* group_;
    QComboBox* access_;
    CNetPropServerDlg* local_;
    CFtpPropServerDlg* ftp_;
};
