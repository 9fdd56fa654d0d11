/*
 * Tests how a studio keeps modified pages for recovery after a crash. Records are written by the
 * studio's own PageRecovery, or by one built on another root, into session-* folders as page-*.rec
 * files. The helpers find those files, parse each with RecoveryStore::parse and poll the event
 * loop until the expected number is kept. The fixture shortens the save interval before the studio
 * starts and restores it after the studio is gone. The tests cover timed writes, idle pages, large
 * pages kept only by saving, and restoring a crashed studio's records at start.
 */
#include "views/page_recovery.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>

#include "core/recovery_store.h"
#include "document/page_fixture.h"
#include "platform/environment.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"

namespace {

// The default root, used both by the studio's own recovery and by the RecoveryStore that stands in
// for a crashed studio below.
QString recoveryRoot() {
    return Environment::dataFolder() + "Recovery/";
}

// The record files the studios with recovery folders under `root` keep now.
QStringList recordFiles(const QString& root = recoveryRoot()) {
    QStringList files;
    const QDir rootFolder(root);
    // Only folders named session-* and files named page-*.rec count, so any other file under the
    // root is ignored and a root that does not exist yields an empty list.
    for (const QString& session : rootFolder.entryList({"session-*"}, QDir::Dirs)) {
        const QDir folder(rootFolder.filePath(session));
        for (const QString& name : folder.entryList({"page-*.rec"}, QDir::Files))
            files << folder.filePath(name);
    }
    return files;
}

// A record that cannot be opened or parsed is dropped without a report, so a damaged file lowers
// the count instead of failing the test here.
QList<RecoveryRecord> keptRecords(const QString& root = recoveryRoot()) {
    QList<RecoveryRecord> records;
    for (const QString& path : recordFiles(root)) {
        QFile file(path);
        RecoveryRecord record;
        QString error;
        if (file.open(QIODevice::ReadOnly) && RecoveryStore::parse(file.readAll(), record, error))
            records << record;
    }
    return records;
}

// Polls for up to ten seconds, running events ten milliseconds at a time so the recovery timer can
// fire; it returns whatever is kept at the deadline, so callers assert the size themselves.
QList<RecoveryRecord> waitForRecords(qsizetype count, const QString& root = recoveryRoot()) {
    QDeadlineTimer deadline(10000);
    while (keptRecords(root).size() != count && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return keptRecords(root);
}

// Runs the event loop for the whole span, which gives the timer chances to fire.
void idleFor(int milliseconds) {
    QDeadlineTimer idle(milliseconds);
    while (!idle.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    // A marker in place of an empty result makes a failed read differ from a file that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void type(CKestrovaDoc* page, const QByteArray& text) {
    // Appends at the end of the text whatever the caret, with the length given, so the page
    // becomes modified as if edited.
    ViewOf(page)->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                                static_cast<unsigned long>(text.size()), text.constData());
}

class PageRecoveryTest : public PageFixture {
  protected:
    void SetUp() override {
        // Set before the fixture builds the studio, so the studio starts with the 20 ms interval.
        PageRecovery::SetSaveInterval(20);
        PageFixture::SetUp();
    }
    void TearDown() override {
        PageFixture::TearDown();
        // Reset only after the studio is gone.
        PageRecovery::SetSaveInterval(0);
    }
};

}  // namespace

// Modified pages are written on the timer, a saved page's record goes at once,
// and a clean end leaves no records.
TEST_F(PageRecoveryTest, ModifiedPagesAreKeptUntilSavedOrTheStudioEnds) {
    CKestrovaDoc* page = openPage("<p>old</p>");
    type(page, "new");
    CKestrovaDoc* untitled = pages().NewDocument();
    type(untitled, "draft");

    QList<RecoveryRecord> kept = waitForRecords(2);
    ASSERT_EQ(kept.size(), 2);
    // Sorting by path, largest first, puts the opened page before the untitled one, whose path is
    // empty.
    std::sort(kept.begin(), kept.end(), [](auto& a, auto& b) { return a.path > b.path; });
    EXPECT_EQ(kept[0].path, page->GetPathName());
    EXPECT_EQ(kept[0].text, "<p>old</p>new");
    EXPECT_EQ(kept[1].path, QString());
    // The record keeps the title without the marker that a modified page's title ends with.
    EXPECT_EQ(kept[1].title, untitled->GetTitle().chopped(CKestrovaDoc::ModifiedMarker.size()));
    EXPECT_TRUE(kept[1].text.endsWith("draft"));

    ASSERT_TRUE(page->DoSave(page->GetPathName(), true));
    EXPECT_EQ(keptRecords().size(), 1) << "the saved page's record goes with the save";

    // Ending the studio cleanly must remove its session folder along with its records.
    app_.reset();
    EXPECT_EQ(QDir(recoveryRoot()).entryList({"session-*"}, QDir::Dirs), QStringList());
}

// The timer runs only while a change waits for its record: an idle modified
// page is neither copied nor written again, and each edit is written once.
// Removing the record behind the studio's back shows every later write.
TEST_F(PageRecoveryTest, OnlyAChangedPageIsWrittenAndIdlePagesWakeNothing) {
    CKestrovaDoc* page = openPage("<p>old</p>");
    // A separate root keeps this PageRecovery's records apart from the studio's own.
    const QString root = home_.file("Watched/");
    PageRecovery recovery(pages(), root);
    recovery.Start();
    EXPECT_FALSE(recovery.IsSavePending()) << "an unmodified page needs no record";

    // With the 20 ms interval this is 100 ms, time for five timer periods.
    const int fewPeriods = 5 * PageRecovery::SaveInterval();
    QByteArray typed;
    for (const char* edit : {"1", "2"}) {
        type(page, edit);
        typed += edit;
        EXPECT_TRUE(recovery.IsSavePending());
        const QList<RecoveryRecord> kept = waitForRecords(1, root);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].text, "<p>old</p>" + typed);
        EXPECT_FALSE(recovery.IsSavePending()) << "the timer stops once the change is kept";

