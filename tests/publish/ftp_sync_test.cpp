#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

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
    access.login = server.login();
    access.password = server.password();
    return access;
}

std::string kindName(const ::testing::TestParamInfo<TestFtpServer::Kind>& info) {
    return info.param == TestFtpServer::Kind::Vsftpd ? "vsftpd" : "pyftpdlib";
}

// The file names in a server folder, temporary ones included.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Synchronises with a client of its own and counts the uploads it ran.
struct CountedSync {
    bool result = false;
    int uploads = 0;
};

CountedSync syncCounting(PublishUi& ui, const QString& localFolder, const TestFtpServer& server,
                         const QString& remoteFolder = "/") {
    CountedSync counted;
    WebClient client(ui);
    client.retryDelaySeconds = 1;
    if (!client.Connect("127.0.0.1", server.port(), server.login(), server.password())) return counted;
    QObject::connect(client.transferManager(), &CTransferManager::uploadFinished,
                     [&](int, bool, const QString&) { ++counted.uploads; });
    counted.result = client.SyncFolder(localFolder, remoteFolder, false);
    client.Disconnect();
    return counted;
}

// The same synchronisation against pyftpdlib and against vsftpd, which has no
// MLSD, hides dotfiles from a plain LIST and shuts its users in their folder.
class FtpSyncTest : public ::testing::TestWithParam<TestFtpServer::Kind> {
protected:
    void SetUp() override {
        if (server_.unavailable()) GTEST_SKIP() << server_.failure().toStdString();
        ASSERT_TRUE(server_.started()) << server_.failure().toStdString();
        TransferWorker::SetSecondLength(5);
        site_.name = "Site";
        site_.localRoot = local_.path();
        site_.accessKind = SiteAccessFtp;
        site_.testServerFolder = local_.path();
        site_.ftpHost = "127.0.0.1";
        site_.ftpPort = server_.port();
        site_.ftpLogin = server_.login();
        site_.ftpPassword = server_.password();
        site_.ftpUrlPrefix = "http://test.example/";
    }
    void TearDown() override {
        TransferWorker::SetSecondLength(1000);
    }

    QString local(const QString& relative) const { return local_.filePath(relative); }
    QString remote(const QString& relative) const { return server_.root() + relative; }
    int preview(const QString& page, QString& target) {
        server_.HandOver();
        site_.ftpPort = server_.port();
        PreviewRequest request;
        request.documentPath = local(page);
        request.site = &site_;
        request.siteRoot = local_.path();
        request.trustCertificate = [this](const QString& fingerprint) { trusted_ << fingerprint; };
        return PreparePreviewLocation(ui_, request, target);
    }

    TestFtpServer server_{{.kind = GetParam()}};
    QTemporaryDir local_;
    CZDKSiteItem site_;
    RecordingPrompts prompts_;
    RecordingPublishUi ui_;
    QStringList trusted_;
};

INSTANTIATE_TEST_SUITE_P(Servers, FtpSyncTest,
                         ::testing::Values(TestFtpServer::Kind::Pyftpdlib, TestFtpServer::Kind::Vsftpd), kindName);

// Newer local files replace the server's, older and equal ones do not, missing
// files and folders are created at every depth, and nothing is deleted.
TEST_P(FtpSyncTest, SendsNewAndNewerFilesOnly) {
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
    // The progress window named the files as they travelled, with their bytes.
    EXPECT_TRUE(std::any_of(ui_.texts.begin(), ui_.texts.end(),
                            [](const QString& text) { return text.startsWith("Sending /www/missing.html\n1 of 1 KB sent"); }))
        << ui_.texts.join('|').toStdString();
}

