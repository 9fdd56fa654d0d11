#include "publish/web_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <map>

#include "platform/environment.h"
#include "platform/prompts.h"
#include "publish/folder_sync.h"
#include "publish/listing_prefetch.h"
#include "publish/publish_ui.h"
#include "publish/transfer_manager.h"

namespace {

QString withoutLineBreaks(QString text) { return text.remove(u'\n').remove(u'\r'); }

// The wait cursor for the length of a scope.
class BusyScope {
public:
    explicit BusyScope(PublishUi& ui) : ui_(ui) { ui_.SetBusy(true); }
    ~BusyScope() { ui_.SetBusy(false); }

private:
    PublishUi& ui_;
};

// Server files keep whole seconds: a local time less than a second later is the same time.
constexpr qint64 kTimeToleranceMs = 1000;

// Connections that list server folders ahead of the walk.
constexpr int kListingConnections = 4;

// The server folders a walk of `localFolder` into `remoteRoot` will list, in
// the order it comes to them: the root, then each folder before its subfolders.
void addServerFolders(const QString& localFolder, const QString& remoteFolder, QStringList& folders) {
    folders << remoteFolder;
    const QString parent = remoteFolder.endsWith(u'/') ? remoteFolder : remoteFolder + u'/';
    const QDir::Filters filter = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks;
    for (const QString& name : QDir(localFolder).entryList(filter, QDir::Name))
        addServerFolders(localFolder + u'/' + name, parent + name, folders);
}

QStringList serverFoldersFor(const QString& localFolder, const QString& remoteRoot) {
    QStringList folders;
    addServerFolders(localFolder, remoteRoot, folders);
    return folders;
}

}  // namespace

WebClient::WebClient(PublishUi& ui) : ui_(ui) {}

WebClient::~WebClient() { Disconnect(); }

void WebClient::RequireTls(const QString& trusted, TrustStore store) {
    target_.requireTls = true;
    target_.trustedFingerprint = trusted;
    trustStore_ = std::move(store);
}

bool WebClient::ParseHost(const QString& hostText, QString& scheme) {
    // A bare host name is taken as an FTP address; only the host part is used.
    QUrl url(hostText, QUrl::StrictMode);
    if (!hostText.contains(QLatin1String("://")) || !url.isValid() || url.scheme().isEmpty())
        url = QUrl(QStringLiteral("ftp://") + hostText, QUrl::StrictMode);
    if (!url.isValid()) return false;
    scheme = url.scheme().toLower();
    serverName_ = url.host();
    return true;
}

bool WebClient::Connect(const QString& hostText, uint16_t port, const QString& login,
                        const QString& password) {
    hostText_ = hostText;
    target_.login = login;
    target_.password = password;
    target_.port = port == 0 ? 21 : port;
    // Passive: the server cannot reach back into most desktops (NAT, firewalls).
    target_.passive = true;
    connection_.reset();
    transferManager_.reset();

    QString scheme;
    if (!ParseHost(hostText, scheme)) {
        showMessage(QStringLiteral("FTP URL invalid"));
        return false;
    }
    target_.server = serverName_;
    BusyScope busy(ui_);
    if (scheme == QLatin1String("ftp") && !serverName_.isEmpty())
        TryToConnect();
    else
        showMessage(QStringLiteral("Please enter a valid FTP URL"));
    if (!connection_) showMessage(QStringLiteral("FTP connection could not be made."));

    transferManager_ = std::make_unique<CTransferManager>();
    transferManager_->setMaxRunning(10);
    transferManager_->setWorkerTimeoutSeconds(30);
    transferManager_->Create();
    QObject::connect(transferManager_.get(), &CTransferManager::uploadFinished,
                     [this](int, bool succeeded, const QString& report) {
                         if (succeeded || cancelEvent_) return;
                         if (failedUploads_++ == 0) firstFailure_ = report;
                     });
    return true;
}

