/*
 * Implements the FTP page of the site dialog. It has fields for host, port, login, password,
 * initial path and URL prefix, the Anonymous, Save and TLS boxes, and labels showing where the
 * password is kept and which certificate is trusted. FillFrom loads a CZDKSiteItem into the
 * controls, Validate checks them and names the control to focus, and WriteTo copies them back.
 * trusted_ carries the record's trusted fingerprint from FillFrom to WriteTo, and Remove Trust
 * clears it. SetPasswordStorage and FillFrom both refresh the password label, so either order of
 * calls leaves it showing current text.
 */
#include "dialogs/ftp_prop_server_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/prompts.h"
#include "platform/trusted_certificate.h"
#include "sites/site_item.h"

namespace {

// The port as typed: its leading decimal digits, 0 when there are none.
int32_t leadingNumber(const QString& text) {
    // Stops at the first character that is not a digit: "2121x" gives 2121 and "x21" gives 0.
    int32_t number = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') break;
        // Stops before a digit that could overflow int32; once number passes 214748363 no more
        // digits are added, so "9999999999" gives 999999999.
        if (number > (INT32_MAX - 9) / 10) break;
        number = number * 10 + (c.unicode() - '0');
    }
    return number;
}

QString passwordPlace(bool inKeychain, bool stored, const SitePasswordStorage& storage) {
    // Without a keychain the storage note is shown whatever the record holds; the two flags matter
    // only when a keychain answers.
    if (!storage.keychain)
        return QStringLiteral("No keychain answers on this desktop: a saved password is stored in the "
                              "settings file, enciphered with a key kept on this computer in %1.")
            .arg(storage.keyFile);
    if (inKeychain) return QStringLiteral("The password is kept in the desktop's keychain.");
    if (stored) return QStringLiteral("The password is kept in the settings file, enciphered.");
    return QStringLiteral("No password is stored.");
}

}  // namespace

