/*
 * Decides what a preview opens, and first brings the site's testing server up to date.
 * PreparePreviewLocation splits the page path and branches on the site's access kind: a local
 * testing folder is filled through SyncFolders, and an FTP server through SyncFtp and a WebClient.
 * pathInside decides both whether two folders overlap and where the page lands below the copy.
 */
#include "publish/preview_location.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "platform/environment.h"
#include "publish/folder_sync.h"
#include "publish/web_client.h"
#include "sites/site_item.h"

namespace {

// Resolves links and dots when the path exists; a path not yet made gives an empty canonical path
// and falls back to its cleaned absolute form.
QString comparablePath(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// `path` relative to `folder` ("sub/page.html") when it lies inside it.
std::optional<QString> pathInside(const QString& folder, const QString& path) {
    if (folder.isEmpty()) return std::nullopt;
    // With folder /site, /site/sub/a.html gives "sub/a.html". /other/a.html gives
    // "../other/a.html" and the folder itself gives "."; both are refused, as is an absolute
    // result.
    const QString relative = QDir(comparablePath(folder)).relativeFilePath(comparablePath(path));
    if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("../")) ||
        relative == QLatin1String("..") || QDir::isAbsolutePath(relative))
        return std::nullopt;
    return relative;
}

// True when either folder lies inside the other: /site with /site/test passes the first check, and
// /site/test with /site passes the second.
bool nested(const QString& a, const QString& b) { return pathInside(a, b) || pathInside(b, a); }

// Joins the parts of a web address with '/'; an empty part gets no separator.
QString joinAddress(const QStringList& parts) {
    QString address;
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        if (!address.isEmpty() && !address.endsWith(u'/')) address += u'/';
        address += part;
    }
    return address;
}

QString withoutLeadingSeparators(QString path) {
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/')) path.remove(0, 1);
    return path;
}

// Any port outside 1..65535, the unset 0 included, falls back to 21.
uint16_t serverPort(int32_t port) { return port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 21; }

int previewThroughFolder(PublishUi& ui, const PreviewRequest& request, const QString& documentFolder,
                         const QString& fileName, QString& outTarget) {
    const CZDKSiteItem& site = *request.site;
    QString source = documentFolder;
    QString placedAs = fileName;
    // Copying the page's folder into a folder that holds it, or that it holds,
    // would put a subfolder's files over the site's own or copy a folder into
    // itself: the whole site is mirrored instead, as it lies below its root.
    const std::optional<QString> inSite = pathInside(request.siteRoot, request.documentPath);
    if (nested(documentFolder, site.testServerFolder) && inSite) {
        source = request.siteRoot;
        placedAs = *inSite;
    }
    int result = 0;
    // For root C:/web/site and page C:/web/site/sub/p.html the marker is "/site/", and the address
    // is the prefix joined with "sub/p.html"; when the marker is absent, the page path itself is
    // returned, still with code 1.
    if (site.useUrlPrefix == 1) {
        result = 1;
        const QString rootName = QDir(QDir::cleanPath(request.siteRoot)).dirName();
        const QString marker = u'/' + rootName + u'/';
        const qsizetype at = rootName.isEmpty() ? -1 : request.documentPath.indexOf(marker);
        outTarget = at < 0 ? request.documentPath
                           : joinAddress({site.urlPrefix, request.documentPath.mid(at + marker.size())});
    } else {
        outTarget = Environment::withSlash(site.testServerFolder) + placedAs;
    }
    // outTarget is set before the copy, so it is filled even when -1 is returned.
    return SyncFolders(ui, source, site.testServerFolder, true) ? result : -1;
}

int previewThroughFtp(PublishUi& ui, const PreviewRequest& request, const QString& fileName, QString& outTarget) {
    const CZDKSiteItem& site = *request.site;
    FtpAccess access = FtpAccess::FromSite(site);
    access.trust = request.trustCertificate;
    if (!SyncFtp(ui, site.testServerFolder, QStringLiteral("/"), site.ftpInitialPath, access, true)) return -1;
    // The page keeps its place below the uploaded folder in its address.
    const QString placedAs = pathInside(site.testServerFolder, request.documentPath).value_or(fileName);
    outTarget = joinAddress({site.ftpUrlPrefix, withoutLeadingSeparators(site.ftpInitialPath), placedAs});
    return 1;
}

}  // namespace

FtpAccess FtpAccess::FromSite(const CZDKSiteItem& site) {
    FtpAccess access;
    access.host = site.ftpHost;
    access.port = site.ftpPort;
    access.login = site.ftpLogin;
    access.password = site.ftpPassword;
    access.requireTls = site.ftpRequireTls == 1;
    access.trustedCertificate = site.ftpTrustedFingerprint;
    return access;
}

bool SyncFtp(PublishUi& ui, const QString& localFolder, const QString& remoteBase, const QString& initialPath,
             const FtpAccess& access, bool showProgress) {
    const QString remoteFolder =
        initialPath.isEmpty() ? QString() : Environment::withSlash(remoteBase) + withoutLeadingSeparators(initialPath);
    WebClient client(ui);
    if (access.requireTls) client.RequireTls(access.trustedCertificate, access.trust);
    bool result = false;
    if (client.Connect(access.host, serverPort(access.port), access.login, access.password))
        result = client.SyncFolder(localFolder, remoteFolder, showProgress);
    client.Disconnect();
    return result;
}

int PreparePreviewLocation(PublishUi& ui, const PreviewRequest& request, QString& outTarget) {
    if (request.documentPath.isEmpty()) return -1;
    const qsizetype slash = request.documentPath.lastIndexOf(u'/');
    // For "/w/s/p.html" the folder is "/w/s/" and the name "p.html"; with no '/', lastIndexOf
    // gives -1, so the folder is empty and the name is the whole path.
    const QString documentFolder = request.documentPath.left(slash + 1);
    const QString fileName = request.documentPath.mid(slash + 1);
    // No site, or an access kind other than local or FTP, opens the page file directly with code
    // 0.
    const int32_t access = request.site ? request.site->accessKind : SiteAccessNone;
    if (access == SiteAccessLocal) return previewThroughFolder(ui, request, documentFolder, fileName, outTarget);
    if (access == SiteAccessFtp) return previewThroughFtp(ui, request, fileName, outTarget);
    outTarget = request.documentPath;
    return 0;
}
