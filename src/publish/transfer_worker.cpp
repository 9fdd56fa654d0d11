/*
 * Runs one FTP transfer on a thread of its own and reports to its owner through TransferReports.
 * Start takes an optional logged-in connection and starts Run. Run makes a new connection when
 * none, or one to another target, was given, and then runs the subclass's Job: uploading one local
 * file, downloading one remote file, or creating a local folder. Job returns an empty text on
 * success and a failure text otherwise. Conclude turns that text into the status, and Report
 * passes the outcome on, keeping the connection only after a success.
 */
#include "publish/transfer_worker.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "core/folder_utils.h"

namespace {

// The length of one second of retry delay, in milliseconds; it is atomic because worker threads
// read it while another thread may set it.
std::atomic<int> secondLength{1000};

QString quoted(const QString& text) { return u'"' + text + u'"'; }

}  // namespace

void TransferWorker::SetSecondLength(int milliseconds) { secondLength = milliseconds; }

TransferWorker::TransferWorker(TransferReports& owner, int number) : owner_(owner), number_(number) {}

// Stop joins the thread, so Run never outlives the object.
TransferWorker::~TransferWorker() { Stop(); }

void TransferWorker::Start(std::unique_ptr<FtpConnection> connection) {
    connection_ = std::move(connection);
    // The connection is stored before the thread starts, so Run sees it.
    thread_ = std::thread([this] { Run(); });
}

std::unique_ptr<FtpConnection> TransferWorker::Stop() {
    Cancel();
    if (thread_.joinable()) thread_.join();
    // Only an open connection is handed back; a closed one stays and is destroyed with the worker,
    // and one dropped by Report is already gone.
    return connection_ && connection_->isOpen() ? std::move(connection_) : nullptr;
}

void TransferWorker::Run() {
    // Timeouts are set only on a connection made here; a lent one with the same target is used as
    // it is.
    if (!connection_ || !(connection_->target() == target)) {
        InternetSession session;
        session.SetTimeouts(timeoutMilliseconds);
        connection_ = std::make_unique<FtpConnection>(std::move(session), target);
    }
    // Cancel ends a login or a request that waits on a silent server too.
    connection_->SetAbort(&cancelEvent_);
    if (cancelled()) {
        // Cancelled before it started: no connection is opened.
        statusText = CancelledText();
        Report(false);
    } else {
        PostPhase("Initializing");
        // Job's failure text, empty on success, decides the outcome in Conclude.
        Conclude(Job());
    }
}

void TransferWorker::Report(bool succeeded) {
    // A connection whose job failed or was cut off is closed here, off the
    // user-interface thread; only a sound one goes back for the next job. This
    // is settled before the report goes out: the manager cancels the worker as
    // soon as it hears of it, and a sound connection must not be taken for a
    // cut one then.
    if (!succeeded) connection_.reset();
    owner_.PostFinished(this, succeeded);
}

void TransferWorker::PostPhase(const char* phase) { owner_.PostPhase(number_, QString::fromLatin1(phase)); }

bool TransferWorker::WaitForCancel() const {
    using namespace std::chrono;
    // retryDelaySeconds times the second length, widened to 64 bits first: a delay of 5 with the
    // default 1000 waits 5000 ms.
    const auto end = steady_clock::now() + milliseconds(int64_t{retryDelaySeconds} * secondLength.load());
    // Short slices: the flag is all this thread shares with the user-interface thread.
    while (!cancelled() && steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<steady_clock::duration>(milliseconds(20), end - steady_clock::now()));
    return cancelled();
}

bool TransferWorker::Connect(const std::function<void(int)>& beforeAttempt,
                             const std::function<void(int)>& afterFailure) {
    if (connection_->isOpen()) return true;
    // At least one attempt is made, even when attempts is 0 or less.
    for (int attempt = 1; attempt <= std::max(1, attempts); ++attempt) {
        if (beforeAttempt) beforeAttempt(attempt);
        if (connection_->Open()) return true;
        // Kept to 260 characters; an upload returns this text when every attempt fails.
        activityText = connection_->lastError().message.left(260);
        if (afterFailure) afterFailure(attempt);
        // There is no wait after the last attempt: with attempts 3, attempts 1 and 2 are each
        // followed by the retry delay, and attempt 3 ends the loop.
        if (attempt == attempts || WaitForCancel()) break;
        PostPhase("Retrying");
    }
    return false;
}

QString TransferWorker::InternetFailureText() const {
    // The server's own reply when it gave one ("553 ..."), else the library's account.
    const FtpError& error = connection_->lastError();
    const QString response = connection_->LastResponse().left(1024);
    const bool refusal = response.startsWith(u'4') || response.startsWith(u'5');
    if (refusal) return QStringLiteral("the server said: %1 (%2)").arg(response, error.message);
    return error.message.isEmpty() ? QStringLiteral("error %1").arg(error.code) : error.message;
}