// A server copy of another size is no copy of the local file, whatever its
// time says; dotfiles are listed like any file and not sent again.
TEST_P(FtpSyncTest, ACopyOfAnotherSizeIsSentAgainAndDotfilesOnlyOnce) {
    writeFile(local("page.html"), "the whole page", kBase);
    writeFile(remote("page.html"), "the whole", kBase.addSecs(3600));
    writeFile(local(".htaccess"), "Options -Indexes", kBase);
    writeFile(local("sub/.hidden"), "hidden", kBase);
    server_.HandOver();

    const CountedSync first = syncCounting(ui_, local_.path(), server_);
    EXPECT_TRUE(first.result);
    EXPECT_EQ(first.uploads, 3);
    EXPECT_EQ(readFile(remote("page.html")), "the whole page");
    EXPECT_EQ(readFile(remote(".htaccess")), "Options -Indexes");
    const CountedSync second = syncCounting(ui_, local_.path(), server_);
    EXPECT_TRUE(second.result);
    EXPECT_EQ(second.uploads, 0);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('|').toStdString();
}

// Links are taken as the local-folder copy takes them: a linked file is sent
// as the file, a linked folder is not followed (a link to ".." would nest the
// site in itself without end).
TEST_P(FtpSyncTest, ALinkedFileIsSentAndALinkedFolderIsNotFollowed) {
    writeFile(local("site/page.html"), "page", kBase);
    ASSERT_TRUE(QFile::link("page.html", local("site/same.html")));
    ASSERT_TRUE(QFile::link("..", local("site/up")));
    EXPECT_TRUE(syncCounting(ui_, local("site"), server_).result);
    EXPECT_EQ(readFile(remote("same.html")), "page");
    EXPECT_EQ(QDir(server_.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"page.html", "same.html"}));
}

// The server dies while a new file travels: what it kept is never taken for
// the file, and the next synchronisation sends it whole and removes what the
// cut upload left.
TEST(CrashTest, AFileCutShortByACrashIsMadeWholeByTheNextSync) {
    for (const TestFtpServer::Kind kind : {TestFtpServer::Kind::Pyftpdlib, TestFtpServer::Kind::Vsftpd}) {
        SCOPED_TRACE(kind == TestFtpServer::Kind::Vsftpd ? "vsftpd" : "pyftpdlib");
        // Slow enough that the upload is under way when the server dies.
        TestFtpServer server({.trickleBytesPerSecond = 1024 * 1024, .kind = kind});
        if (server.unavailable()) continue;
        ASSERT_TRUE(server.started()) << server.failure().toStdString();
        QTemporaryDir local;
        RecordingPrompts prompts;
        RecordingPublishUi ui;
        const QByteArray content(2 * 1024 * 1024, 'n');
        writeFile(local.filePath("big.bin"), content, kBase);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QFileInfoList arrived = QDir(server.root()).entryInfoList(QDir::Files | QDir::Hidden);
            if (std::any_of(arrived.begin(), arrived.end(), [](const QFileInfo& item) { return item.size() > 0; })) {
                server.Kill();
                watch.stop();
            }
        });
        watch.start(1);
        EXPECT_FALSE(syncCounting(ui, local.path(), server).result);
        ASSERT_FALSE(watch.isActive()) << "the upload was not cut";
        EXPECT_NE(readFile(server.root() + "big.bin"), content);

        ASSERT_TRUE(server.Restart()) << server.failure().toStdString();
        EXPECT_TRUE(syncCounting(ui, local.path(), server).result);
        EXPECT_EQ(readFile(server.root() + "big.bin"), content);
        EXPECT_EQ(namesIn(server.root()), QStringList({"big.bin"}));
    }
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

// What a no-change synchronisation sends to vsftpd, by command name.
QStringList commandsOfSync(PublishUi& ui, const QString& localFolder, TestFtpServer& server, int expectedUploads) {
    const qsizetype before = server.commands().size();
    const CountedSync sync = syncCounting(ui, localFolder, server);
    EXPECT_TRUE(sync.result);
    EXPECT_EQ(sync.uploads, expectedUploads);
    return server.commands().mid(before);
}

