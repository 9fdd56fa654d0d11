/*
 * Feeds raw listing bytes to ParseMlsdListing and ParseUnixListing and checks the FtpEntry values
 * they keep, and checks the status texts built for each InternetStatus. For MLSD, fact names and
 * values match without regard to case, current and parent entries and links are dropped, and a
 * time that fails to parse gives an invalid QDateTime rather than the entry being lost. For Unix
 * LIST, the parser takes the server's offset from UTC in seconds and the current time, which it
 * needs to place year-less dates.
 */
#include <gtest/gtest.h>

#include "platform/ftp_listing.h"
#include "platform/internet_session.h"

namespace {

TEST(FtpListing, MlsdKeepsFilesAndFoldersWithTheirUtcTimes) {
    // Of these eight lines, only four are kept: "page one.html", "images", "month thirteen" and
    // "cut short". ".", "..", the link and the line without a space are dropped. The ".123"
    // fraction does not change the second.
    const QByteArray listing =
        "type=cdir;modify=20240101000000; .\r\n"
        "type=pdir;modify=20240101000000; ..\r\n"
        "type=file;size=12;modify=20240203040506.123; page one.html\r\n"
        "Type=DIR;Modify=20230101120000; images\r\n"
        "type=OS.unix=symlink;modify=20230101120000; link\r\n"
        "garbage-without-space\r\n"
        "type=file;modify=20241301000000; month thirteen\r\n"
        "type=file;modify=2024020304; cut short\r\n";
    const std::vector<FtpEntry> entries = ParseMlsdListing(listing);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "page one.html");
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_EQ(entries[0].size, 12);
    EXPECT_EQ(entries[0].modified, QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC));
    EXPECT_EQ(entries[1].name, "images");
    EXPECT_TRUE(entries[1].isFolder);
    // A time that is not one is unknown, not some other time.
    EXPECT_FALSE(entries[2].modified.isValid());
    EXPECT_FALSE(entries[3].modified.isValid());
}

// A hostile server's names never come back to be used as paths.
TEST(FtpListing, HostileNamesAreLeftOut) {
    // Names that climb up with "..", hold '/' or '\\', or carry a control character are dropped,
    // whatever their type says.
    const QByteArray mlsd =
        "type=file;modify=20240101000000; ../../etc/passwd\r\n"
        "type=dir;modify=20240101000000; ..\r\n"
        "type=file;modify=20240101000000; a/b\r\n"
        "type=file;modify=20240101000000; back\\slash\r\n"
        "type=file;modify=20240101000000; bell\x07\r\n"
        "type=file;modify=20240101000000; fine.txt\r\n";
    const std::vector<FtpEntry> entries = ParseMlsdListing(mlsd);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "fine.txt");
    const QByteArray list = "-rw-r--r-- 1 o g 5 Jan 01 2020 ../up\r\n-rw-r--r-- 1 o g 5 Jan 01 2020 ok\r\n";
    // The LIST parser drops "../up" in the same way, leaving only "ok".
    ASSERT_EQ(ParseUnixListing(list, 0, QDateTime::currentDateTimeUtc()).size(), 1u);
}

TEST(FtpListing, UnixListingReadsTimesInTheServersZone) {
    const QDateTime now(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
    const QByteArray listing =
        "drwxr-xr-x   2 owner group     4096 Dec 24  2023 old folder\r\n"
        "-rw-r--r--   1 owner group      321 Mar 09 23:30 recent file.html\r\n"
        "-rw-r--r--   1 owner group      321 Apr 01 10:00 last year.html\r\n"
        "total 3\r\n";
    // An offset of 3600 means the server runs one hour ahead of UTC, so each listed time loses an
    // hour. Dec 24 2023 00:00 becomes Dec 23 23:00 UTC, and Mar 09 23:30 becomes 22:30. The "total
    // 3" line yields no entry.
    const std::vector<FtpEntry> entries = ParseUnixListing(listing, 3600, now);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_EQ(entries[0].name, "old folder");
    EXPECT_EQ(entries[0].modified, QDateTime(QDate(2023, 12, 23), QTime(23, 0), Qt::UTC));
    EXPECT_EQ(entries[1].size, 321);
    EXPECT_EQ(entries[1].modified, QDateTime(QDate(2024, 3, 9), QTime(22, 30), Qt::UTC));
    // A month later than now without a year lies in the year before.
    EXPECT_EQ(entries[2].modified, QDateTime(QDate(2023, 4, 1), QTime(9, 0), Qt::UTC));
}

TEST(InternetStatus, TextsNameTheThreadAndTheHost) {
    const struct {
        InternetStatus status;
        const char* text;
    } cases[] = {
        {InternetStatus::ResolvingName, "[7] resolving name for ftp.example.org"},
        {InternetStatus::NameResolved, "[7] resolved name for ftp.example.org!"},
        {InternetStatus::ConnectedToServer, "[7] Connected to server!"},
        {InternetStatus::ConnectionClosed, "[7] Connection close!"},
        {InternetStatus::HandleClosing, "[7] Closing Connection..."},
        {InternetStatus::StateChange, "[7] Busy"},
    };
    // Each text is "[thread] " followed by the status wording, with the host filled in where the
    // status names one.
    for (const auto& c : cases) EXPECT_EQ(InternetStatusText(7, c.status, "ftp.example.org"), c.text);
    // A code outside the enum is shown as its number.
    EXPECT_EQ(UnknownInternetStatusText(7, 99), "[7] Unknown status: 99");
}

}  // namespace