        // With the files removed, any later write made while idle would show up as a file.
        for (const QString& file : recordFiles(root)) ASSERT_TRUE(QFile::remove(file));
        idleFor(fewPeriods);
        EXPECT_FALSE(recovery.IsSavePending());
        EXPECT_EQ(recordFiles(root), QStringList()) << "an idle page is not written again";
    }

    // Before a plug-in runs, the change is kept at once, not on the timer.
    type(page, "3");
    recovery.SaveNow();
    EXPECT_FALSE(recovery.IsSavePending());
    const QList<RecoveryRecord> kept = keptRecords(root);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].text, "<p>old</p>123");
}

// Above the large-page size the studio asks first; a large page opens without
// its design view and is kept by saving alone (no recovery copy of it is ever
// written), and it still saves byte for byte. A smaller page beside it is
// kept as usual, which shows the recovery timer ran meanwhile.
TEST_F(PageRecoveryTest, ALargePageIsAskedAboutAndKeptBySavingAlone) {
    // A limit of 1 with a page just over 1024 * 1024 bytes puts this page above it.
    settings().largePageSize.setValue(1);
    QByteArray bytes = "<html><head><meta charset=\"utf-8\"></head><body>\r\n";
    while (bytes.size() <= 1024 * 1024) bytes += "<p>Gr\xc3\xbc\xc3\x9f\x65, a line of a large page</p>\r\n";
    const QString path = writeFile("large.html", bytes);
    const QString question =
        path + "\nThis page is 2 MB, larger than 1 MB. It will open without the design view, and changes to "
               "it are kept for recovery after a crash only when you save them.\nDo you want to open it?";
    QAction* design = app().mainWindow()->action(Cmd::ViewDesign);

    prompts_.answerMessages({Prompts::No});
    bool declined = false;
    // Declining opens nothing: no document comes back and no page window is made.
    EXPECT_EQ(pages().OpenDocumentFile(path, &declined), nullptr);
    EXPECT_TRUE(declined);
    EXPECT_EQ(prompts_.messages(), QStringList{question});
    EXPECT_TRUE(pages().PageWindows().isEmpty());

    prompts_.clear();
    prompts_.answerMessages({Prompts::Yes});
    CKestrovaDoc* large = pages().OpenDocumentFile(path);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(prompts_.messages(), QStringList{question});
    EXPECT_FALSE(pages().ActivePageWindow()->IsDesignShown());
    EXPECT_FALSE(design->isEnabled());
    EXPECT_TRUE(large->FileText.isEmpty()) << "no preview copy of the page is made";
    type(large, "<p>typed</p>\n");
    // Its own root shows that SaveNow writes nothing for the large page.
    const QString beforePlugIns = home_.file("BeforePlugIns/");
    PageRecovery recovery(pages(), beforePlugIns);
    recovery.Start();
    recovery.SaveNow();
    EXPECT_EQ(recordFiles(beforePlugIns), QStringList()) << "nor before a plug-in runs";

    prompts_.clear();
    CKestrovaDoc* small = openPage("<p>small</p>");
    EXPECT_EQ(prompts_.messages(), QStringList());
    EXPECT_TRUE(pages().ActivePageWindow()->IsDesignShown());
    EXPECT_TRUE(design->isEnabled());
    type(small, "<p>typed</p>");
    // The default root gets a record of the small page only, so the studio's timer ran while the
    // large page was open.
    const QList<RecoveryRecord> kept = waitForRecords(1);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].path, small->GetPathName());

    EXPECT_TRUE(large->Save());
    // The typed line ending comes out as CRLF, matching the file's own line endings.
    EXPECT_EQ(contentsOf(path), bytes + "<p>typed</p>\r\n");
}