// A server without MLSD is asked about no file whose listed size and time
// decide: the commands of a synchronisation with nothing to send do not grow
// with the files. Only where LIST shows the day alone and that day is the
// local file's is the file's time asked for, with one command.
TEST(ListOnlyServerTest, AsksAboutAFileOnlyWhereTheListedTimeLeavesItOpen) {
    TestFtpServer server({.kind = TestFtpServer::Kind::Vsftpd});
    if (server.unavailable()) GTEST_SKIP() << server.failure().toStdString();
    ASSERT_TRUE(server.started()) << server.failure().toStdString();
    QTemporaryDir local;
    RecordingPrompts prompts;
    RecordingPublishUi ui;
    const auto addPages = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            writeFile(local.filePath(QStringLiteral("sub%1/page%2.html").arg(i % 3).arg(i)), "page", kBase);
    };
    addPages(0, 10);
    commandsOfSync(ui, local.path(), server, 10);
    const QStringList fewFiles = commandsOfSync(ui, local.path(), server, 0);
    addPages(10, 50);
    commandsOfSync(ui, local.path(), server, 40);
    const QStringList manyFiles = commandsOfSync(ui, local.path(), server, 0);
    EXPECT_EQ(manyFiles.count("MDTM") + manyFiles.count("SIZE"), 0) << manyFiles.join(' ').toStdString();
    EXPECT_LT(manyFiles.size() - fewFiles.size(), 40) << fewFiles.join(' ').toStdString() << "\n"
                                                       << manyFiles.join(' ').toStdString();

    // Copies from the local files' own day, more than six months ago: LIST gives that day only.
    writeFile(server.root() + "same-day-earlier.html", "page", kBase);
    writeFile(local.filePath("same-day-earlier.html"), "page", kBase.addSecs(3600));
    writeFile(server.root() + "same-day-same-time.html", "page", kBase);
    writeFile(local.filePath("same-day-same-time.html"), "page", kBase);
    server.HandOver();
    const QStringList asked = commandsOfSync(ui, local.path(), server, 1);
    EXPECT_EQ(asked.count("MDTM"), 2) << asked.join(' ').toStdString();
    EXPECT_EQ(asked.count("SIZE"), 0) << asked.join(' ').toStdString();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

TEST_P(FtpSyncTest, AnInitialPathMeansTheSameWithOrWithoutALeadingSeparator) {
    writeFile(local("index.html"), "home");
    for (const char* initialPath : {"pub/site", "/pub/site", "\\pub\\site"}) {
        site_.ftpInitialPath = initialPath;
        QString target;
        EXPECT_EQ(preview("index.html", target), 1) << initialPath;
        EXPECT_EQ(target, "http://test.example/pub/site/index.html") << initialPath;
    }
    EXPECT_EQ(readFile(remote("pub/site/index.html")), "home");
}

TEST_P(FtpSyncTest, CancelStopsTheUploadsAndNothingIsOpened) {
    for (int i = 0; i < 400; ++i) writeFile(local(QStringLiteral("f%1.html").arg(i)), QByteArray(20000, 'x'));
    ui_.act = RecordingPublishUi::Act::CancelAfterFirstStep;
    QString target;
    EXPECT_EQ(preview("f0.html", target), -1);
    EXPECT_LT(QDir(server_.root()).entryList(QDir::Files).size(), 400);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('|').toStdString();
}

TEST_P(FtpSyncTest, AServerKilledMidSyncFailsClearlyAndKeepsWhatWasSent) {
    for (int i = 0; i < 200; ++i) writeFile(local(QStringLiteral("f%1.html").arg(i)), "file " + QByteArray::number(i));
    WebClient client(ui_);
    client.retryDelaySeconds = 1;
    ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), server_.login(), server_.password()));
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

// "Connection lost" tells of a connection that was made and then lost, never
// of one that could not be made.
TEST_P(FtpSyncTest, OnlyAConnectionMadeCanBeLost) {
    writeFile(local("index.html"), "home");
    server_.Kill();
    QString target;
    EXPECT_EQ(preview("index.html", target), -1);
    EXPECT_EQ(prompts_.messages().last(), "FTP connection could not be made.");
    EXPECT_FALSE(prompts_.messages().contains("Connection lost"));

    ASSERT_TRUE(server_.Restart());
    prompts_.clear();
    WebClient client(ui_);
    ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), server_.login(), server_.password()));
    server_.Kill();
    EXPECT_FALSE(client.SyncFolder(local_.path(), "/", false));
    EXPECT_EQ(prompts_.messages(), QStringList({"Connection lost"}));
}

