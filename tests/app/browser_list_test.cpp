/*
 * Checks the stored byte form of a browser list, the arguments a browser is started with, the
 * choice of the toolbar button's browser, Exec parsing of desktop entries, and browser discovery.
 * As the expected bytes spell it out, the stored form is a count, the primary index and the
 * secondary index, then for each browser its name and its application, each written as a 32-bit
 * size that counts a trailing zero, followed by the UTF-8 bytes and that zero. Malformed bytes
 * must be rejected and leave the list empty. Indexes that are out of range, or that both roles
 * share, are dropped to -1 instead of causing a rejection. The discovery tests write desktop
 * entries and a mimeapps.list into a temporary home, then compare what FindDesktopBrowsers and
 * DiscoverBrowsers report.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/browser_list.h"
#include "core/desktop_browsers.h"
#include "support/temp_home.h"

namespace {

// The four bytes of the value as they lie in memory, used to spell out the expected stored form by
// hand.
QByteArray le(int32_t value) {
    return QByteArray(reinterpret_cast<const char*>(&value), 4);  // the build machines are little-endian
}

// A stored text, built as its size including the trailing zero, then the bytes, then the zero.
// "Brûleur" is seven characters but eight UTF-8 bytes, so its size field is 9.
QByteArray text(const QByteArray& utf8) { return le(int32_t(utf8.size() + 1)) + utf8 + '\0'; }

// Two browsers, with the second as primary and the first as secondary. One name and one path leave
// ASCII, so the UTF-8 round trip is exercised.
BrowserList twoBrowsers() {
    BrowserList list;
    list.names = {"Firefox", "Brûleur"};
    list.applications = {"/usr/bin/firefox", "/opt/b/brûleur"};
    list.primary = 1;
    list.secondary = 0;
    return list;
}

TEST(BrowserListBytes, AListIsStoredByteForByteAndReadBack) {
    // The header is count 2, primary 1 and secondary 0, matching twoBrowsers(). The records follow
    // in list order, with each name before its application.
    const QByteArray expected = le(2) + le(1) + le(0) + text("Firefox") + text("/usr/bin/firefox") +
                                text("Brûleur") + text("/opt/b/brûleur");
    EXPECT_EQ(BrowserListBytes(twoBrowsers()), expected);
    BrowserList read;
    ASSERT_TRUE(ReadBrowserList(expected, read));
    EXPECT_EQ(read, twoBrowsers());
}

TEST(BrowserListBytes, AnEmptyListIsNoBytesAndNoBytesIsAnEmptyList) {
    EXPECT_TRUE(BrowserListBytes(BrowserList()).isEmpty());
    // Reading starts from a full list, so the check shows that empty input resets it and does not
    // leave it untouched.
    BrowserList read = twoBrowsers();
    EXPECT_TRUE(ReadBrowserList({}, read));
    EXPECT_EQ(read, BrowserList());
}

TEST(BrowserListBytes, MalformedValuesAreRejectedAndLeaveTheListEmpty) {
    const QByteArray good = BrowserListBytes(twoBrowsers());
    // One browser, primary 0, secondary -1. The cases below follow this header with a malformed
    // name field, and most of them also add a valid application.
    const QByteArray header = le(1) + le(0) + le(-1);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut inside the header", good.left(7)},
        {"cut inside a record", good.left(good.size() - 3)},
        {"count beyond the records", le(3) + good.mid(4)},
        {"absurd count", le(0x7fffffff) + good.mid(4)},
        {"negative count", le(-1) + le(-1) + le(-1)},
        {"size running past the end", header + le(1000) + "ab"},
        {"negative size", header + le(-5) + text("/bin/b")},
        {"zero size", header + le(0) + text("/bin/b")},
        {"text without its zero", header + le(2) + "ab" + text("/bin/b")},
        {"zero inside a text", header + le(3) + QByteArray("a\0\0", 3) + text("/bin/b")},
        {"invalid UTF-8", header + text("\xff\xfe") + text("/bin/b")},
        {"bytes left over", good + "x"},
    };
    for (const auto& c : cases) {
        // Each read starts from a full list, so an empty result shows that a rejected read clears
        // what was there.
        BrowserList read = twoBrowsers();
        EXPECT_FALSE(ReadBrowserList(c.bytes, read)) << c.what;
        EXPECT_EQ(read, BrowserList()) << c.what;
    }
}

TEST(BrowserListBytes, IndexesOutsideTheListOrSharedByBothRolesAreDropped) {
    const QByteArray records = text("A") + text("/a") + text("B") + text("/b");
    // A worked example with two records: {2,1} drops primary 2, which is past the end, and keeps
    // secondary 1. {-7,5} drops both indexes. {1,1} keeps the primary and drops the shared
    // secondary. {-1,0} keeps -1 and 0 as they are.
    const struct {
        int32_t primary, secondary;
        int expectedPrimary, expectedSecondary;
    } cases[] = {{2, 1, -1, 1}, {-7, 5, -1, -1}, {1, 1, 1, -1}, {-1, 0, -1, 0}};
    for (const auto& c : cases) {
        BrowserList read;
        ASSERT_TRUE(ReadBrowserList(le(2) + le(c.primary) + le(c.secondary) + records, read));
        EXPECT_EQ(read.primary, c.expectedPrimary) << c.primary << "," << c.secondary;
        EXPECT_EQ(read.secondary, c.expectedSecondary) << c.primary << "," << c.secondary;
    }
}

TEST(BrowserAddresses, FilesBecomeEncodedUrlsAndWebAddressesStay) {
    const struct {
        QString location;
        bool web;
        QString application;
        QStringList arguments;
    } cases[] = {
        {"/home/me/My Site/it's #1 100%?.html", false, "/usr/bin/chromium",
         {"file:///home/me/My%20Site/it's%20%231%20100%25%3F.html"}},
        {"/srv/a.html", false, "/usr/lib/firefox-esr/firefox-esr", {"-url", "file:///srv/a.html"}},
        {"http://localhost/site/a.html", true, "/usr/bin/firefox", {"-url", "localhost/site/a.html"}},
        {"http://localhost/site/a.html", true, "/usr/bin/chromium", {"http://localhost/site/a.html"}},
        {"http://shop.example/www/a.html", true, "/usr/bin/firefox", {"-url", "http://shop.example/www/a.html"}},
        {"/" + QString(300, 'x') + ".html", false, "/usr/bin/b", {"file:///" + QString(300, 'x') + ".html"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserArguments(c.application, c.location, c.web, nullptr), c.arguments) << qPrintable(c.location);
}

// Matching is a case-sensitive search in the application path, and the first hit wins. "firefox"
// already hits index 0 before firefox-esr at 2, and "Firefox" hits nothing, which gives -1.
TEST(BrowserButton, TheButtonsBrowserIsTheFirstWhoseApplicationHoldsTheText) {
    BrowserList list = twoBrowsers();
    list.applications << "/usr/bin/firefox-esr";
    EXPECT_EQ(ButtonBrowserIndex(list, "firefox-esr"), 2);
    EXPECT_EQ(ButtonBrowserIndex(list, "firefox"), 0);
    EXPECT_EQ(ButtonBrowserIndex(list, "Firefox"), -1);
    EXPECT_EQ(BrowserFileName("/opt/b/brûleur"), "brûleur");
}

// The program itself is not among the expanded arguments. %u and %U become the URL, %f becomes the
// decoded local path, %c becomes the name, %i becomes "--icon" plus the icon, %k becomes the entry
// path, %% becomes '%', and %d disappears. When the file has no field code, the URL is appended at
// the end. Quotes group words, and \" keeps a quote inside them.
TEST(DesktopEntries, ExecIsSplitAndItsFieldCodesExpanded) {
    DesktopBrowser browser;
    browser.name = "Web";
    browser.icon = "web-browser";
    browser.entryPath = "/apps/web.desktop";
    const QString url = "file:///tmp/a%20b.html";
    const struct {
        QString exec;
        QStringList arguments;
    } cases[] = {
        {"web %u", {url}},
        {"web %U --new", {url, "--new"}},
        {"web %f", {"/tmp/a b.html"}},
        {"web --name=%c %i %k 100%% %d", {"--name=Web", "--icon", "web-browser", "/apps/web.desktop", "100%", url}},
        {"web --private", {"--private", url}},
        {R"("/opt/my web/web" "a \"quoted\" arg" %u)", {"a \"quoted\" arg", url}},
    };
    for (const auto& c : cases) {
        browser.exec = SplitExec(c.exec);
        EXPECT_EQ(ExpandExec(browser, url), c.arguments) << qPrintable(c.exec);
    }
    // The quoted program path stays one word, space included.
    EXPECT_EQ(SplitExec(R"("/opt/my web/web" %u)").first(), "/opt/my web/web");
}

// Browsers found in the desktop entries of a temporary home and data folder.
class Discovery : public ::testing::Test {
protected:
    void write(const QString& relative, const QByteArray& bytes) {
        const QString path = home.file(relative);
        // Entries go into nested applications folders, so the parent folders are made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A desktop entry for the program /bin/<program> (which exists: sh, true, ...).
    void entry(const QString& relative, const QByteArray& name, const QByteArray& program,
               const QByteArray& types, const QByteArray& extra = {}) {
        // Each entry also has a German Name and an action section with its own Name. The expected
        // names below show that only the main group's plain Name is taken.
        write(relative, "[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=Anders\nIcon=" + program +
                            "\nExec=/bin/" + program + " %u\nMimeType=" + types + "\n" + extra +
                            "[Desktop Action new]\nName=Other\n");
    }

    TempHome home;
    // The system data and config folders point into the temporary home, so only entries that the
    // test writes can be found.
    ScopedVariable dataDirs{"XDG_DATA_DIRS", home.file("system")};
    ScopedVariable configDirs{"XDG_CONFIG_DIRS", home.file("etc")};
};

TEST_F(Discovery, TheDefaultBrowserComesFirstAndIsPrimary) {
    entry("system/applications/alpha.desktop", "Alpha", "sh", "x-scheme-handler/https;");
    entry("system/applications/beta.desktop", "Beta", "true", "x-scheme-handler/http;x-scheme-handler/https;");
    entry("system/applications/editor.desktop", "Editor", "cat", "text/plain;");
    // A web page editor opens text/html but is no browser.
    entry("system/applications/pageeditor.desktop", "Page editor", "cat", "text/html;application/xhtml+xml;");
    entry("system/applications/hidden.desktop", "Hidden", "ls", "x-scheme-handler/http;", "Hidden=true\n");
    entry("system/applications/gone.desktop", "Gone", "no-such-browser", "x-scheme-handler/http;");
    entry("system/applications/vendor/gamma.desktop", "Gamma", "false", "text/html;", "Categories=Network;WebBrowser;\n");
    // The user's own entry hides the system's one with the same ID.
    entry("system/applications/delta.desktop", "Delta system", "echo", "x-scheme-handler/http;");
    entry("data/applications/delta.desktop", "Delta", "echo", "x-scheme-handler/http;");
    // mimeapps.list names a non-browser and a missing entry among its defaults. Both are passed
    // over, and the subfolder entry is named by its ID, vendor-gamma.desktop.
    write("config/mimeapps.list", "[Default Applications]\ntext/html=pageeditor.desktop;alpha.desktop\n"
                                   "x-scheme-handler/http=missing.desktop;vendor-gamma.desktop;\n");

    const QList<DesktopBrowser> found = FindDesktopBrowsers();
    QStringList ids;
    for (const DesktopBrowser& browser : found) ids << browser.id;
    // The defaults lead the list, followed by Beta and then the user's Delta. Editor, Page editor,
    // Hidden and Gone, whose program does not exist, are all left out. Gamma counts as a browser
    // through its WebBrowser category even though it handles only text/html.
    EXPECT_EQ(ids, QStringList({"vendor-gamma.desktop", "alpha.desktop", "beta.desktop", "delta.desktop"}));

    QString button;
    const BrowserList list = DiscoverBrowsers(found, button);
    EXPECT_EQ(list.names, QStringList({"Gamma", "Alpha", "Beta", "Delta"}));
    EXPECT_EQ(list.applications, QStringList({"/bin/false", "/bin/sh", "/bin/true", "/bin/echo"}));
    EXPECT_EQ(list.primary, 0);
    EXPECT_EQ(list.secondary, 1);
    // The button holds the file name of the primary browser's application: "/bin/false" gives
    // "false".
    EXPECT_EQ(button, "false");
    // Looks an entry up by its application path, which here is shared by no other entry.
    ASSERT_NE(FindDesktopBrowser(found, "/bin/sh"), nullptr);
    EXPECT_EQ(FindDesktopBrowser(found, "/bin/sh")->icon, "sh");
}

// With no mimeapps.list the button takes the last browser found. That is "sh" while Alpha is
// alone, and "true" once Beta is added. A single browser leaves the secondary at -1.
TEST_F(Discovery, WithoutADefaultTheLastBrowserIsOnTheButtonAndOneBrowserHasNoSecondary) {
    entry("system/applications/alpha.desktop", "Alpha", "sh", "x-scheme-handler/http;");
    QString button;
    BrowserList list = DiscoverBrowsers(FindDesktopBrowsers(), button);
    EXPECT_EQ(list.primary, 0);
    EXPECT_EQ(list.secondary, -1);
    EXPECT_EQ(button, "sh");

    entry("system/applications/beta.desktop", "Beta", "true", "x-scheme-handler/http;");
    list = DiscoverBrowsers(FindDesktopBrowsers(), button);
    EXPECT_EQ(list.names, QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(button, "true");
}

TEST_F(Discovery, NoBrowserEntriesGiveAnEmptyList) {
    entry("system/applications/editor.desktop", "Editor", "cat", "text/plain;");
    // The marker shows that an empty discovery leaves the button text as it was.
    QString button = "unchanged";
    EXPECT_EQ(DiscoverBrowsers(FindDesktopBrowsers(), button), BrowserList());
    EXPECT_EQ(button, "unchanged");
}

}  // namespace
