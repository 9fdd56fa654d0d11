#pragma once

#include <QString>
#include <cstdint>
#include <functional>

struct CZDKSiteItem;
class PublishUi;

// How to reach and log in to an FTP testing server.
struct FtpAccess {
    QString host;  // a host name or an FTP address
    int32_t port = 0;
    QString login;
    QString password;
    bool requireTls = false;
    QString trustedCertificate;  // TrustedCertificate::ToText
    // Keeps a certificate the user trusts (with the site), as TrustedCertificate::ToText.
    std::function<void(const QString& trusted)> trust;

    static FtpAccess FromSite(const CZDKSiteItem& site);
};

// Uploads the new and newer files of `localFolder` into `initialPath` on the
// server (below `remoteBase`, which is "/").
bool SyncFtp(PublishUi& ui, const QString& localFolder, const QString& remoteBase, const QString& initialPath,
             const FtpAccess& access, bool showProgress);

// What a preview is to open.
struct PreviewRequest {
    QString documentPath;               // the active page's file; empty when there is none
    const CZDKSiteItem* site = nullptr; // the current site, null when there is none
    QString siteRoot;                   // the current site's local root
    std::function<void(const QString& trusted)> trustCertificate;
};

// Brings the current site's testing server up to date and tells what the
// browser is to open: -1 nothing (no page, or the synchronisation failed or was
// cancelled), 0 a file path, 1 a web address.
int PreparePreviewLocation(PublishUi& ui, const PreviewRequest& request, QString& outTarget);
