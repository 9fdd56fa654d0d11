#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ftp_server.h"
#include "publish/preview_location.h"
#include "publish/transfer_manager.h"
#include "publish/transfer_worker.h"
#include "publish/web_client.h"
#include "publish_fixture.h"
#include "recording_publish_ui.h"
#include "sites/site_item.h"
#include "support/recording_prompts.h"

namespace {

const QDateTime kBase = QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0), Qt::UTC);

FtpAccess accessTo(const TestFtpServer& server) {
    FtpAccess access;
    access.host = "127.0.0.1";
    access.port = server.port();
    access.login = TestFtpServer::kUser;
    access.password = TestFtpServer::kPassword;
    return access;
}

class FtpSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started());
        TransferWorker::SetSecondLength(5);
        site_.name = "Site";
        site_.localRoot = local_.path();
        site_.accessKind = SiteAccessFtp;
        site_.testServerFolder = local_.path();
        site_.ftpHost = "127.0.0.1";
        site_.ftpPort = server_.port();
        site_.ftpLogin = TestFtpServer::kUser;
        site_.ftpPassword = TestFtpServer::kPassword;
        site_.ftpUrlPrefix = "http://test.example/";
    }
    void TearDown() override {
        TransferWorker::SetSecondLength(1000);
    }

    QString local(const QString& relative) const { return local_.filePath(relative); }
    QString remote(const QString& relative) const { return server_.root() + relative; }
    int preview(const QString& page, QString& target) {
        PreviewRequest request;
        request.documentPath = local(page);
        request.site = &site_;
        request.siteRoot = local_.path();
        request.trustCertificate = [this](const QString& fingerprint) { trusted_ << fingerprint; };
        return PreparePreviewLocation(ui_, request, target);
    }

    TestFtpServer server_;
    QTemporaryDir local_;
    CZDKSiteItem site_;
    RecordingPrompts prompts_;
    RecordingPublishUi ui_;
    QStringList trusted_;
};

// Newer local files replace the server's, older and equal ones do not, missing
// files and folders are created at every depth, and nothing is deleted.
TEST_F(FtpSyncTest, SendsNewAndNewerFilesOnly) {
    site_.ftpInitialPath = "www";
    writeFile(local("newer.html"), "local newer", kBase.addSecs(60));
    writeFile(remote("www/newer.html"), "server older", kBase);
    writeFile(local("older.html"), "local older!", kBase);
    writeFile(remote("www/older.html"), "server newer", kBase.addSecs(60));
    // The server keeps whole seconds; half a second later is the same time.
    writeFile(local("equal.html"), "local equal", kBase.addMSecs(500));
    writeFile(remote("www/equal.html"), "server same", kBase);
    writeFile(local("missing.html"), "local only", kBase);
    writeFile(local("sub/deeper/page.html"), "nested", kBase);
    writeFile(remote("www/server-only.html"), "stays", kBase);

    QString target;
    EXPECT_EQ(preview("sub/deeper/page.html", target), 1);
    EXPECT_EQ(target, "http://test.example/www/sub/deeper/page.html");
    EXPECT_EQ(readFile(remote("www/newer.html")), "local newer");
    EXPECT_EQ(readFile(remote("www/older.html")), "server newer");
    EXPECT_EQ(readFile(remote("www/equal.html")), "server same");
    EXPECT_EQ(readFile(remote("www/missing.html")), "local only");
    EXPECT_EQ(readFile(remote("www/sub/deeper/page.html")), "nested");
    EXPECT_EQ(readFile(remote("www/server-only.html")), "stays");
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('|').toStdString();
}

