#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

#include "platform/ftp_connection.h"
#include "publish/transfer_worker.h"

// Queues transfer workers and runs at most `maxRunning` at once. Lives on the
// user-interface thread: its lists change only there, in the timer, in the
// completion calls the workers queue, and in the calls of the submitter.
class CTransferManager : public QObject, public TransferReports {
    Q_OBJECT
public:
    explicit CTransferManager(QObject* parent = nullptr);
    // Stops and deletes every worker it still holds.
    ~CTransferManager() override;

    // Starts the scheduling timer.
    void Create();

    void AddUpload(const FtpTarget& target, const QString& localPath, const QString& fileName,
                   const QString& remoteFolder, int transferType, int attempts, int retryDelaySeconds);
    void AddDownload(const FtpTarget& target, const QString& remotePath, const QString& localPath,
                     qint64 expectedSize, int transferType, int attempts, int retryDelaySeconds);

    // Starts pending workers, oldest first, while there is room.
    void Schedule();
    // Cancels every worker and starts the pending ones so that they report at once.
    void CancelAll();

    int RunningCount() const { return running_; }
    // The numbers of the workers waiting to start, oldest first.
    const std::deque<int>& pending() const { return pending_; }
    void setMaxRunning(int limit) { maxRunning_ = limit; }
    void setWorkerTimeoutSeconds(int seconds) { workerTimeoutSeconds_ = seconds; }

    int maxRunning() const { return maxRunning_; }
    // The period of the scheduling timer; tests make it shorter or longer.
    static void SetScheduleInterval(int milliseconds);

    // Called from worker threads; the work is queued to the manager's thread.
    void PostPhase(int worker, const QString& phase) override;
    void PostProgress(int worker, const QString& file, qint64 sent, qint64 total) override;
    void PostFinished(TransferWorker* worker, bool succeeded) override;

signals:
    void workerPhase(int worker, const QString& phase);
    // Bytes of `file` sent so far, of `total`.
    void uploadProgress(int worker, const QString& file, qint64 sent, qint64 total);
    // "[number] statusText", after the worker has been stopped and deleted.
    void uploadFinished(int worker, bool succeeded, const QString& report);
    // Status 1 when the download succeeded, 3 when it failed.
    void downloadFinished(int status, const QString& report);
    // No worker is running any more.
    void idle();

private:
    template <class Worker>
    Worker& Enqueue(std::vector<std::unique_ptr<Worker>>& list, const FtpTarget& target,
                    int transferType, int attempts, int retryDelaySeconds);
    void Start(TransferWorker& worker);
    void OnFinished(TransferWorker* worker, bool succeeded);
    void Recycle(std::unique_ptr<FtpConnection> connection);
    TransferWorker* Find(int number) const;

    std::vector<std::unique_ptr<CDownloadThread>> downloads_;
    std::vector<std::unique_ptr<CUploadThread>> uploads_;
    std::deque<int> pending_;
    int running_ = 0;
    int maxRunning_ = 0;
    int workerTimeoutSeconds_ = 0;
    int nextNumber_ = 1;
    // Logged-in connections of finished workers, lent to the next ones.
    std::vector<std::unique_ptr<FtpConnection>> idleConnections_;
    QTimer timer_;
};
