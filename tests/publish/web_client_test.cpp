#include <gtest/gtest.h>

#include <QDir>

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
    EXPECT_TRUE(connectAs("127.0.0.1", "wrong"));
    EXPECT_FALSE(client_.IsConnected());
    EXPECT_EQ(ui_.countdowns, 4);
    EXPECT_EQ(ui_.busyDepth, 0);
    const QStringList messages = prompts_.messages();
    ASSERT_EQ(messages.size(), 2);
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
    EXPECT_TRUE(connectAs("http://127.0.0.1/"));
    EXPECT_FALSE(client_.IsConnected());
    EXPECT_EQ(prompts_.messages(), QStringList({"Please enter a valid FTP URL", "FTP connection could not be made."}));
}

TEST_F(WebClientTest, CreatesMissingFoldersAndLeavesTheCurrentFolder) {
    ASSERT_TRUE(connectAs("127.0.0.1"));
    EXPECT_TRUE(client_.CreateRemotePath("/"));
    EXPECT_TRUE(client_.CreateRemotePath("/www/a b/c"));
    EXPECT_TRUE(QDir(server_.root() + "www/a b/c").exists());
    // All there already: nothing changes.
    EXPECT_TRUE(client_.CreateRemotePath("www/a b/"));
    EXPECT_EQ(QDir(server_.root() + "www").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({"a b"}));
    EXPECT_TRUE(client_.IsConnected());
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

}  // namespace