// A server without MLSD lists times to the minute or the day at best: each
// file's own time decides, at every depth.
TEST(ListOnlyServerTest, DecidesByEachFilesOwnTime) {
    TestFtpServer server({.mlsd = false});
    ASSERT_TRUE(server.started());
    QTemporaryDir local;
    for (const char* folder : {"", "sub/"}) {
        writeFile(local.filePath(QString(folder) + "newer.html"), "local newer", kBase.addSecs(60));
        writeFile(server.root() + folder + "newer.html", "server older", kBase);
        writeFile(local.filePath(QString(folder) + "equal.html"), "local equal", kBase.addMSecs(500));
        writeFile(server.root() + folder + "equal.html", "server same", kBase);
    }
    RecordingPrompts prompts;
    RecordingPublishUi ui;
    const FtpAccess access = accessTo(server);

    EXPECT_TRUE(SyncFtp(ui, local.path(), "/", "", access, false));
    for (const char* folder : {"", "sub/"}) {
        EXPECT_EQ(readFile(server.root() + folder + "newer.html"), "local newer") << folder;
        EXPECT_EQ(readFile(server.root() + folder + "equal.html"), "server same") << folder;
    }
}

TEST_F(FtpSyncTest, AnInitialPathMeansTheSameWithOrWithoutALeadingSeparator) {
    writeFile(local("index.html"), "home");
    for (const char* initialPath : {"pub/site", "/pub/site", "\\pub\\site"}) {
        site_.ftpInitialPath = initialPath;
        QString target;
        EXPECT_EQ(preview("index.html", target), 1) << initialPath;
        EXPECT_EQ(target, "http://test.example/pub/site/index.html") << initialPath;
    }
    EXPECT_EQ(readFile(remote("pub/site/index.html")), "home");
}

TEST_F(FtpSyncTest, CancelStopsTheUploadsAndNothingIsOpened) {
    for (int i = 0; i < 400; ++i) writeFile(local(QStringLiteral("f%1.html").arg(i)), QByteArray(20000, 'x'));
    ui_.act = RecordingPublishUi::Act::CancelAfterFirstStep;
    QString target;
    EXPECT_EQ(preview("f0.html", target), -1);
    EXPECT_LT(QDir(server_.root()).entryList(QDir::Files).size(), 400);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('|').toStdString();
}

TEST_F(FtpSyncTest, AServerKilledMidSyncFailsClearlyAndKeepsWhatWasSent) {
    for (int i = 0; i < 200; ++i) writeFile(local(QStringLiteral("f%1.html").arg(i)), "file " + QByteArray::number(i));
    WebClient client(ui_);
    client.retryDelaySeconds = 1;
    ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), TestFtpServer::kUser, TestFtpServer::kPassword));
    QString sent;
    QObject::connect(client.transferManager(), &CTransferManager::uploadFinished,
                     [&](int, bool ok, const QString& report) {
                         if (!ok || !sent.isEmpty()) return;
                         sent = report.section('"', 1, 1);
                         server_.Kill();
                     });
    EXPECT_FALSE(client.SyncFolder(local_.path(), "/", true));
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(readFile(remote(sent)), "file " + sent.mid(1, sent.indexOf('.') - 1).toUtf8());
    ASSERT_EQ(prompts_.messages().size(), 1);
    EXPECT_TRUE(prompts_.messages()[0].contains("could not be sent")) << prompts_.messages()[0].toStdString();
}

// A server that drops the connection mid-upload keeps its old copy whole, or
// has no copy of a new file, and gets no leftover; the next synchronisation
// sends the file.
TEST(InterruptedUploadTest, ACopyCutShortNeverStaysOnTheServer) {
    for (const bool serverHasOldCopy : {true, false}) {
        SCOPED_TRACE(serverHasOldCopy ? "replacing the server's copy" : "a file new to the server");
        TestFtpServer server({.dropUploadAfterBytes = 64 * 1024});
        ASSERT_TRUE(server.started());
        QTemporaryDir local;
        if (serverHasOldCopy) writeFile(server.root() + "page.html", "old copy", kBase);
        const QByteArray content(1024 * 1024, 'n');
        writeFile(local.filePath("page.html"), content, kBase.addSecs(60));
        RecordingPrompts prompts;
        RecordingPublishUi ui;
        const FtpAccess access = accessTo(server);

        EXPECT_FALSE(SyncFtp(ui, local.path(), "/", "", access, false));
        const QStringList left = QDir(server.root()).entryList(QDir::Files | QDir::Hidden);
        if (serverHasOldCopy) {
            EXPECT_EQ(readFile(server.root() + "page.html"), "old copy");
            EXPECT_EQ(QFileInfo(server.root() + "page.html").lastModified(), kBase);
            EXPECT_EQ(left, QStringList({"page.html"}));
        } else {
            EXPECT_EQ(left, QStringList());
        }
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].contains("could not be sent")) << prompts.messages()[0].toStdString();

        EXPECT_TRUE(SyncFtp(ui, local.path(), "/", "", access, false));
        EXPECT_EQ(readFile(server.root() + "page.html"), content);
    }
}

