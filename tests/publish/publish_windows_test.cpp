/*
 * Tests publishing through the studio's real windows (StudioPublishUi). A WindowWatch either
 * leaves the windows alone or presses Cancel on the first countdown or on the progress window. The
 * fixture shortens the dialogs' tick and the client's retry delay so refused logins finish
 * quickly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "countdown_watch.h"
#include "ftp_server.h"
#include "publish/web_client.h"
#include "publish_fixture.h"
#include "publishui/studio_publish_ui.h"
#include "support/recording_prompts.h"

namespace {

// Publishing driven through the studio's own windows: the countdown and the
// progress window with its Cancel button.
class PublishWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started());
        // The tick drops from 1000 to 2 so countdowns run out fast; TearDown puts back 1000 for
        // later tests.
        ProgressDlg::setTickInterval(2);
        client_.retryDelaySeconds = 2;
    }
    void TearDown() override { ProgressDlg::setTickInterval(1000); }

    TestFtpServer server_;
    RecordingPrompts prompts_;
    StudioPublishUi ui_;
    WebClient client_{ui_};
};

TEST_F(PublishWindows, TheCountdownRunsOutBeforeEachRetryAndItsCancelEndsThem) {
    const struct {
        WindowWatch::Act act;
        int countdowns;
    } cases[] = {{WindowWatch::Act::Nothing, 4}, {WindowWatch::Act::CancelFirstCountdown, 1}};
    for (const auto& c : cases) {
        WindowWatch watch(c.act);
        // Connect reports true even when no connection was made; IsConnected gives the real
        // outcome.
        EXPECT_TRUE(client_.Connect("127.0.0.1", server_.port(), TestFtpServer::kUser, "wrong"));
        EXPECT_FALSE(client_.IsConnected());
        EXPECT_EQ(watch.countdowns(), c.countdowns);
        EXPECT_EQ(prompts_.messages().last(), "FTP connection could not be made.");
    }
}

TEST_F(PublishWindows, TheProgressWindowsCancelStopsTheUploads) {
    QTemporaryDir local;
    // 400 files of 20000 bytes each keep the sync busy long enough for Cancel to land partway
    // through.
    for (int i = 0; i < 400; ++i)
        writeFile(local.filePath(QStringLiteral("f%1.html").arg(i)), QByteArray(20000, 'x'));
    ASSERT_TRUE(client_.Connect("127.0.0.1", server_.port(), TestFtpServer::kUser, TestFtpServer::kPassword));
    WindowWatch watch(WindowWatch::Act::CancelProgress);
    EXPECT_FALSE(client_.SyncFolder(local.path(), "/", true));
    // Fewer than 400 files on the server shows the uploads stopped early.
    EXPECT_LT(QDir(server_.root()).entryList(QDir::Files).size(), 400);
}

}  // namespace
