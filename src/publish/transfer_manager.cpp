/*
 * Queues FTP uploads and downloads as numbered workers and starts them oldest first while the
 * running count is under the limit. AddUpload and AddDownload fill in a worker and schedule at
 * once; the timer schedules again each interval. Workers report from their own threads through the
 * Post calls, which are queued onto this object's thread. There OnFinished removes and stops the
 * worker, keeps its open connection for the next worker to the same target, emits the result and
 * schedules again.
 */
#include "publish/transfer_manager.h"

#include <algorithm>

#include "publish/transfer_worker.h"

namespace {

// Shared by every manager and read only in Create, so a change reaches only timers started after
// it.
int scheduleInterval = 1000;

// Moves the matching worker into `removed` and erases its slot; returns false, leaving `removed`
// untouched, when `list` does not hold it.
template <class Worker>
bool removeWorker(std::vector<std::unique_ptr<Worker>>& list, TransferWorker* worker,
                  std::unique_ptr<TransferWorker>& removed) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.get() == worker; });
    if (found == list.end()) return false;
    removed = std::move(*found);
    list.erase(found);
    return true;
}

}  // namespace

void CTransferManager::SetScheduleInterval(int milliseconds) { scheduleInterval = milliseconds; }

CTransferManager::CTransferManager(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &CTransferManager::Schedule);
}

CTransferManager::~CTransferManager() {
    timer_.stop();
    // Cancel them all first, so that they wind down side by side.
    for (const auto& worker : uploads_) worker->Cancel();
    for (const auto& worker : downloads_) worker->Cancel();
    // Clearing destroys each worker, whose destructor joins its thread.
    uploads_.clear();
    downloads_.clear();
}

void CTransferManager::Create() {
    timer_.setInterval(scheduleInterval);
    timer_.start();
}

template <class Worker>
Worker& CTransferManager::Enqueue(std::vector<std::unique_ptr<Worker>>& list, const FtpTarget& target,
                                  int transferType, int attempts, int retryDelaySeconds) {
    // Numbers start at 1 and only grow, so pending_ and the reports can name each worker by its
    // number. The timeout is copied now, so later changes reach only later workers.
    auto worker = std::make_unique<Worker>(*this, nextNumber_++);
    worker->target = target;
    worker->transferType = transferType;
    worker->attempts = attempts;
    worker->retryDelaySeconds = retryDelaySeconds;
    worker->timeoutMilliseconds = workerTimeoutSeconds_ * 1000;
    pending_.push_back(worker->number());
    list.push_back(std::move(worker));
    return *list.back();
}

void CTransferManager::AddUpload(const FtpTarget& target, const QString& localPath, const QString& fileName,
                                 const QString& remoteFolder, int transferType, int attempts,
                                 int retryDelaySeconds) {
    CUploadThread& worker = Enqueue(uploads_, target, transferType, attempts, retryDelaySeconds);
    worker.localPath = localPath;
    worker.fileName = fileName;
    worker.remoteFolder = remoteFolder;
    Schedule();
}

void CTransferManager::AddDownload(const FtpTarget& target, const QString& remotePath, const QString& localPath,
                                   qint64 expectedSize, int transferType, int attempts, int retryDelaySeconds) {
    CDownloadThread& worker = Enqueue(downloads_, target, transferType, attempts, retryDelaySeconds);
    worker.remotePath = remotePath;
    worker.localPath = localPath;
    worker.expectedSize = expectedSize;
    Schedule();
}

TransferWorker* CTransferManager::Find(int number) const {
    for (const auto& worker : downloads_)
        if (worker->number() == number) return worker.get();
    for (const auto& worker : uploads_)
        if (worker->number() == number) return worker.get();
    return nullptr;
}

void CTransferManager::Schedule() {
    // A limit of 0 means no limit: every pending worker starts.
    const auto full = [this] { return maxRunning_ != 0 && running_ >= maxRunning_; };
    while (!full() && !pending_.empty()) {
        const int number = pending_.front();
        pending_.pop_front();
        if (TransferWorker* worker = Find(number)) Start(*worker);
    }
}

void CTransferManager::Start(TransferWorker& worker) {
    ++running_;
    // Only an idle connection to the same target is lent; otherwise the worker gets null and makes
    // its own in Run.
    const auto reusable = std::find_if(idleConnections_.begin(), idleConnections_.end(),
                                       [&](const auto& connection) { return connection->target() == worker.target; });
    std::unique_ptr<FtpConnection> connection;
    if (reusable != idleConnections_.end()) {
        connection = std::move(*reusable);
        idleConnections_.erase(reusable);
    }
    worker.Start(std::move(connection));
}

void CTransferManager::CancelAll() {
    for (const auto& worker : uploads_) worker->Cancel();
    for (const auto& worker : downloads_) worker->Cancel();
    // Pending workers start regardless of the limit: they are already cancelled, so each reports
    // its cancellation without opening a connection.
    while (!pending_.empty()) {
        const int number = pending_.front();
        pending_.pop_front();
        if (TransferWorker* worker = Find(number)) Start(*worker);
    }
}

void CTransferManager::PostPhase(int worker, const QString& phase) {
    // Runs on a worker thread; the queued call moves the emit onto this object's thread, with the
    // phase text copied into the lambda.
    QMetaObject::invokeMethod(this, [this, worker, phase] { emit workerPhase(worker, phase); },
                              Qt::QueuedConnection);
}

void CTransferManager::PostProgress(int worker, const QString& file, qint64 sent, qint64 total) {
    QMetaObject::invokeMethod(this, [=, this] { emit uploadProgress(worker, file, sent, total); }, Qt::QueuedConnection);
}

void CTransferManager::PostFinished(TransferWorker* worker, bool succeeded) {
    QMetaObject::invokeMethod(this, [this, worker, succeeded] { OnFinished(worker, succeeded); },
                              Qt::QueuedConnection);
}

void CTransferManager::OnFinished(TransferWorker* worker, bool succeeded) {
    const int number = worker->number();
    std::erase(pending_, number);
    std::unique_ptr<TransferWorker> removed;
    const bool upload = removeWorker(uploads_, worker, removed);
    // A worker found in neither list was handled already; running_ stays as it is.
    if (!upload && !removeWorker(downloads_, worker, removed)) return;
    --running_;
    // Stop joins the worker's thread and hands back its connection only while it is still open;
    // Recycle keeps that connection for reuse.
    Recycle(removed->Stop());
    // The report and the flag are read before the worker is deleted, so the signals hold nothing
    // of it.
    const QString report = QStringLiteral("[%1] %2").arg(number).arg(removed->statusText);
    const bool failed = removed->failed;
    removed.reset();
    // Downloads report 3 only when the job returned a failure text; a cancelled download, whose
    // `failed` stays false, reports 1.
    if (upload)
        emit uploadFinished(number, succeeded, report);
    else
        emit downloadFinished(failed ? 3 : 1, report);
    // Scheduling comes first: a worker that starts now keeps running_ above 0, and idle is not
    // emitted.
    Schedule();
    if (running_ == 0) emit idle();
}

void CTransferManager::Recycle(std::unique_ptr<FtpConnection> connection) {
    if (connection) idleConnections_.push_back(std::move(connection));
}
