/*
 * Tests WebClient against a local TestFtpServer. RecordingPublishUi scripts the countdowns and
 * counts SetBusy calls, and RecordingPrompts collects the messages shown. The first fixture covers
 * addresses, refused logins with their retries, and folder creation. TricklingServerTest uses a
 * server that sends its listing slowly, to show that requests run off the user-interface thread,
 * that Cancel ends a sync, and that a sync stops at its deadline.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>

#include "ftp_server.h"
#include "publish/web_client.h"
#include "publish_fixture.h"
#include "recording_publish_ui.h"
#include "support/recording_prompts.h"

namespace {

class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started());
        // A 2-second delay keeps the four retries of a refused login short.
        client_.retryDelaySeconds = 2;
    }

    bool connectAs(const QString& host, const QString& password = TestFtpServer::kPassword) {
        return client_.Connect(host, server_.port(), TestFtpServer::kUser, password);
    }

    TestFtpServer server_;
    RecordingPrompts prompts_;
    RecordingPublishUi ui_;
    WebClient client_{ui_};
};

TEST_F(WebClientTest, ABareHostAndAnFtpAddressReachTheSameServer) {
    for (const char* host : {"127.0.0.1", "ftp://127.0.0.1:1/ignored/path"}) {
        EXPECT_TRUE(connectAs(host));
        EXPECT_TRUE(client_.IsConnected()) << host;
    }
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_F(WebClientTest, ARefusedLoginIsTriedAgainAfterEachCountdown) {
    // Connect returns true even when it fails; IsConnected gives the outcome.
    EXPECT_TRUE(connectAs("127.0.0.1", "wrong"));
    EXPECT_FALSE(client_.IsConnected());
    EXPECT_EQ(ui_.countdowns, 4);
    // Back to 0: every SetBusy(true) during the attempts was matched by a SetBusy(false).
    EXPECT_EQ(ui_.busyDepth, 0);
    const QStringList messages = prompts_.messages();
    ASSERT_EQ(messages.size(), 2);
    // The server's 530 reply is shown once, as sent including its CRLF, despite the retries; then
    // the closing failure message.
    EXPECT_TRUE(messages[0].startsWith("530 ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("\r\n"));
    EXPECT_EQ(messages[1], "FTP connection could not be made.");
}

TEST_F(WebClientTest, CancellingTheFirstCountdownEndsTheAttempts) {
    ui_.act = RecordingPublishUi::Act::CancelFirstCountdown;
    EXPECT_TRUE(connectAs("127.0.0.1", "wrong"));
    EXPECT_EQ(ui_.countdowns, 1);
    EXPECT_EQ(prompts_.messages(), QStringList({"FTP connection could not be made."}));
}

TEST_F(WebClientTest, AnHttpAddressIsRefused) {
    // An http address gets the invalid-URL message and then the same failure message as a refused
    // login.
    EXPECT_TRUE(connectAs("http://127.0.0.1/"));
    EXPECT_FALSE(client_.IsConnected());
    EXPECT_EQ(prompts_.messages(), QStringList({"Please enter a valid FTP URL", "FTP connection could not be made."}));
}

TEST_F(WebClientTest, CreatesMissingFoldersAndLeavesTheCurrentFolder) {
    ASSERT_TRUE(connectAs("127.0.0.1"));
    // "/" already exists, so there is nothing to create and it still succeeds.
    EXPECT_TRUE(client_.CreateRemotePath("/"));
    EXPECT_TRUE(client_.CreateRemotePath("/www/a b/c"));
    EXPECT_TRUE(QDir(server_.root() + "www/a b/c").exists());
    // All there already: nothing changes.
    EXPECT_TRUE(client_.CreateRemotePath("www/a b/"));
    // The relative form with a trailing slash adds no folder beside "a b".
    EXPECT_EQ(QDir(server_.root() + "www").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({"a b"}));
    EXPECT_TRUE(client_.IsConnected());
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// A server that sends its listing a few bytes a second (some 6 KB: about four
// minutes at this rate), and a site of one file.
class TricklingServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started());
        // A hundred files make the listing long, and at 24 bytes a second it crawls.
        for (int i = 0; i < 100; ++i) writeFile(server_.root() + QStringLiteral("page-%1.html").arg(i), "x");
        writeFile(local_.filePath("index.html"), "home");
        ASSERT_TRUE(client_.Connect("127.0.0.1", server_.port(), server_.login(), server_.password()));
    }
    void TearDown() override { WebClient::SetDeadlineSecondLength(1000); }

    TestFtpServer server_{{.trickleBytesPerSecond = 24}};
    QTemporaryDir local_;
    RecordingPrompts prompts_;
    RecordingPublishUi ui_;
    WebClient client_{ui_};
};

// Every request runs off the user-interface thread, the event loop keeps
// turning while the server trickles, and Cancel ends the synchronisation long
// before the listing could be complete.
TEST_F(TricklingServerTest, TheStudioKeepsAnsweringAndCancelEndsTheSync) {
    // Status lines begin with the thread number in brackets, so this prefix marks requests sent
    // from the test's own thread.
    const QString uiThread = QStringLiteral("[%1]").arg(InternetSession::CurrentThreadNumber());
    std::atomic<int> requests{0};
    std::atomic<int> requestsOnUiThread{0};
    client_.SetStatusSink([&](const QString& text) {
        if (!text.endsWith("Sending request...")) return;
        ++requests;
        if (text.startsWith(uiThread)) ++requestsOnUiThread;
    });
    // The sink reaches connections made from now on.
    ASSERT_TRUE(client_.Connect("127.0.0.1", server_.port(), server_.login(), server_.password()));
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The ticker firing at all shows the event loop turns during SyncFolder; after 30 ticks of
        // 10 ms it sets the cancel flag.
        if (++turns == 30) client_.cancelEvent() = true;
    });
    ticker.start(10);

    EXPECT_FALSE(client_.SyncFolder(local_.path(), "/", true));
    EXPECT_GE(turns, 30);
    EXPECT_GT(requests, 0);
    EXPECT_EQ(requestsOnUiThread, 0);
    // index.html never reached the server, because Cancel came while the listing was still
    // arriving.
    EXPECT_FALSE(QFile::exists(server_.root() + "index.html"));
    // A cancelled sync shows no message.
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('|').toStdString();
}

// Nobody cancels: the synchronisation stops by itself at its deadline (a
// minute and two seconds per entry, here in short seconds) and says so.
TEST_F(TricklingServerTest, ASyncPastItsDeadlineStopsAndSaysSo) {
    // One local entry gives 62 seconds; each second here is 10 units long instead of 1000.
    WebClient::SetDeadlineSecondLength(10);
    EXPECT_FALSE(client_.SyncFolder(local_.path(), "/", true));
    ASSERT_EQ(prompts_.messages().size(), 1);
    EXPECT_TRUE(prompts_.messages()[0].startsWith("The testing server did not finish within 62 seconds"))
        << prompts_.messages()[0].toStdString();
}

}  // namespace