void WebClient::TryToConnect() {
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        InternetSession session;
        session.SetTimeouts(timeoutSeconds * 1000);
        auto connection = std::make_unique<FtpConnection>(std::move(session), target_);
        if (connection->Open()) {
            connection_ = std::move(connection);
            return;
        }
        const FtpError& error = connection->lastError();
        if (error.failure == FtpFailure::Certificate) {
            if (!OfferTrust(error)) return;
            --attempt;  // trusting is not a failed attempt
            continue;
        }
        const QString response = withoutLineBreaks(connection->LastResponse().left(255));
        const QString message = withoutLineBreaks(error.message.left(255));
        if (message.isEmpty()) {
            showMessage(QStringLiteral(
                "An exception occurred when attempting to create an FTP connection. Please check your "
                "internet configuration and make sure your environment is set up with WININET.DLL in the path."));
            return;
        }
        if (attempt < attempts) {
            if (!ui_.Countdown(message, retryDelaySeconds)) return;
            continue;
        }
        showMessage(response.isEmpty() ? message : response + QStringLiteral("\r\n") + message);
    }
}

bool WebClient::OfferTrust(const FtpError& error) {
    // A certificate already trusted that still fails is another certificate:
    // ask again about the one the server shows now.
    if (error.peerFingerprint.isEmpty() || error.peerFingerprint == target_.trustedFingerprint) {
        showMessage(QStringLiteral("The server's certificate was refused: %1").arg(error.message));
        return false;
    }
    const QString question =
        QStringLiteral("The FTP server %1 shows a certificate that no certificate authority of this computer "
                       "vouches for.\n\nSHA-256 fingerprint:\n%2\n\nCompare it with the fingerprint your server's "
                       "administrator gave you. Trust this certificate for this site?")
            .arg(serverName_, error.peerFingerprint);
    if (Prompts::current().message(nullptr, question, {}, Prompts::Icon::Warning, Prompts::Buttons::YesNo) !=
        Prompts::Yes)
        return false;
    target_.trustedFingerprint = error.peerFingerprint;
    if (trustStore_) trustStore_(error.peerFingerprint);
    return true;
}

bool WebClient::IsConnected() {
    if (!connection_) return false;
    if (connection_->Ping()) return true;
    connection_.reset();
    return false;
}

bool WebClient::CreateRemotePath(const QString& path) {
    if (path.isEmpty()) return true;
    if (!connection_) return false;
    const QString remembered = connection_->GetCurrentDirectory();
    const QString full = connection_->AbsolutePath(path);
    QString prefix;
    bool made = true;
    for (const QString& part : full.split(u'/', Qt::SkipEmptyParts)) {
        prefix += u'/' + part;
        if (connection_->SetCurrentDirectory(prefix)) continue;
        // Refused by a server that already has it is as good as made.
        made = connection_->lastError().failure == FtpFailure::FolderRefused &&
               (connection_->CreateDirectory(prefix) ||
                connection_->lastError().failure == FtpFailure::CommandRefused) &&
               connection_->SetCurrentDirectory(prefix);
        if (!made) break;
    }
    connection_->SetCurrentDirectory(remembered);
    return made;
}

void WebClient::WaitForTransfers() {
    if (!transferManager_ || transferManager_->RunningCount() == 0) return;
    QEventLoop loop;
    QObject::connect(transferManager_.get(), &CTransferManager::idle, &loop, &QEventLoop::quit);
    // A Cancel pressed while the last files travel stops them too.
    QTimer cancelWatch;
    QObject::connect(&cancelWatch, &QTimer::timeout, &loop, [this] {
        if (cancelEvent_) transferManager_->CancelAll();
    });
    cancelWatch.start(50);
    loop.exec();
}

void WebClient::Disconnect() {
    if (cancelEvent_ && transferManager_) {
        transferManager_->CancelAll();
        WaitForTransfers();
    }
    connection_.reset();
    transferManager_.reset();
}

bool WebClient::SyncFolder(const QString& localFolder, const QString& remoteFolder, bool showProgress) {
    if (localFolder.isEmpty()) return false;
    BusyScope busy(ui_);
    if (!IsConnected()) {
        showMessage(QStringLiteral("Connection lost"));
        return false;
    }
    std::unique_ptr<SyncProgress> window = showProgress ? OpenProgressFor(ui_, localFolder) : nullptr;
    if (window) window->AttachCancel(&cancelEvent_);
    // Server paths use '/' whatever the user typed; local names may hold '\'.
    const QString remote = QString(remoteFolder).replace(u'\\', u'/');
    if (!CreateRemotePath(remote)) return false;
    walkError_ = FtpError();
    const QString remoteRoot = connection_->AbsolutePath(remote.isEmpty() ? QStringLiteral("/") : remote);
    ListingPrefetch prefetch(target_, timeoutSeconds * 1000, serverFoldersFor(localFolder, remoteRoot),
                             kListingConnections);
    prefetch_ = &prefetch;
    const bool walked = UploadTree(localFolder, remote, window.get());
    prefetch_ = nullptr;
    WaitForTransfers();
    if (cancelEvent_) return false;
    if (!walked && walkError_.failure != FtpFailure::None)
        showMessage(QStringLiteral("The testing server could not be brought up to date:\n%1").arg(walkError_.message));
    return walked && ReportFailedUploads();
}

