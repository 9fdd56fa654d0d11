/*
 * Synchronises a local folder tree onto an FTP server. Connect parses the host, opens one control
 * connection with retries and an offer to trust an unknown certificate, and builds a transfer
 * manager whose uploadFinished handler counts failed uploads. SyncFolder checks that connection,
 * arms a deadline, makes the remote root, and walks the tree on a thread of its own, queuing
 * uploads for files whose server copy is not current; it then waits for the transfers and reports.
 * Every server call runs through runOffThread while an event loop turns, and the walk hands all
 * user-interface work over with PostToUi. The atomic cancelEvent_ is set by the progress window
 * and the deadline, and is read by the walk, the prefetch, the connections and the transfer wait.
 */
#include "publish/web_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <map>
#include <thread>

#include "platform/environment.h"
#include "platform/prompts.h"
#include "publish/folder_sync.h"
#include "publish/listing_prefetch.h"
#include "publish/publish_ui.h"
#include "publish/transfer_manager.h"

namespace {

// Removes the characters rather than replacing them, so "a\r\nb" becomes "ab".
QString withoutLineBreaks(QString text) { return text.remove(u'\n').remove(u'\r'); }

// The wait cursor for the length of a scope.
class BusyScope {
public:
    // Because the busy state is cleared in the destructor, every early return in Connect and
    // SyncFolder also ends the wait cursor.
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
    // A '/' is added only when it is missing, so a root of "/" gives "/b" rather than "//b".
    // Subfolders come in name order, and linked folders are left out, just as the walk skips them.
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

// Runs `work` on a thread of its own and returns when it has ended, with the
// event loop turning meanwhile: whatever waits on a server waits there, and
// the studio keeps answering input, repaints and accessibility queries.
template <class Work>
void runOffThread(Work&& work) {
    // The lambda captures by reference, which is sound only because the join below comes before
    // this function returns. `work` runs on another thread and must not touch user-interface
    // objects directly.
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // The quit is queued to the loop's thread. If the work ends before exec() starts, the
        // event waits in the queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

// Milliseconds in one deadline second: 1000 unless SetDeadlineSecondLength changes it.
int deadlineSecondLength = 1000;

// How long a synchronisation of `folder` may take at most: a minute, two
// seconds per entry, and its bytes at 16 KB/s, the slowest line we still wait for.
int deadlineSecondsFor(const QString& folder) {
    // Example: 10 files of 1 MiB in total plus 2 subfolders gives 12 entries, so the limit is 60 +
    // 24 + 1048576/16384 = 148 seconds.
    qint64 entries = 0;
    qint64 bytes = 0;
    QDirIterator items(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (items.hasNext()) {
        items.next();
        ++entries;
        if (items.fileInfo().isFile()) bytes += items.fileInfo().size();
    }
    // The cap of one day keeps the product with the second length inside an int for the timer.
    return static_cast<int>(std::min<qint64>(60 + 2 * entries + bytes / (16 * 1024), 24 * 3600));
}

}  // namespace

void WebClient::SetDeadlineSecondLength(int milliseconds) { deadlineSecondLength = milliseconds; }

WebClient::WebClient(PublishUi& ui) : ui_(ui) {}

WebClient::~WebClient() { Disconnect(); }

// Every connection copies target_: the control connection, the prefetch and each upload. Calling
// this before Connect therefore covers all of them.
void WebClient::RequireTls(const QString& trusted, TrustStore store) {
    target_.requireTls = true;
    target_.trusted = TrustedCertificate::FromText(trusted);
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
    // A port of 0 means the FTP default, 21.
    target_.port = port == 0 ? 21 : port;
    // Passive: the server cannot reach back into most desktops (NAT, firewalls).
    target_.passive = true;
    // A repeated Connect drops the earlier connection and manager, so nothing from the last server
    // survives.
    DropConnection();
    transferManager_.reset();

    QString scheme;
    if (!ParseHost(hostText, scheme)) {
        showMessage(QStringLiteral("FTP URL invalid"));
        return false;
    }
    target_.server = serverName_;
    BusyScope busy(ui_);
    // Any scheme other than ftp, such as sftp, gets only a message and no connection.
    if (scheme == QLatin1String("ftp") && !serverName_.isEmpty())
        TryToConnect();
    else
        showMessage(QStringLiteral("Please enter a valid FTP URL"));
    // The manager is built and true is returned even without a connection. SyncFolder then returns
    // false at once because connection_ is null.
    if (!connection_) showMessage(QStringLiteral("FTP connection could not be made."));

    transferManager_ = std::make_unique<CTransferManager>();
    transferManager_->setMaxRunning(10);
    transferManager_->setWorkerTimeoutSeconds(30);
    transferManager_->Create();
    QObject::connect(transferManager_.get(), &CTransferManager::uploadFinished,
                     [this](int, bool succeeded, const QString& report) {
                         // Failures that come after a cancel are not counted. The post-increment
                         // keeps the report of the first failure only.
                         if (succeeded || cancelEvent_) return;
                         if (failedUploads_++ == 0) firstFailure_ = report;
                     });
    return true;
}

void WebClient::TryToConnect() {
    // Each attempt builds a fresh session and connection from target_, so a certificate trusted in
    // the meantime is used. The abort flag lets a cancel cut Open short. When attempts is 0 or
    // less, nothing is tried and connection_ stays null.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        InternetSession session;
        session.SetTimeouts(timeoutSeconds * 1000);
        session.SetStatusSink(statusSink_);
        auto connection = std::make_unique<FtpConnection>(std::move(session), target_);
        connection->SetAbort(&cancelEvent_);
        bool opened = false;
        runOffThread([&] { opened = connection->Open(); });
        if (opened) {
            connection_ = std::move(connection);
            return;
        }
        const FtpError& error = connection->lastError();
        // OfferTrust refuses a fingerprint that is already trusted, so this retry without counting
        // cannot repeat for the same certificate.
        if (error.failure == FtpFailure::Certificate) {
            if (!OfferTrust(error)) return;
            --attempt;  // trusting is not a failed attempt
            continue;
        }
        const QString response = withoutLineBreaks(connection->LastResponse().left(255));
        const QString message = withoutLineBreaks(error.message.left(255));
        // With no error text at all, the attempts stop at once instead of retrying.
        if (message.isEmpty()) {
            showMessage(QStringLiteral(
                "An exception occurred when attempting to create an FTP connection. Please check your "
                "internet configuration and make sure your environment is set up with WININET.DLL in the path."));
            return;
        }
        if (attempt < attempts) {
            // When Countdown returns false, the attempts end with no further message.
            if (!ui_.Countdown(message, retryDelaySeconds)) return;
            continue;
        }
        // Only the last attempt shows its failure: the server's response, if any, then the error,
        // each cut to 255 characters.
        showMessage(response.isEmpty() ? message : response + QStringLiteral("\r\n") + message);
    }
}

bool WebClient::OfferTrust(const FtpError& error) {
    // A certificate already trusted that still fails is refused for another
    // reason: asking again would change nothing.
    if (error.peerFingerprint.isEmpty() || target_.trusted.covers(serverName_, error.peerFingerprint)) {
        showMessage(QStringLiteral("The server's certificate was refused: %1").arg(error.message));
        return false;
    }
    // The expiry line appears only when the certificate's end date could be read.
    const QString expiry = error.peerExpires.isValid()
                               ? QStringLiteral("\n\nValid until: %1").arg(error.peerExpires.toString(Qt::ISODate))
                               : QString();
    const QString question =
        QStringLiteral("The FTP server %1 shows a certificate that no certificate authority of this computer "
                       "vouches for.\n\nSHA-256 fingerprint:\n%2%3\n\nCompare it with the fingerprint your server's "
                       "administrator gave you. Trust this certificate for %1?")
            .arg(serverName_, error.peerFingerprint, expiry);
    // Any answer other than Yes declines, and TryToConnect then stops its attempts.
    if (Prompts::current().message(nullptr, question, {}, Prompts::Icon::Warning, Prompts::Buttons::YesNo) !=
        Prompts::Yes)
        return false;
    // Replaces any earlier trusted certificate. The store, when one is set, keeps its text for
    // later sessions.
    target_.trusted = {serverName_, error.peerFingerprint, error.peerExpires};
    if (trustStore_) trustStore_(target_.trusted.ToText());
    return true;
}

bool WebClient::IsConnected() {
    if (!connection_) return false;
    bool alive = false;
    runOffThread([&] {
        alive = connection_->Ping();
        // A connection that no longer answers is discarded, so later calls see no connection.
        if (!alive) connection_.reset();
    });
    return alive;
}

bool WebClient::CreateRemotePath(const QString& path) {
    // An empty path counts as made, with no server call.
    if (path.isEmpty()) return true;
    if (!connection_) return false;
    bool made = false;
    runOffThread([&] { made = MakeRemotePath(path); });
    return made;
}

bool WebClient::MakeRemotePath(const QString& path) {
    // Example: for the full path /site/a, it tries /site and then /site/a. Whatever happens, the
    // folder that was current is made current again at the end.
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
    // Without a manager or a running transfer there is nothing to wait for.
    if (!transferManager_ || transferManager_->RunningCount() == 0) return;
    QEventLoop loop;
    QObject::connect(transferManager_.get(), &CTransferManager::idle, &loop, &QEventLoop::quit);
    // A Cancel pressed while the last files travel stops them too.
    QTimer cancelWatch;
    // The cancel flag is an atomic that sends no signal, so it is polled every 50 ms. CancelAll is
    // repeated on each tick while the flag stays set.
    QObject::connect(&cancelWatch, &QTimer::timeout, &loop, [this] {
        if (cancelEvent_) transferManager_->CancelAll();
    });
    cancelWatch.start(50);
    loop.exec();
}

void WebClient::Disconnect() {
    // Transfers are waited for only after a cancel. Otherwise the manager is destroyed directly
    // with whatever it still holds.
    if (cancelEvent_ && transferManager_) {
        transferManager_->CancelAll();
        WaitForTransfers();
    }
    DropConnection();
    transferManager_.reset();
}

void WebClient::DropConnection() {
    // Its goodbye waits on the server.
    if (connection_) runOffThread([this] { connection_.reset(); });
}

bool WebClient::SyncFolder(const QString& localFolder, const QString& remoteFolder, bool showProgress) {
    if (localFolder.isEmpty()) return false;
    BusyScope busy(ui_);
    // No connection was made: the user has been told why.
    if (!connection_) return false;
    if (!IsConnected()) {
        showMessage(QStringLiteral("Connection lost"));
        return false;
    }
    // Giving the window the cancel flag lets its Cancel stop the walk, the prefetch and, through
    // WaitForTransfers, the uploads.
    std::unique_ptr<SyncProgress> window = showProgress ? OpenProgressFor(ui_, localFolder) : nullptr;
    if (window) window->AttachCancel(&cancelEvent_);
    // The timer fires on this thread while the event loops in runOffThread and WaitForTransfers
    // turn. It sets the cancel flag too, so the walk and the transfers both stop.
    const int deadlineSeconds = deadlineSecondsFor(localFolder);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [this] {
        deadlinePassed_ = true;
        cancelEvent_ = true;
    });
    deadline.start(deadlineSeconds * deadlineSecondLength);
    // Server paths use '/' whatever the user typed; local names may hold '\'.
    const QString remote = QString(remoteFolder).replace(u'\\', u'/');
    // Clears the error so that only this walk can set it.
    walkError_ = FtpError();
    const QMetaObject::Connection watch = WatchUploads(window.get());
    // The walk is skipped when the root folder cannot be made.
    const bool walked = CreateRemotePath(remote) && UploadTree(localFolder, remote, window.get());
    WaitForTransfers();
    // The progress handler holds a raw pointer to the window, which is destroyed when this method
    // returns. Disconnecting the handler first keeps later progress from reaching it.
    QObject::disconnect(watch);
    // The deadline message takes precedence. A cancel by the user returns false without a message.
    if (deadlinePassed_) {
        showMessage(QStringLiteral("The testing server did not finish within %1 seconds: the synchronisation was "
                                   "stopped. Please check the server and your connection.")
                        .arg(deadlineSeconds));
        return false;
    }
    if (cancelEvent_) return false;
    // A message set by the walk, such as a local file that would not open, is shown in place of a
    // server error.
    if (!walked && !walkMessage_.isEmpty()) showMessage(walkMessage_);
    if (!walked && walkMessage_.isEmpty() && walkError_.failure != FtpFailure::None)
        showMessage(QStringLiteral("The testing server could not be brought up to date:\n%1").arg(DescribeError(walkError_)));
    // The files that failed are told of after a failed walk too.
    const bool uploaded = ReportFailedUploads();
    return walked && uploaded;
}

QMetaObject::Connection WebClient::WatchUploads(SyncProgress* window) {
    if (!window) return {};
    uploads_ = UploadTally();
    // Each worker reports a running count for its file. Only the growth since that worker's last
    // report is added. For example, reports of 4096 and then 10240 add 4096 and then 6144.
    return QObject::connect(transferManager_.get(), &CTransferManager::uploadProgress,
                            [this, window](int worker, const QString& file, qint64 sent, qint64) {
                                if (!uploads_.clock.isValid()) uploads_.clock.start();
                                uploads_.sent += sent - std::exchange(uploads_.sentBy[worker], sent);
                                window->SetText(uploads_.Describe(file));
                                window->SetRange(1000);
                                // The position is in thousandths of the bytes queued so far. The
                                // max avoids dividing by zero before anything is queued. Because
                                // the walk keeps queuing files, the bar can move back.
                                window->SetPosition(static_cast<int>(uploads_.sent * 1000 / std::max<qint64>(1, uploads_.queued)));
                            });
}

QString WebClient::UploadTally::Describe(const QString& file) const {
    // Rounds up, so 1 byte shows as 1 KB and 0 bytes as 0.
    const auto kilobytes = [](qint64 bytes) { return QString::number((bytes + 1023) / 1024); };
    QString text = QStringLiteral("Sending %1\n%2 of %3 KB sent").arg(file, kilobytes(sent), kilobytes(queued));
    const qint64 elapsedMs = clock.elapsed();
    if (elapsedMs >= 1000 && sent > 0 && queued > sent) {
        // Example: 2 MB sent in 4000 ms with 6 MB queued gives 4 MB × 4000 / 2 MB / 1000 = 8. The
        // text shows "about 9 s", since the +1 keeps it from ever showing 0.
        const qint64 leftSeconds = (queued - sent) * elapsedMs / sent / 1000;
        text += QStringLiteral(", about %1 s left").arg(leftSeconds + 1);
    }
    return text;
}

QString WebClient::DescribeError(const FtpError& error) const {
    // The server's last response is added only when the server itself refused and actually
    // answered.
    const QString response = connection_ ? connection_->LastResponse() : QString();
    if (error.serverRefused && !response.isEmpty())
        return QStringLiteral("the server said: %1 (%2)").arg(response, error.message);
    return error.message;
}

bool WebClient::ReportFailedUploads() const {
    if (failedUploads_ == 0) return true;
    showMessage(QStringLiteral("%1 file(s) could not be sent to the testing server. The first:\n%2")
                    .arg(failedUploads_)
                    .arg(firstFailure_));
    return false;
}

bool WebClient::UploadTree(const QString& localFolder, const QString& remoteFolder, SyncProgress* window) {
    if (localFolder.isEmpty() || !connection_) return false;
    walkMessage_.clear();
    // An empty remote folder means the server root.
    const QString remoteRoot = connection_->AbsolutePath(remoteFolder.isEmpty() ? QStringLiteral("/") : remoteFolder);
    bool walked = false;
    runOffThread([&] {
        // The prefetch is built on the walk's thread. It lists the server folders with its own
        // connections while the walk goes on. prefetch_ points to it only while the walk runs and
        // is cleared before the prefetch is destroyed.
        ListingPrefetch prefetch(target_, timeoutSeconds * 1000, serverFoldersFor(localFolder, remoteRoot),
                                 kListingConnections, &cancelEvent_);
        prefetch_ = &prefetch;
        walked = WalkFolder(localFolder, remoteFolder, window, false);
        prefetch_ = nullptr;
    });
    return walked;
}

void WebClient::PostToUi(std::function<void()> call) {
    // Queued to the manager's thread, which is the user-interface thread it was made on, so the
    // walk does not wait. The manager must exist, which Connect ensures.
    QMetaObject::invokeMethod(transferManager_.get(), std::move(call), Qt::QueuedConnection);
}

// Runs on the walk's thread: what it shows or queues is handed to the user-interface thread.
bool WebClient::WalkFolder(const QString& localFolder, const QString& remoteFolder, SyncProgress* window,
                           bool justCreated) {
    const QString local = Environment::withSlash(localFolder);
    const QString remote = remoteFolder.isEmpty() ? QStringLiteral("/") : Environment::withSlash(remoteFolder);
    // The folder that was current is recorded again at the end, with '/' when none was known, so
    // the caller's view of the connection is unchanged.
    const QString remembered = connection_->GetCurrentDirectory();
    std::vector<FtpEntry> listing;
    if (!EnterFolder(remote, justCreated, listing)) {
        walkError_ = connection_->lastError();
        return false;
    }
    RemoveLeftovers(remote, listing);
    std::map<QString, const FtpEntry*> onServer;
    // The pointers point into `listing`, which lives longer than the map. Of two entries with the
    // same name, emplace keeps the first.
    for (const FtpEntry& entry : listing) onServer.emplace(entry.name, &entry);

    bool result = true;
    for (const QFileInfo& item : LocalEntries(local)) {
        // The flag is checked before each entry. The transfers already queued are cancelled on the
        // user-interface thread.
        if (cancelEvent_) {
            PostToUi([this] { transferManager_->CancelAll(); });
            result = false;
            break;
        }
        if (window) PostToUi([window] { window->StepIt(); });
        const QString name = item.fileName();
        const auto found = onServer.find(name);
        const FtpEntry* serverEntry = found == onServer.end() ? nullptr : found->second;
        // A linked folder could lead back up the tree (a link to ".."); a linked file is sent as the file.
        if (item.isDir() && item.isSymLink()) continue;
        if (item.isDir()) {
            const bool exists = serverEntry && serverEntry->isFolder;
            // A folder is created unless a folder of that name is listed, so a server file of the
            // same name still leads to a create. A create refused as a command is taken as the
            // folder existing, and it is then entered and listed.
            const bool made = !exists && connection_->CreateDirectory(remote + name);
            if (!exists && !made && connection_->lastError().failure != FtpFailure::CommandRefused) {
                walkError_ = connection_->lastError();
                result = false;
                break;
            }
            // `made` tells the nested walk that the new folder has nothing to list.
            if (!WalkFolder(item.filePath(), remote + name, window, made)) {
                result = false;
                break;
            }
        } else if (!UploadFile(item, remote, serverEntry)) {
            result = false;
            break;
        }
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

void WebClient::RemoveLeftovers(const QString& remote, const std::vector<FtpEntry>& listing) {
    // Only files with a temporary upload name are deleted. A failed delete is ignored and does not
    // stop the walk.
    for (const FtpEntry& entry : listing)
        if (!entry.isFolder && FtpConnection::IsTemporaryUploadName(entry.name))
            connection_->DeleteFile(remote + entry.name);
}

bool WebClient::UploadFile(const QFileInfo& localItem, const QString& remote, const FtpEntry* serverEntry) {
    const QString name = localItem.fileName();
    // The local file is opened only to compare it with a server file of the same name. A file that
    // will not open stops the walk with walkMessage_.
    if (serverEntry && !serverEntry->isFolder) {
        QFile file(localItem.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            walkMessage_ = QStringLiteral("File Open error");
            return false;
        }
        if (ServerCopyIsCurrent(file, remote + name, *serverEntry)) return true;
    }
    // The values are copied, because the walk moves on before the call runs. The queued total is
    // kept on the user-interface thread, the only one that touches uploads_.
    PostToUi([this, path = localItem.filePath(), name, remote, size = localItem.size()] {
        uploads_.queued += size;
        transferManager_->AddUpload(target_, path, name, remote, transferType, attempts, retryDelaySeconds);
    });
    return true;
}

// A server copy is current when it has the local file's size and is not older
// than it. The listing's time is enough unless its resolution (a minute or a
// day for LIST) leaves the answer open; only then is the server asked.
bool WebClient::ServerCopyIsCurrent(const QFile& local, const QString& remoteItem, const FtpEntry& serverEntry) {
    qint64 serverSize = serverEntry.size;
    // A negative size means the listing gave none, so the server is asked. When that fails, the
    // file counts as not current and is sent again.
    if (serverSize < 0 && !connection_->FileSize(remoteItem, serverSize)) return false;
    if (serverSize != local.size()) return false;
    const qint64 localMs = ModifiedMsecsSinceEpoch(local);
    // A local time that cannot be read makes the file be sent.
    if (localMs < 0) return false;
    QDateTime serverTime = serverEntry.modified;
    // With a resolution of 0, the two tests below settle every case, and the server is never asked
    // for the time.
    const int resolutionMs = serverEntry.timeResolutionSeconds * 1000;
    if (serverTime.isValid()) {
        const qint64 listedMs = serverTime.toMSecsSinceEpoch();
        // The server's time lies in [listed, listed + resolution).
        if (localMs - listedMs < kTimeToleranceMs) return true;
        // Example with a listing at T and a 60 s resolution: a local time of T+0.5 s is current,
        // and T+61 s is not, since 61000 − 60000 reaches the tolerance. T+30 s falls between the
        // two, so the exact time is asked for.
        if (localMs - (listedMs + resolutionMs) >= kTimeToleranceMs) return false;
    }
    // When the server does not give the time, the copy counts as not current and the file is
    // uploaded.
    if (!connection_->ModifiedTime(remoteItem, serverTime)) return false;
    return localMs - serverTime.toMSecsSinceEpoch() < kTimeToleranceMs;
}
