#pragma once

#include <QString>

#include "dialogs/embedded_dlg.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QLineEdit;
struct CZDKSiteItem;

// Where a password saved with a site goes: the desktop's keychain or, when
// none answers, the settings file, enciphered with the key in `keyFile`.
struct SitePasswordStorage {
    bool keychain = true;
    QString keyFile;
};

// The testing server reached over FTP.
class CFtpPropServerDlg : public CZDKEmbeddedDlg {
    Q_OBJECT
public:
    explicit CFtpPropServerDlg(QWidget* parent = nullptr);

    void FillFrom(const CZDKSiteItem& record);
    void SetPasswordStorage(const SitePasswordStorage& storage);
    // The control to focus when the entries are refused (after telling the user why), else null.
    QWidget* Validate();
    void WriteTo(CZDKSiteItem& record) const;

    QLineEdit* hostEdit() const { return host_; }
    QLineEdit* portEdit() const { return port_; }
    QLineEdit* loginEdit() const { return login_; }
    QLineEdit* passwordEdit() const { return password_; }
    QLineEdit* initialPathEdit() const { return initialPath_; }
    QLineEdit* prefixEdit() const { return prefix_; }
    QCheckBox* saveCheck() const { return save_; }
    QCheckBox* anonymousCheck() const { return anonymous_; }
    QCheckBox* tlsCheck() const { return tls_; }
    // Says where the site's stored password is kept: the keychain or the settings.
    QLabel* passwordPlaceLabel() const { return passwordPlace_; }
    // The certificate the user trusted for this site, with its fingerprint and
    // expiry, and the button that takes the trust back.
    QLabel* trustedCertificateLabel() const { return trustedLabel_; }
    QPushButton* removeTrustButton() const { return removeTrust_; }

private:
    void OnAnonymousToggled(bool anonymous);
    void enableCredentials(bool enable);
    void showPasswordPlace();
    void showTrust();

    QLineEdit* host_;
    QLineEdit* port_;
    QLineEdit* login_;
    QLineEdit* password_;
    QLineEdit* initialPath_;
    QLineEdit* prefix_;
    QCheckBox* save_;
    QCheckBox* anonymous_;
    QCheckBox* tls_;
    QLabel* passwordPlace_;
    SitePasswordStorage storage_;
    bool passwordInKeychain_ = false;
    bool passwordStored_ = false;
    QLabel* trustedLabel_;
    QPushButton* removeTrust_;
    // The record's trusted certificate as it will be written back.
    QString trusted_;
};
