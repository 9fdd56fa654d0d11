#pragma once

#include "dialogs/embedded_dlg.h"

class QLineEdit;

// The "Local Info" page of the site definition: the site's name and local root folder.
class CZDKPropSiteDlg : public CZDKEmbeddedDlg {
    Q_OBJECT
public:
    explicit CZDKPropSiteDlg(QWidget* parent = nullptr);

    QLineEdit* siteNameEdit() const { return siteName_; }
    QLineEdit* localRootEdit() const { return localRoot_; }

private:
    QLineEdit* siteName_;
    QLineEdit* localRoot_;
};
