#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/ftp_connection.h"

class TransferWorker;

// Where a worker reports from its thread; the manager queues each report to
// its own thread.
class TransferReports {
public:
    virtual void PostPhase(int worker, const QString& phase) = 0;
    // Bytes of `file` sent so far, of `total`.
    virtual void PostProgress(int worker, const QString& file, qint64 sent, qint64 total) = 0;
    virtual void PostFinished(TransferWorker* worker, bool succeeded) = 0;

protected:
    ~TransferReports() = default;
};

// One transfer job on a thread of its own. The submitter fills the fields
// before the manager starts the thread; while it runs, the worker shares only
// its cancel flag with the user-interface thread and reaches its manager by
// queued calls. The manager lends it a connection that may already be logged
// in, and takes it back for the next job when the worker is done.
class TransferWorker {
public:
    TransferWorker(TransferReports& owner, int number);
    virtual ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    // Starts the thread with `connection` (none: the worker opens its own).
    void Start(std::unique_ptr<FtpConnection> connection);
    bool started() const { return thread_.joinable(); }
    void Cancel() { cancelEvent_ = true; }
    // Cancels and waits for the thread; the connection comes back when it is
    // still usable for the same server.
    std::unique_ptr<FtpConnection> Stop();

    int number() const { return number_; }

    FtpTarget target;
    int transferType = 2;
    int attempts = 1;
    int retryDelaySeconds = 10;
    int timeoutMilliseconds = 0;
    // Set by the worker; read by the user-interface thread after completion.
    qint64 fileSize = 0;
    QString statusText;
    QString activityText;
    bool failed = false;

    // Tests shorten the second that retry delays count in.
    static void SetSecondLength(int milliseconds);

protected:
    // Runs the job; returns its failure text, empty when it succeeded or was cancelled.
    virtual QString Job() = 0;
    virtual QString CancelledText() const = 0;
    virtual QString SuccessText() const = 0;
    bool cancelled() const { return cancelEvent_.load(); }
    const std::atomic<bool>& cancelEvent() const { return cancelEvent_; }
    void PostPhase(const char* phase);
    // Logs in (unless the lent connection is logged in), with the job's attempts.
    bool Connect(const std::function<void(int attempt)>& beforeAttempt = {},
                 const std::function<void(int attempt)>& afterFailure = {});
    // statusText for a failed request of `connection_`.
    QString InternetFailureText() const;
    // statusText for a failed transfer of `remoteName` (empty when it was cancelled).
    QString RequestFailureText(const QString& remoteName) const;
    // statusText from a failure or the cancel state, with line breaks flattened; reports to the manager.
    void Conclude(const QString& failure);

    TransferReports& owner_;
    std::unique_ptr<FtpConnection> connection_;

private:
    void Run();
    // Tells the manager the job is over; keeps the connection only after a success.
    void Report(bool succeeded);
    // Waits up to the retry delay for the cancel flag; true when it was set.
    bool WaitForCancel() const;

    const int number_;
    std::atomic<bool> cancelEvent_{false};
    std::thread thread_;
};

// Sends one local file into a server folder.
class CUploadThread : public TransferWorker {
public:
    using TransferWorker::TransferWorker;

    QString localPath;
    QString fileName;
    QString remoteFolder;

private:
    QString Job() override;
    QString CancelledText() const override;
    QString SuccessText() const override;
};

// Fetches one server file, or creates a local folder path (a local path ending with '/').
class CDownloadThread : public TransferWorker {
public:
    CDownloadThread(TransferReports& owner, int number);

    QString remotePath;
    QString localPath;
    qint64 expectedSize = 0;
    bool folderJob = false;

private:
    QString Job() override;
    QString CancelledText() const override;
    QString SuccessText() const override;
};