// Pages a crashed studio kept come back modified, with the encoding they had,
// while their files stay as they were; a damaged record is reported and skipped.
TEST(PageRecoveryStart, RestoresKeptPagesAndSkipsDamagedRecords) {
    TempHome home;
    const QString path = home.file("latin.html");
    const QByteArray onDisk = "<p>Caf\xE9</p>";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(onDisk) == onDisk.size());
    }
    QString crashedFolder;
    {
        RecoveryStore crashed(recoveryRoot());
        QString error;
        ASSERT_TRUE(crashed.open(error));
        // The first record names the file's encoding and holds its text as UTF-8, while the file
        // on disk keeps the single-byte form.
        ASSERT_TRUE(crashed.write(
            1, {path, "latin.html", 28591, 0, "<p>Caf\xC3\xA9 cr\xC3\xA8me</p>"}, error));
        ASSERT_TRUE(crashed.write(2, {"", "Page7", 0, 0, "<p>draft</p>"}, error));
        ASSERT_TRUE(crashed.write(3, {"", "Page8", 0, 0, "<p>lost</p>"}, error));
        crashedFolder = crashed.folder();
    }
    QFile damaged(crashedFolder + "page-3.rec");
    // Cutting off the last byte damages page-3.rec so that it no longer parses.
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite) && damaged.resize(damaged.size() - 1));
    damaged.close();

    RecordingPrompts prompts;
    // Ok acknowledges the report of the damaged record; Yes accepts the offer to restore the rest.
    prompts.answerMessages({Prompts::Ok, Prompts::Yes});
    CKestrovaApp app;
    ASSERT_TRUE(app.InitInstance());
    const QStringList messages = prompts.messages();
    ASSERT_EQ(messages.size(), 2) << messages.join("\n---\n").toStdString();
    EXPECT_TRUE(messages[0].contains("page-3.rec")) << messages[0].toStdString();
    // The offer lists the file's path and Page7, one per line, but not the skipped Page8.
    EXPECT_TRUE(messages[1].contains(path + "\nPage7\n")) << messages[1].toStdString();
    EXPECT_FALSE(messages[1].contains("Page8"));

    QList<CChildFrame*> windows = app.docTemplate()->PageWindows();
    ASSERT_EQ(windows.size(), 2);
    CKestrovaDoc* latin = windows[0]->document();
    EXPECT_EQ(latin->GetPathName(), path);
    EXPECT_TRUE(latin->IsModified());
    EXPECT_EQ(latin->GetEditorText(), "<p>Caf\xC3\xA9 cr\xC3\xA8me</p>");
    EXPECT_EQ(contentsOf(path), onDisk) << "the file waits for a save";
    EXPECT_EQ(windows[1]->document()->GetEditorText(), "<p>draft</p>");
    EXPECT_TRUE(windows[1]->document()->IsModified());

    EXPECT_FALSE(QFileInfo::exists(crashedFolder)) << "the old records are gone once offered";
    // The studio writes records for both restored pages at once, into its own session.
    EXPECT_EQ(keptRecords().size(), 2) << "the restored pages are kept by this studio at once";

    ASSERT_TRUE(latin->DoSave(path, true));
    // Saving turns the UTF-8 text back into the file's single-byte encoding.
    EXPECT_EQ(contentsOf(path), "<p>Caf\xE9 cr\xE8me</p>");
}