class TlsSyncTest : public ::testing::TestWithParam<TestFtpServer::Kind> {
protected:
    void SetUp() override {
        if (tlsServer_.unavailable()) GTEST_SKIP() << tlsServer_.failure().toStdString();
        ASSERT_TRUE(tlsServer_.started()) << tlsServer_.failure().toStdString();
        writeFile(local_.filePath("index.html"), "secure");
        site_.accessKind = SiteAccessFtp;
        site_.localRoot = site_.testServerFolder = local_.path();
        site_.ftpHost = "127.0.0.1";
        site_.ftpLogin = tlsServer_.login();
        site_.ftpPassword = tlsServer_.password();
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

    TestFtpServer tlsServer_{{.tls = true, .mlsd = true, .kind = GetParam()}};
    QTemporaryDir local_;
    CZDKSiteItem site_;
    RecordingPrompts prompts_;
    RecordingPublishUi ui_;
};

INSTANTIATE_TEST_SUITE_P(Servers, TlsSyncTest,
                         ::testing::Values(TestFtpServer::Kind::Pyftpdlib, TestFtpServer::Kind::Vsftpd), kindName);

TEST_P(TlsSyncTest, ASelfSignedCertificateIsRefusedUnlessTrusted) {
    prompts_.answerMessages({Prompts::No});
    EXPECT_EQ(preview(tlsServer_), -1);
    ASSERT_GE(prompts_.messages().size(), 2);
    EXPECT_TRUE(prompts_.messages()[0].contains(tlsServer_.fingerprint())) << prompts_.messages()[0].toStdString();
    EXPECT_EQ(prompts_.messages()[1], "FTP connection could not be made.");
    EXPECT_FALSE(QFile::exists(tlsServer_.root() + "index.html"));
    EXPECT_TRUE(site_.ftpTrustedFingerprint.isEmpty());
}

TEST_P(TlsSyncTest, ATrustedFingerprintIsKeptAndUsed) {
    prompts_.answerMessages({Prompts::Yes});
    EXPECT_EQ(preview(tlsServer_), 1) << prompts_.messages().join('|').toStdString();
    EXPECT_TRUE(site_.ftpTrustedFingerprint.contains(tlsServer_.fingerprint())) << site_.ftpTrustedFingerprint.toStdString();
    EXPECT_EQ(readFile(tlsServer_.root() + "index.html"), "secure");
    // Next time the trusted certificate is taken without a question.
    prompts_.clear();
    writeFile(local_.filePath("index.html"), "secure again", QDateTime::currentDateTimeUtc().addSecs(5));
    EXPECT_EQ(preview(tlsServer_), 1);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('|').toStdString();
    EXPECT_EQ(readFile(tlsServer_.root() + "index.html"), "secure again");
}

// Every data connection of a busy synchronisation is encrypted and accepted,
// by a server that requires each to resume the control connection's session.
TEST_P(TlsSyncTest, ManyFilesTravelWithNoneLost) {
    for (int i = 0; i < 200; ++i) writeFile(local_.filePath(QStringLiteral("f%1.html").arg(i)), "file " + QByteArray::number(i));
    prompts_.answerMessages({Prompts::Yes});
    EXPECT_EQ(preview(tlsServer_), 1) << prompts_.messages().join('|').toStdString();
    EXPECT_EQ(QDir(tlsServer_.root()).entryList(QDir::Files).size(), 201);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(readFile(tlsServer_.root() + QStringLiteral("f%1.html").arg(i)), "file " + QByteArray::number(i)) << i;
    EXPECT_EQ(prompts_.messages().size(), 1) << prompts_.messages().join('|').toStdString();
}

TEST_P(TlsSyncTest, NeverFallsBackToPlainFtp) {
    TestFtpServer plain({.kind = GetParam()});
    ASSERT_TRUE(plain.started()) << plain.failure().toStdString();
    ui_.act = RecordingPublishUi::Act::CancelFirstCountdown;
    EXPECT_EQ(preview(plain), -1);
    EXPECT_TRUE(prompts_.messages().contains("FTP connection could not be made."));
    EXPECT_FALSE(QFile::exists(plain.root() + "index.html"));
}

}  // namespace