TEST_F(FtpSyncTest, ALostConnectionIsReported) {
    server_.Kill();
    QString target;
    writeFile(local("index.html"), "home");
    EXPECT_EQ(preview("index.html", target), -1);
    EXPECT_EQ(prompts_.messages().last(), "Connection lost");
}

class TlsSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tlsServer_.started());
        writeFile(local_.filePath("index.html"), "secure");
        site_.accessKind = SiteAccessFtp;
        site_.localRoot = site_.testServerFolder = local_.path();
        site_.ftpHost = "127.0.0.1";
        site_.ftpLogin = TestFtpServer::kUser;
        site_.ftpPassword = TestFtpServer::kPassword;
        site_.ftpRequireTls = 1;
    }
    int preview(const TestFtpServer& server) {
        site_.ftpPort = server.port();
        PreviewRequest request;
        request.documentPath = local_.filePath("index.html");
        request.site = &site_;
        request.siteRoot = local_.path();
        request.trustCertificate = [this](const QString& fingerprint) { site_.ftpTrustedFingerprint = fingerprint; };
        QString target;
        return PreparePreviewLocation(ui_, request, target);
    }

    TestFtpServer tlsServer_{{.tls = true, .mlsd = true}};
    QTemporaryDir local_;
    CZDKSiteItem site_;
    RecordingPrompts prompts_;
    RecordingPublishUi ui_;
};

TEST_F(TlsSyncTest, ASelfSignedCertificateIsRefusedUnlessTrusted) {
    prompts_.answerMessages({Prompts::No});
    EXPECT_EQ(preview(tlsServer_), -1);
    ASSERT_GE(prompts_.messages().size(), 2);
    EXPECT_TRUE(prompts_.messages()[0].contains(tlsServer_.fingerprint())) << prompts_.messages()[0].toStdString();
    EXPECT_EQ(prompts_.messages()[1], "FTP connection could not be made.");
    EXPECT_FALSE(QFile::exists(tlsServer_.root() + "index.html"));
    EXPECT_TRUE(site_.ftpTrustedFingerprint.isEmpty());
}

TEST_F(TlsSyncTest, ATrustedFingerprintIsKeptAndUsed) {
    prompts_.answerMessages({Prompts::Yes});
    EXPECT_EQ(preview(tlsServer_), 1) << prompts_.messages().join('|').toStdString();
    EXPECT_EQ(site_.ftpTrustedFingerprint, tlsServer_.fingerprint());
    EXPECT_EQ(readFile(tlsServer_.root() + "index.html"), "secure");
    // Next time the trusted certificate is taken without a question.
    prompts_.clear();
    writeFile(local_.filePath("index.html"), "secure again", QDateTime::currentDateTimeUtc().addSecs(5));
    EXPECT_EQ(preview(tlsServer_), 1);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('|').toStdString();
    EXPECT_EQ(readFile(tlsServer_.root() + "index.html"), "secure again");
}

TEST_F(TlsSyncTest, NeverFallsBackToPlainFtp) {
    TestFtpServer plain;
    ui_.act = RecordingPublishUi::Act::CancelFirstCountdown;
    EXPECT_EQ(preview(plain), -1);
    EXPECT_TRUE(prompts_.messages().contains("FTP connection could not be made."));
    EXPECT_FALSE(QFile::exists(plain.root() + "index.html"));
}

}  // namespace