QString TransferWorker::RequestFailureText(const QString& remoteName) const {
    switch (connection_->lastError().failure) {
        // A request cut off by this worker's own cancel gives an empty text, so Conclude reports
        // the cancellation; a cut-off without the flag set is reported as an internet failure.
        case FtpFailure::Cancelled: return cancelled() ? QString() : InternetFailureText();
        // The server refused the folder: its own words say why.
        case FtpFailure::FolderRefused: return connection_->LastResponse().left(255);
        case FtpFailure::FileRefused: return QStringLiteral("Unable to open remote file %1").arg(remoteName);
        default: return InternetFailureText();
    }
}

void TransferWorker::Conclude(const QString& failure) {
    statusText = failure;
    statusText.replace(u'\n', u' ').remove(u'\r');
    bool succeeded = false;
    // A failure text wins over a cancel, and only a worker with neither counts as a success.
    if (!statusText.isEmpty())
        failed = true;
    else if (cancelled())
        statusText = CancelledText();
    else {
        statusText = SuccessText();
        succeeded = true;
    }
    Report(succeeded);
}

QString CUploadThread::CancelledText() const { return quoted(fileName) + QStringLiteral(" upload cancelled."); }

QString CUploadThread::SuccessText() const { return quoted(fileName) + QStringLiteral(" successfully uploaded."); }

QString CUploadThread::Job() {
    PostPhase("Connecting");
    if (!Connect()) return activityText;
    activityText = localPath;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("Unable to open file %1").arg(localPath);
    activityText = QStringLiteral("Opening %1").arg(fileName);
    PostPhase("Uploading");
    fileSize = file.size();
    // One '/' between folder and name: "/www" or "/www/" with "a.html" both give "/www/a.html".
    const QString remotePath = remoteFolder.endsWith(u'/') ? remoteFolder + fileName
                                                           : remoteFolder + u'/' + fileName;
    // A report every 64 KB and at the end is plenty for a window, and few enough for the event loop.
    qint64 reported = 0;
    const auto progress = [&](qint64 sent) {
        // With callbacks every 16 KB, a 200 KB file reports at 64, 128, 192 and 200 KB; `reported`
        // moves only when a report goes out.
        if (sent - reported < 64 * 1024 && sent != fileSize) return;
        reported = sent;
        owner_.PostProgress(number(), remotePath, sent, fileSize);
    };
    if (connection_->Upload(file, remotePath, &cancelEvent(), progress)) {
        PostPhase("Finished");
        return {};
    }
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("File Error %1 %2").arg(file.error()).arg(localPath);
    const QString why = RequestFailureText(fileName);
    // An empty reason, from a cancel, stays empty so that the cancel text is used; otherwise the
    // remote path is put in front of it.
    return why.isEmpty() ? why : QStringLiteral("Sending %1: %2").arg(remotePath, why);
}

CDownloadThread::CDownloadThread(TransferReports& owner, int number) : TransferWorker(owner, number) {
    // Enqueue in CTransferManager overwrites this with the configured timeout after construction.
    timeoutMilliseconds = 3000;
}

QString CDownloadThread::CancelledText() const {
    return quoted(remotePath) + QStringLiteral(" download cancelled.");
}

QString CDownloadThread::SuccessText() const {
    return folderJob ? quoted(localPath) + QStringLiteral(" folder successfully created.")
                     : quoted(remotePath) + QStringLiteral(" successfully downloaded.");
}

QString CDownloadThread::Job() {
    activityText = QStringLiteral("Receiving ") + remotePath;
    // A local path ending in '/' asks for a folder, which is made locally without any connection.
    if (localPath.endsWith(u'/')) {
        folderJob = true;
        return CreateFolderPath(localPath) ? QString() : QStringLiteral("Unable to create file %1").arg(localPath);
    }
    PostPhase("Connecting");
    const QString server = target.server;
    const auto announce = [&](int attempt) {
        activityText = QStringLiteral("Connecting to %1 (Attempt %2 of %3)").arg(server).arg(attempt).arg(attempts);
    };
    const auto failed = [&](int attempt) {
        activityText = QStringLiteral("Failed to connect to %1 (Attempt %2 of %3)").arg(server).arg(attempt).arg(attempts);
    };
    // The failure is read from the connection again rather than from activityText, which the
    // callbacks overwrite with attempt messages.
    if (!Connect(announce, failed)) return connection_->lastError().message.left(260);
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Unable to create file %1").arg(localPath);
    const QString name = remotePath.mid(remotePath.lastIndexOf(u'/') + 1);
    activityText = QStringLiteral("Opening %1").arg(name);
    PostPhase("Downloading");
    // fileSize follows the bytes received so far; nothing is posted to the owner for a download's
    // progress.
    const auto progress = [&](qint64 bytes) {
        fileSize = bytes;
        activityText = QStringLiteral("%1 (%2 of %3  bytes transferred)").arg(name).arg(bytes).arg(expectedSize);
    };
    if (!connection_->Download(remotePath, file, &cancelEvent(), progress))
        return RequestFailureText(remotePath);
    activityText = QStringLiteral("Closing connection to %1").arg(server);
    PostPhase("Finished");
    return {};
}
