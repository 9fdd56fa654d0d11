#pragma once

#include <QString>
#include <cstdint>

// How a site's testing server is reached (the "TestServerAccess" value).
enum SiteAccess : int32_t { SiteAccessNone = 0, SiteAccessLocal = 1, SiteAccessFtp = 2 };

// The web address proposed for a local or network testing server.
inline const QString kDefaultLocalWebAddress = QStringLiteral("http://localhost/");
// The web address proposed for the folder an FTP testing server serves.
inline const QString kDefaultFtpUrlPrefix = QStringLiteral("http://");

// One site: its local root folder and its testing server. The flags are
// integers because they are stored as such and a missing value reads as -1.
struct CZDKSiteItem {
    CZDKSiteItem() = default;
    CZDKSiteItem(QString siteName, QString root)
        : name(std::move(siteName)), localRoot(std::move(root)) {}

    QString name;
    QString localRoot;
    int32_t useUrlPrefix = 0;
    QString urlPrefix;
    int32_t accessKind = SiteAccessNone;
    // Access 1: the testing server folder; access 2: the local folder that is uploaded.
    QString testServerFolder;
    QString ftpHost;
    int32_t ftpPort = 0;
    QString ftpLogin;
    QString ftpPassword;
    QString ftpInitialPath;
    int32_t ftpAnonymous = 0;
    int32_t savePassword = 0;
    QString ftpUrlPrefix;
    // FTP over explicit TLS is required (1); any other value is plain FTP.
    int32_t ftpRequireTls = 0;
    // SHA-256 fingerprint of a server certificate the user trusts for this site.
    QString ftpTrustedFingerprint;
    // 1 when the stored password is kept in the desktop's keychain rather than
    // enciphered in the settings; set by storing and loading the site.
    int32_t ftpPasswordInKeychain = 0;
    // The keychain entry that holds it: each password stored gets an entry of
    // its own, so two studios saving a site of one name never share one.
    QString ftpKeychainEntry;

    bool operator==(const CZDKSiteItem&) const = default;
};
