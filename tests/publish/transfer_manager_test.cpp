/*
 * Drives CTransferManager against a local TestFtpServer. Jobs are queued with AddUpload and
 * numbered from 1 in the order added. Each job's result arrives through uploadFinished and lands
 * in reports_ under its number, while workerPhase lists each job's phases in phases_. The tests
 * cover empty and chunk-sized files, server refusals, the limit on running jobs and their order,
 * reuse of logins, scheduling in one pass and cancelling.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "ftp_server.h"
#include "publish/transfer_manager.h"
#include "publish/transfer_worker.h"
#include "publish_fixture.h"

namespace {

class TransferManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started());
        // The worker's second drops from 1000 to 5 so waits inside workers stay brief; TearDown
        // restores 1000.
        TransferWorker::SetSecondLength(5);
        manager_.setMaxRunning(10);
        manager_.setWorkerTimeoutSeconds(30);
        QObject::connect(&manager_, &CTransferManager::uploadFinished,
                         [this](int number, bool ok, const QString& report) {
                             // Reports are keyed by job number, so reports_.size() counts distinct
                             // jobs that reported.
                             reports_[number] = {ok, report};
                         });
        QObject::connect(&manager_, &CTransferManager::workerPhase,
                         [this](int number, const QString& phase) { phases_[number] << phase; });
    }
    void TearDown() override { TransferWorker::SetSecondLength(1000); }

    QString local(const QString& name, const QByteArray& bytes) {
        writeFile(local_.filePath(name), bytes);
        return local_.filePath(name);
    }
    void upload(const QString& name, const QString& folder = QStringLiteral("/")) {
        manager_.AddUpload(targetOf(server_), local(name, "content of " + name.toUtf8()), name, folder, 2, 1, 1);
    }
    bool allReported(size_t count) {
        // Waits for both conditions, since a job may report before the manager stops counting it
        // as running.
        return waitUntil([&] { return reports_.size() == count && manager_.RunningCount() == 0; });
    }

    TestFtpServer server_;
    QTemporaryDir local_;
    CTransferManager manager_;
    std::map<int, std::pair<bool, QString>> reports_;
    std::map<int, QStringList> phases_;
};

TEST_F(TransferManagerTest, SendsEmptyAndWholeChunkFilesCompletely) {
    // Covers a zero-length send, and sizes exactly at (8192) and one byte past (4097) a multiple
    // of 4096.
    const QByteArray sizes[] = {QByteArray(), QByteArray(8192, 'x'), QByteArray(4097, 'y')};
    for (int i = 0; i < 3; ++i)
        manager_.AddUpload(targetOf(server_), local(QString::number(i), sizes[i]), QString::number(i), "/", 2, 1, 1);
    ASSERT_TRUE(allReported(3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readFile(server_.root() + QString::number(i)), sizes[i]);
        // File i is job i + 1, because numbering starts at 1.
        EXPECT_EQ(reports_[i + 1], std::make_pair(true, QStringLiteral("[%1] \"%2\" successfully uploaded.").arg(i + 1).arg(i)));
    }
    // A clean run goes through these four phases and never "Retrying".
    EXPECT_EQ(phases_[1], QStringList({"Initializing", "Connecting", "Uploading", "Finished"}));
}

TEST_F(TransferManagerTest, AMissingServerFolderFailsWithTheServersWords) {
    upload("page.html", "/no/such/folder");
    ASSERT_TRUE(allReported(1));
    EXPECT_FALSE(reports_[1].first);
    // The server's own 550 reply is passed on after the "[n] " job prefix.
    EXPECT_TRUE(reports_[1].second.startsWith("[1] 550 ")) << reports_[1].second.toStdString();
}

TEST_F(TransferManagerTest, RunsTenAtOnceAndStartsTheRestInOrder) {
    for (int i = 1; i <= 12; ++i) upload(QStringLiteral("file%1").arg(i));
    // With a limit of ten, the first ten start inside AddUpload itself, and 11 and 12 wait in the
    // order added.
    EXPECT_EQ(manager_.RunningCount(), 10);
    EXPECT_EQ(manager_.pending(), std::deque<int>({11, 12}));
    std::vector<std::deque<int>> waiting;
    // The snapshot is taken when each completion is signalled. The expected values trace {11,12},
    // then {12}, then empty, so a job's replacement starts only after its uploadFinished.
    QObject::connect(&manager_, &CTransferManager::uploadFinished, [&] { waiting.push_back(manager_.pending()); });
    ASSERT_TRUE(allReported(12));
    // Each completion starts the oldest waiting job.
    EXPECT_EQ(waiting[1], std::deque<int>({12}));
    EXPECT_TRUE(waiting[2].empty());
    for (int i = 1; i <= 12; ++i) EXPECT_TRUE(reports_[i].first) << reports_[i].second.toStdString();
}

TEST_F(TransferManagerTest, LaterJobsGoOverTheConnectionsEarlierOnesLoggedIn) {
    TestFtpServer counting({.reportLogins = true});
    ASSERT_TRUE(counting.started());
    for (int i = 1; i <= 60; ++i) {
        const QString name = QStringLiteral("file%1").arg(i);
        manager_.AddUpload(targetOf(counting), local(name, "x"), name, "/", 2, 1, 1);
    }
    // Completions are taken as soon as they come, as the walk's wait takes them.
    QEventLoop loop;
    // The loop ends when the manager goes idle, or after 20000 ms at the latest.
    QObject::connect(&manager_, &CTransferManager::idle, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(allReported(60));
    for (int i = 1; i <= 60; ++i) EXPECT_TRUE(reports_[i].first) << reports_[i].second.toStdString();
    // Sixty jobs, ten at a time, need only ten logins: later jobs reuse connections earlier ones
    // opened.
    EXPECT_EQ(counting.logins(), 10);
}

TEST_F(TransferManagerTest, StartsEveryPendingJobThatFitsInOnePass) {
    manager_.setMaxRunning(1);
    for (int i = 1; i <= 4; ++i) upload(QStringLiteral("file%1").arg(i));
    EXPECT_EQ(manager_.pending().size(), 3u);
    // A single Schedule call after raising the limit must empty the whole queue.
    manager_.setMaxRunning(10);
    manager_.Schedule();
    EXPECT_TRUE(manager_.pending().empty());
    // At least three rather than four, because the first job may already have finished.
    EXPECT_GE(manager_.RunningCount(), 3);
    ASSERT_TRUE(allReported(4));
}

TEST_F(TransferManagerTest, CancelEndsRunningAndPendingJobs) {
    manager_.setMaxRunning(2);
    // Files of 4 << 20 = 4194304 bytes keep jobs 1 and 2 running when CancelAll comes; jobs 3 to 6
    // are still pending.
    for (int i = 1; i <= 6; ++i) local(QString::number(i), QByteArray(4 << 20, 'z'));
    for (int i = 1; i <= 6; ++i)
        manager_.AddUpload(targetOf(server_), local_.filePath(QString::number(i)), QString::number(i), "/", 2, 1, 1);
    manager_.CancelAll();
    EXPECT_TRUE(manager_.pending().empty());
    ASSERT_TRUE(allReported(6));
    EXPECT_EQ(manager_.RunningCount(), 0);
    // The local name equals the number here, so "%1" fills both the job number and the quoted
    // name.
    for (int i = 3; i <= 6; ++i)
        EXPECT_EQ(reports_[i], std::make_pair(false, QStringLiteral("[%1] \"%1\" upload cancelled.").arg(i)));
    // Those that never started never reached the server, nor opened a
    // connection; none that was cancelled tried again.
    EXPECT_FALSE(QFile::exists(server_.root() + "6"));
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(phases_[i].contains("Retrying")) << i;
        if (i >= 3) EXPECT_FALSE(phases_[i].contains("Connecting")) << i;
    }
}

TEST_F(TransferManagerTest, ARefusedServerEndsEveryAttemptWithTheErrorText) {
    // The server is killed before the upload, so the connection is refused; "onnect" matches both
    // "connect" and "Connect".
    server_.Kill();
    upload("late.html");
    ASSERT_TRUE(allReported(1));
    EXPECT_FALSE(reports_[1].first);
    EXPECT_TRUE(reports_[1].second.contains("onnect")) << reports_[1].second.toStdString();
    // A refused connection ends the job at once, with no retry.
    EXPECT_EQ(phases_[1].count("Retrying"), 0);
}

}  // namespace