CFtpPropServerDlg::CFtpPropServerDlg(QWidget* parent)
    : CZDKEmbeddedDlg(QStringLiteral("FTP"), parent),
      host_(new QLineEdit),
      port_(new QLineEdit),
      login_(new QLineEdit),
      password_(new QLineEdit),
      initialPath_(new QLineEdit),
      prefix_(new QLineEdit),
      save_(new QCheckBox(QStringLiteral("Save"))),
      anonymous_(new QCheckBox(QStringLiteral("Anonymous"))),
      tls_(new QCheckBox(QStringLiteral("Require encryption (FTP over TLS)"))),
      passwordPlace_(new QLabel),
      trustedLabel_(new QLabel),
      removeTrust_(new QPushButton(QStringLiteral("Remove &Trust"))) {
    password_->setEchoMode(QLineEdit::Password);
    // Wide enough for six zeros plus 16 pixels.
    port_->setMaximumWidth(port_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The grid rows follow this order, 0 to 5. The Anonymous and Save boxes below go in column 2,
    // beside Login on row 2 and Password on row 3.
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"FTP Host Address:", host_}, {"Port:", port_},          {"Login:", login_},
        {"Password:", password_},     {"Inital Path:", initialPath_}, {"Use Prefix:", prefix_}};
    int row = 0;
    for (const auto& [text, edit] : rows) {
        auto* label = new QLabel(QString::fromLatin1(text));
        nameField(label, edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    grid->addWidget(anonymous_, 2, 2);
    grid->addWidget(save_, 3, 2);
    // row is 6 after the loop, so TLS goes on row 6, the password note on row 7, and the trust
    // label with its button on row 8.
    grid->addWidget(tls_, row, 1, 1, 2);
    passwordPlace_->setObjectName(QStringLiteral("passwordPlace"));
    passwordPlace_->setWordWrap(true);
    grid->addWidget(passwordPlace_, row + 1, 1, 1, 2);
    trustedLabel_->setObjectName(QStringLiteral("trustedCertificate"));
    trustedLabel_->setWordWrap(true);
    trustedLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(trustedLabel_, row + 2, 1);
    grid->addWidget(removeTrust_, row + 2, 2, Qt::AlignTop);
    // Clears only the copy held by the page; the record loses its fingerprint when WriteTo copies
    // trusted_.
    connect(removeTrust_, &QPushButton::clicked, this, [this] {
        trusted_.clear();
        showTrust();
    });
    // Tab moves from Login to Anonymous, Password, Save and Initial Path, so each box follows the
    // field beside it; Prefix then leads to TLS.
    setTabOrder(login_, anonymous_);
    setTabOrder(anonymous_, password_);
    setTabOrder(password_, save_);
    setTabOrder(save_, initialPath_);
    setTabOrder(prefix_, tls_);
    connect(anonymous_, &QCheckBox::toggled, this, &CFtpPropServerDlg::OnAnonymousToggled);
}

void CFtpPropServerDlg::FillFrom(const CZDKSiteItem& record) {
    // Filling sets the box without running the Anonymous handler.
    const QSignalBlocker quiet(anonymous_);
    host_->setText(record.ftpHost);
    // A port of 0 or less is shown as 21.
    port_->setText(record.ftpPort > 0 ? QString::number(record.ftpPort) : QStringLiteral("21"));
    login_->setText(record.ftpLogin);
    // The password is shown only when the record is set to save it.
    password_->setText(record.savePassword == 1 ? record.ftpPassword : QString());
    initialPath_->setText(record.ftpInitialPath);
    anonymous_->setChecked(record.ftpAnonymous == 1);
    save_->setChecked(record.savePassword == 1);
    // Called directly because the blocked box does not run OnAnonymousToggled.
    enableCredentials(!anonymous_->isChecked());
    tls_->setChecked(record.ftpRequireTls == 1);
    prefix_->setText(record.ftpUrlPrefix.isEmpty() ? kDefaultFtpUrlPrefix : record.ftpUrlPrefix);
    passwordInKeychain_ = record.ftpPasswordInKeychain == 1;
    // Counts as stored whenever the record's password is non-empty, whatever savePassword holds.
    passwordStored_ = !record.ftpPassword.isEmpty();
    showPasswordPlace();
    trusted_ = record.ftpTrustedFingerprint;
    showTrust();
}

void CFtpPropServerDlg::SetPasswordStorage(const SitePasswordStorage& storage) {
    storage_ = storage;
    showPasswordPlace();
}

void CFtpPropServerDlg::showPasswordPlace() {
    passwordPlace_->setText(passwordPlace(passwordInKeychain_, passwordStored_, storage_));
    passwordPlace_->setAccessibleName(passwordPlace_->text());
}

void CFtpPropServerDlg::showTrust() {
    const TrustedCertificate trusted = TrustedCertificate::FromText(trusted_);
    QString text = QStringLiteral("No certificate is trusted beyond the computer's certificate authorities.");
    if (!trusted.isEmpty() && !trusted.host.isEmpty()) {
        text = QStringLiteral("Trusted certificate for %1, SHA-256 %2").arg(trusted.host, trusted.fingerprint);
        if (trusted.expires.isValid())
            text += QStringLiteral(", valid until %1").arg(trusted.expires.toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")));
        text += u'.';
    }
    trustedLabel_->setText(text);
    trustedLabel_->setAccessibleName(text);
    // The button's state follows the raw trusted_ text, not the parsed certificate.
    removeTrust_->setEnabled(!trusted_.isEmpty());
}

void CFtpPropServerDlg::enableCredentials(bool enable) {
    login_->setEnabled(enable);
    password_->setEnabled(enable);
}

void CFtpPropServerDlg::OnAnonymousToggled(bool anonymous) {
    // Checking the box puts "anonymous" in Login and unchecking it empties Login; both clear the
    // password.
    login_->setText(anonymous ? QStringLiteral("anonymous") : QString());
    password_->clear();
    enableCredentials(!anonymous);
}

QWidget* CFtpPropServerDlg::Validate() {
    // The checks run in order and stop at the first refusal: host, then port, then, unless
    // Anonymous is checked, login and password.
    if (host_->text().isEmpty()) return refuse(QStringLiteral("Please type host address"), host_);
    if (port_->text().isEmpty()) return refuse(QStringLiteral("Please enter ftp port"), port_);
    if (anonymous_->isChecked()) return nullptr;
    if (login_->text().isEmpty()) return refuse(QStringLiteral("Please enter login"), login_);
    // An empty password is refused only when the user answers something other than Yes. The
    // password field is then returned for focus without a further message.
    if (password_->text().isEmpty() &&
        Prompts::current().message(this, QStringLiteral("You leave password empty. Proceed?"), {},
                                   Prompts::Icon::Question,
                                   Prompts::Buttons::YesNo) != Prompts::Yes)
        return password_;
    return nullptr;
}

void CFtpPropServerDlg::WriteTo(CZDKSiteItem& record) const {
    record.ftpHost = host_->text();
    // "21a" stores 21, and text that starts with a non-digit stores 0, which FillFrom later shows
    // as 21.
    record.ftpPort = leadingNumber(port_->text());
    record.ftpLogin = login_->text();
    record.ftpInitialPath = initialPath_->text();
    record.ftpAnonymous = anonymous_->isChecked() ? 1 : 0;
    record.savePassword = save_->isChecked() ? 1 : 0;
    // With Save unchecked, the record keeps its earlier password while savePassword becomes 0.
    if (save_->isChecked()) record.ftpPassword = password_->text();
    record.ftpRequireTls = tls_->isChecked() ? 1 : 0;
    record.ftpTrustedFingerprint = trusted_;
    // An emptied prefix stores kDefaultFtpUrlPrefix, the same value FillFrom shows for an empty
    // one.
    record.ftpUrlPrefix = prefix_->text().isEmpty() ? kDefaultFtpUrlPrefix : prefix_->text();
}
