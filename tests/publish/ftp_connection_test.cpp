/*
 * Runs FtpConnection against a live TestFtpServer and checks opening, creating and changing
 * folders, listing, size and time queries, and the failure kind and server reply left after each
 * refusal. The first test repeats everything once with MLSD and once with plain LIST. Where the
 * listing's times are not exact, it asks ModifiedTime instead. The other tests check that a
 * refused login leaves the password out of status texts, replies and error messages, and that
 * names holding CR or LF leave the server's root empty.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "ftp_server.h"
#include "platform/ftp_connection.h"
#include "platform/internet_session.h"
#include "publish_fixture.h"

namespace {

// Whole seconds in UTC, written as the file's modification time, so any answer exact to the second
// must give back this same value.
const QDateTime kOld = QDateTime(QDate(2020, 5, 4), QTime(3, 2, 1), Qt::UTC);

// Both listing commands give the same names, kinds and second-exact times.
TEST(FtpConnection, ListsCreatesAndChangesFoldersWithOrWithoutMlsd) {
    for (bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        // Each pass gets a fresh server and temporary root, so the folder made in the MLSD pass
        // does not exist in the LIST pass.
        TestFtpServer server({.tls = false, .mlsd = mlsd});
        ASSERT_TRUE(server.started());
        writeFile(server.root() + "site/page.html", "<p>", kOld);
        QStringList statuses;
        InternetSession session;
        session.SetTimeouts(5000);
        session.SetStatusSink([&](const QString& text) { statuses << text; });
        FtpConnection connection(session, targetOf(server));
        ASSERT_TRUE(connection.Open()) << connection.lastError().message.toStdString();
        EXPECT_EQ(connection.GetCurrentDirectory(), "/");

        EXPECT_TRUE(connection.CreateDirectory("site/new folder"));
        // From "/", the absolute path names the folder just made by its relative path, so this
        // second creation is refused as CommandRefused.
        EXPECT_FALSE(connection.CreateDirectory("/site/new folder"));
        EXPECT_EQ(connection.lastError().failure, FtpFailure::CommandRefused);
        EXPECT_TRUE(QDir(server.root() + "site/new folder").exists());

        ASSERT_TRUE(connection.SetCurrentDirectory("site"));
        EXPECT_EQ(connection.GetCurrentDirectory(), "/site");
        std::vector<FtpEntry> entries;
        ASSERT_TRUE(connection.List(".", entries));
        // Two entries, the new folder and page.html. They are sorted first because the listing
        // order is not fixed.
        ASSERT_EQ(entries.size(), 2u);
        std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
        EXPECT_TRUE(entries[0].isFolder);
        EXPECT_EQ(entries[0].name, "new folder");
        EXPECT_EQ(entries[1].name, "page.html");
        QDateTime time = entries[1].modified;
        // When listing times are not exact to the second, the exact time comes from ModifiedTime,
        // and it must still equal kOld.
        if (!connection.listTimesExact()) {
            ASSERT_TRUE(connection.ModifiedTime("page.html", time)) << connection.LastResponse().toStdString();
        }
        EXPECT_EQ(time, kOld);
        qint64 size = -1;
        EXPECT_TRUE(connection.FileSize("page.html", size)) << connection.LastResponse().toStdString();
        EXPECT_EQ(size, 3);
        EXPECT_FALSE(connection.ModifiedTime("missing.html", time));
        EXPECT_FALSE(connection.FileSize("missing.html", size));

        // A refused change of folder reports FolderRefused with a 550 reply and leaves the current
        // folder at "/site", as checked below.
        EXPECT_FALSE(connection.SetCurrentDirectory("/missing"));
        EXPECT_EQ(connection.lastError().failure, FtpFailure::FolderRefused);
        EXPECT_TRUE(connection.LastResponse().startsWith("550")) << connection.LastResponse().toStdString();
        EXPECT_EQ(connection.GetCurrentDirectory(), "/site");

        // Status texts carry the calling thread's number in brackets.
        EXPECT_TRUE(statuses.contains(QStringLiteral("[%1] Connected to server!").arg(InternetSession::CurrentThreadNumber())));
        for (const QString& status : statuses) {
            EXPECT_FALSE(status.contains(TestFtpServer::kPassword));
        }
    }
}

TEST(FtpConnection, RefusedLoginKeepsThePasswordOutOfEveryText) {
    TestFtpServer server;
    ASSERT_TRUE(server.started());
    FtpTarget target = targetOf(server);
    // This is the password actually sent, and the one looked for below.
    target.password = "wrong-" + target.password;
    QStringList statuses;
    InternetSession session;
    session.SetStatusSink([&](const QString& text) { statuses << text; });
    FtpConnection connection(session, target);
    EXPECT_FALSE(connection.Open());
    EXPECT_TRUE(connection.LastResponse().startsWith("530"));
    const QString everything = statuses.join('\n') + connection.LastResponse() + connection.lastError().message;
    EXPECT_FALSE(everything.contains(target.password));
}

TEST(FtpConnection, NamesWithControlCharactersNeverReachTheServer) {
    TestFtpServer server;
    ASSERT_TRUE(server.started());
    InternetSession session;
    FtpConnection connection(session, targetOf(server));
    ASSERT_TRUE(connection.Open());
    // CR LF would end the command early on the control connection. An empty root afterwards shows
    // that neither call created anything.
    EXPECT_FALSE(connection.CreateDirectory("evil\r\nDELE x"));
    EXPECT_FALSE(connection.SetCurrentDirectory("evil\nname"));
    EXPECT_TRUE(QDir(server.root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

}  // namespace