bool WebClient::ReportFailedUploads() const {
    if (failedUploads_ == 0) return true;
    showMessage(QStringLiteral("%1 file(s) could not be sent to the testing server. The first:\n%2")
                    .arg(failedUploads_)
                    .arg(firstFailure_));
    return false;
}

bool WebClient::UploadTree(const QString& localFolder, const QString& remoteFolder, SyncProgress* window) {
    return WalkFolder(localFolder, remoteFolder, window, false);
}

bool WebClient::WalkFolder(const QString& localFolder, const QString& remoteFolder, SyncProgress* window,
                           bool justCreated) {
    if (localFolder.isEmpty() || !connection_) return false;
    const QString local = Environment::withSlash(localFolder);
    const QString remote = remoteFolder.isEmpty() ? QStringLiteral("/") : Environment::withSlash(remoteFolder);
    const QString remembered = connection_->GetCurrentDirectory();
    std::vector<FtpEntry> listing;
    if (!EnterFolder(remote, justCreated, listing)) {
        walkError_ = connection_->lastError();
        return false;
    }
    std::map<QString, const FtpEntry*> onServer;
    for (const FtpEntry& entry : listing) onServer.emplace(entry.name, &entry);

    bool result = true;
    for (const QFileInfo& item : LocalEntries(local)) {
        if (cancelEvent_) {
            transferManager_->CancelAll();
            result = false;
            break;
        }
        if (window) window->StepIt();
        const QString name = item.fileName();
        const auto found = onServer.find(name);
        const FtpEntry* serverEntry = found == onServer.end() ? nullptr : found->second;
        if (item.isDir()) {
            const bool exists = serverEntry && serverEntry->isFolder;
            const bool made = !exists && connection_->CreateDirectory(remote + name);
            if (!exists && !made && connection_->lastError().failure != FtpFailure::CommandRefused) {
                walkError_ = connection_->lastError();
                result = false;
                break;
            }
            if (!WalkFolder(item.filePath(), remote + name, window, made)) {
                result = false;
                break;
            }
        } else if (!UploadFile(item.filePath(), name, remote, serverEntry)) {
            result = false;
            break;
        }
        QCoreApplication::processEvents();
    }
    connection_->AssumeCurrentDirectory(remembered.isEmpty() ? QStringLiteral("/") : remembered);
    return result;
}

bool WebClient::EnterFolder(const QString& remote, bool justCreated, std::vector<FtpEntry>& listing) {
    // A folder the walk has just made is empty: there is nothing to list.
    if (justCreated || (prefetch_ && prefetch_->Take(connection_->AbsolutePath(remote), listing))) {
        connection_->AssumeCurrentDirectory(remote);
        return true;
    }
    return connection_->EnterAndList(remote, listing);
}

bool WebClient::UploadFile(const QString& localItem, const QString& name, const QString& remote,
                           const FtpEntry* serverEntry) {
    if (serverEntry && !serverEntry->isFolder) {
        QFile file(localItem);
        if (!file.open(QIODevice::ReadOnly)) {
            showMessage(QStringLiteral("File Open error"));
            return false;
        }
        if (ServerCopyIsCurrent(ModifiedMsecsSinceEpoch(file), remote + name, *serverEntry)) return true;
    }
    const ServerCopy copy = serverEntry ? ServerCopy::Present : ServerCopy::Missing;
    transferManager_->AddUpload(target_, localItem, name, remote, transferType, attempts, retryDelaySeconds, copy);
    return true;
}

bool WebClient::ServerCopyIsCurrent(qint64 localModifiedMs, const QString& remoteItem, const FtpEntry& serverEntry) {
    QDateTime serverTime = serverEntry.modified;
    if (!connection_->listTimesExact() || !serverTime.isValid()) {
        if (!connection_->ModifiedTime(remoteItem, serverTime)) return false;
    }
    return localModifiedMs >= 0 && localModifiedMs - serverTime.toMSecsSinceEpoch() < kTimeToleranceMs;
}
