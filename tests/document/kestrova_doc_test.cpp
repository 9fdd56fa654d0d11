/*
 * Exercises the page document inside a running application: the modified marker in the title, the
 * refresh timer, caret memory, preview text, link correction on Save As, file mode and group on
 * save, failed writes, open errors, page events and read-only prompts. Typing goes straight to the
 * editor widget, while ReplaceActivePageText stands for text set by the program, and the two are
 * shown to act differently on the timer. Prompts are answered in advance through prompts_ and read
 * back afterwards, so every message a save or an open raises is checked by its text. The timer and
 * its refreshDue signal are reached through the main frame.
 */
#include "document/kestrova_doc.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/page_fixture.h"
#include "document/page_events.h"
#include "support/small_tmpfs.h"
#include "ui/main_frame.h"

namespace {

class PageDocument : public PageFixture {
protected:
    // The cast relies on the main window being a CMainFrame.
    QTimer& refreshTimer() {
        return *static_cast<CMainFrame*>(app().mainWindow())->refreshTimer();
    }
    // SCI_ADDTEXT inserts at the caret, which after opening is at 0: that is why the read-only
    // test ends with "ab<p>x</p>".
    static void type(CKestrovaDoc* doc, const QByteArray& text) {
        ViewOf(doc)->SendScintilla(QsciScintillaBase::SCI_ADDTEXT,
                                      static_cast<unsigned long>(text.size()), text.constData());
    }
    // mkpath also creates the missing parent folders; the absolute path is returned.
    QString makeFolder(const QString& relative) {
        QDir().mkpath(home_.file(relative));
        return home_.file(relative);
    }
};

TEST_F(PageDocument, MarkerFollowsTheModifiedState) {
    CKestrovaDoc* doc = openPage("<p>x</p>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "p.html");
    type(doc, "a");
    type(doc, "b");
    EXPECT_EQ(doc->GetTitle(), "p.html *");
    // Two undos return the page to its save point, so the marker goes away.
    ViewOf(doc)->undo();
    ViewOf(doc)->undo();
    EXPECT_EQ(doc->GetTitle(), "p.html");
    type(doc, "c");
    // Saving clears the marker even though "c" was typed.
    ASSERT_TRUE(doc->DoSave(doc->GetPathName(), true));
    EXPECT_EQ(doc->GetTitle(), "p.html");
}

TEST_F(PageDocument, EditsStartTheRefreshTimerButProgramTextDoesNot) {
    CKestrovaDoc* doc = openPage("<p>x</p>");
    ASSERT_NE(doc, nullptr);
    // Stopped first, so isActive afterwards shows only what the next edit did.
    refreshTimer().stop();
    doc->PreviewCurrent = true;
    doc->DesignInSync = true;
    // Program text turns "\r\n" into "\n" in the editor and marks the page modified, but leaves
    // the timer and PreviewCurrent as they were.
    app().ReplaceActivePageText("<p>\r\nnew</p>", true);
    EXPECT_FALSE(refreshTimer().isActive());
    EXPECT_TRUE(doc->PreviewCurrent);
    EXPECT_EQ(doc->GetEditorText(), "<p>\nnew</p>");
    EXPECT_EQ(doc->GetTitle(), "p.html *");

    // One typed character starts the 2000 ms timer and clears both sync flags.
    type(doc, "y");
    EXPECT_TRUE(refreshTimer().isActive());
    EXPECT_EQ(refreshTimer().interval(), 2000);
    EXPECT_FALSE(doc->PreviewCurrent);
    EXPECT_FALSE(doc->DesignInSync);
}

TEST_F(PageDocument, TimerFiresOnceAfterTheLastEdit) {
    // Set before the page opens, so this page's timer uses 20 ms.
    CKestrovaDoc::SetRefreshInterval(20);
    CKestrovaDoc* doc = openPage("<p>x</p>");
    ASSERT_NE(doc, nullptr);
    // On a desktop the window's activation moves the caret display later,
    // which rightly restarts the timer: let it arrive first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app().mainWindow()));
    int fired = 0;
    QObject::connect(static_cast<CMainFrame*>(app().mainWindow()), &CMainFrame::refreshDue,
                     [&fired] { ++fired; });
    type(doc, "a");
    // Called directly so the timer is restarted from this edit.
    doc->OnEditorUpdate();
    QElapsedTimer clock;
    clock.start();
    // Up to 5000 ms, far beyond the 20 ms interval, so only a timer that never fires fails here.
    while (fired == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(refreshTimer().isActive());
    // Five more intervals: the timer stopped itself, nothing fires again.
    clock.restart();
    while (clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(fired, 1);
}

TEST_F(PageDocument, CaretIsRestored) {
    CKestrovaDoc* doc = openPage("<p>hello</p>");
    ASSERT_NE(doc, nullptr);
    // Called with nothing saved, it must leave the caret where it is and must not fail.
    doc->RestoreCaretPosition();  // nothing remembered yet
    ViewOf(doc)->GotoPosition(5);
    doc->SaveCaretPosition();
    ViewOf(doc)->GotoPosition(0);
    // The caret goes back to the saved 5, not the current 0.
    doc->RestoreCaretPosition();
    EXPECT_EQ(ViewOf(doc)->CurrentPosition(), 5);
}

TEST_F(PageDocument, PreviewTextCarriesTheBaseElement) {
    CKestrovaDoc* doc = openPage("<html><head></head></html>");
    ASSERT_NE(doc, nullptr);
    QByteArray preview;
    doc->GetPreviewText(preview);
    // Encoded file URL of the page's folder, the expected href.
    const QByteArray folder = QUrl::fromLocalFile(home_.path()).toEncoded();
    // The base element goes right after "<head>", followed by CRLF; FileText holds the same text,
    // while the editor text stays without it.
    EXPECT_EQ(preview, "<html><head><base href=\"" + folder + "\">\r\n</head></html>");
    EXPECT_EQ(doc->FileText, preview);
    EXPECT_EQ(doc->GetEditorText(), "<html><head></head></html>");
}

// Page at s/a/p.html with "img/x.gif" and "../index.html". Saved to s/p.html, Yes rewrites them to
// "a/img/x.gif" and "index.html", and No keeps them. s/a/q.html is the same folder, so no question
// is asked. s/a/b gives "../img/x.gif" and "../../index.html". Every saved file gets CRLF line
// ends.
TEST_F(PageDocument, SavingIntoAnotherFolderOffersToCorrectLinks) {
    struct Case {
        const char* name;
        int answer;
        const char* savedAs;
        bool asks;
        QByteArray saved;
    } cases[] = {
        {"yes", Prompts::Yes, "s/p.html", true, "<img src=\"a/img/x.gif\">\r\n<a href=\"index.html\">"},
        {"no", Prompts::No, "s/p.html", true, "<img src=\"img/x.gif\">\r\n<a href=\"../index.html\">"},
        {"same folder", Prompts::Yes, "s/a/q.html", false,
         "<img src=\"img/x.gif\">\r\n<a href=\"../index.html\">"},
        {"moved deeper", Prompts::Yes, "s/a/b/p.html", true,
         "<img src=\"../img/x.gif\">\r\n<a href=\"../../index.html\">"},
    };
    // Also creates s and s/a, the folders every case saves into.
    makeFolder("s/a/b");
    for (const Case& c : cases) {
        prompts_.clear();
        CKestrovaDoc* doc = openPage("<img src=\"img/x.gif\">\n<a href=\"../index.html\">", "s/a/p.html");
        ASSERT_NE(doc, nullptr);
        prompts_.answerMessages({c.answer});
        ASSERT_TRUE(doc->DoSave(home_.file(c.savedAs), true)) << c.name;
        EXPECT_EQ(readFile(home_.file(c.savedAs)), c.saved) << c.name;
        ASSERT_EQ(prompts_.records().size(), c.asks ? 1u : 0u) << c.name;
        if (c.asks) {
            EXPECT_EQ(prompts_.records()[0].text, "Do you want to correct links?");
            EXPECT_EQ(prompts_.records()[0].caption, "Kestrova");
            EXPECT_EQ(prompts_.records()[0].buttons, Prompts::Buttons::YesNo);
        }
        // Marks the text saved so that closing does not ask to save it.
        ViewOf(doc)->SetSavePoint();
        // Closes the page so the next case opens a fresh one.
        pages().ActivePageWindow()->close();
    }
}

// A Save As that fails after "correct links?" leaves the editor's links as they
// were, so the next Save writes the page unchanged where it was.
TEST_F(PageDocument, FailedSaveAsKeepsTheEditorsLinks) {
    const QByteArray page = "<img src=\"img/x.gif\">";
    CKestrovaDoc* doc = openPage(page, "p.html");
    ASSERT_NE(doc, nullptr);
    // Cleared so the save has to ask the question rather than rewrite on its own.
    doc->ProvisionalPath.clear();
    prompts_.answerMessages({Prompts::Yes});
    // The folder does not exist, so the write fails after Yes was answered.
    EXPECT_FALSE(doc->DoSave(home_.file("missing/folder/p.html"), true));
    EXPECT_EQ(prompts_.records().size(), 2u);  // the question, then the failure
    // Still the original link, although Yes asked for it to be rewritten.
    EXPECT_EQ(doc->GetEditorText(), page);
    ASSERT_TRUE(doc->DoSave(doc->GetPathName(), true));
    EXPECT_EQ(readFile(doc->GetPathName()), page);
}

// A plug-in wrote links for the path it was told an untitled page would have.
TEST_F(PageDocument, ProvisionalPathRewritesWithoutAsking) {
    makeFolder("s/a");
    CKestrovaDoc* doc = pages().NewDocument();
    ASSERT_NE(doc, nullptr);
    // Untitled page: no folder of its own to correct links from.
    app().ReplaceActivePageText("<img src=\"img/x.gif\">", false);
    // Links are taken as written relative to s/p.html; saving into s/a turns "img/x.gif" into
    // "../img/x.gif" with no question, and the path is cleared afterwards.
    doc->ProvisionalPath = home_.file("s/p.html");
    ASSERT_TRUE(doc->DoSave(home_.file("s/a/p.html"), true));
    EXPECT_TRUE(prompts_.records().empty());
    EXPECT_EQ(readFile(home_.file("s/a/p.html")), "<img src=\"../img/x.gif\">");
    EXPECT_EQ(doc->GetEditorText(), "<img src=\"../img/x.gif\">");
    EXPECT_TRUE(doc->ProvisionalPath.isEmpty());
}

TEST_F(PageDocument, SaveKeepsTheFilesPermissionsAndGroup) {
    CKestrovaDoc* doc = openPage("<p>x</p>");
    ASSERT_NE(doc, nullptr);
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    // Owner read and write, group read, nothing for others.
    QFile::setPermissions(doc->GetPathName(), mode);
    // A group other than the user's own; only root may give a file any group.
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    // uid_t(-1) leaves the owner unchanged and sets only the group.
    ASSERT_EQ(::chown(QFile::encodeName(doc->GetPathName()).constData(), uid_t(-1), group), 0);
    type(doc, "y");
    ASSERT_TRUE(doc->DoSave(doc->GetPathName(), true));
    const QFileDevice::Permissions all(0x7077);  // owner, group, others
    // Compared under a mask so that only the owner, group and others bits take part.
    EXPECT_EQ(QFile::permissions(doc->GetPathName()) & all, mode);
    struct stat saved {};
    ASSERT_EQ(::stat(QFile::encodeName(doc->GetPathName()).constData(), &saved), 0);
    // The saved file keeps the group set above.
    EXPECT_EQ(saved.st_gid, group);
}

// A write that fails half-way (here: beyond the file size limit, as on a full
// disk) leaves the old file whole and the page under its former name.
TEST_F(PageDocument, FailedSaveLeavesTheOldFileWhole) {
    const QByteArray original = "<p>original</p>";
    CKestrovaDoc* doc = openPage(original);
    ASSERT_NE(doc, nullptr);
    const QString oldPath = doc->GetPathName();
    // 256 KiB, well above the 4096-byte limit set below.
    app().ReplaceActivePageText(QByteArray(256 * 1024, 'x'), false);

    // With SIGXFSZ ignored, going past the size limit makes the write fail with an error instead
    // of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    const bool overwritten = doc->DoSave(oldPath, true);
    const bool savedAs = doc->DoSave(home_.file("other.html"), true);
    // The limit is restored before any check, so it does not outlast the saves.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(overwritten);
    EXPECT_FALSE(savedAs);
    EXPECT_EQ(readFile(oldPath), original);
    EXPECT_FALSE(QFile::exists(home_.file("other.html")));
    // Only p.html remains: no partial or temporary file is left behind.
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::Files), QStringList{"p.html"});
    EXPECT_EQ(doc->GetPathName(), oldPath);
    EXPECT_TRUE(doc->IsModified());
    // One message for each of the two failed saves.
    ASSERT_EQ(prompts_.messages().size(), 2);
    EXPECT_TRUE(prompts_.messages()[0].startsWith("Failed to save document."));
}

// On a really full disk the write buffer's last flush is what fails, and small
// pages never see another write: the save must fail all the same.
TEST_F(PageDocument, SaveOnAFullDiskFailsWithTheRealCause) {
    const struct {
        const char* name;
        qsizetype pageSize;
        qint64 freeBytes;
    } cases[] = {
        {"small page, nothing free", 2900, 0},
        {"page larger than the space left", 12000, 8192},
    };
    for (const auto& c : cases) {
        SmallTmpfs disk(64);
        // Skipped when the small file system cannot be made here.
        if (!disk.usable()) GTEST_SKIP() << disk.reason().toStdString();
        const QString path = disk.file(QStringLiteral("page.html"));
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::WriteOnly) && original.write("<p>original</p>") > 0);
        original.close();
        CKestrovaDoc* doc = pages().OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        app().ReplaceActivePageText(QByteArray(c.pageSize, 'x'), false);
        // Fills the disk until exactly freeBytes remain before the save.
        ASSERT_TRUE(disk.fillLeaving(c.freeBytes)) << c.name;
        prompts_.clear();

        EXPECT_FALSE(doc->DoSave(path, true)) << c.name;
        EXPECT_EQ(readFile(path), "<p>original</p>") << c.name;
        EXPECT_TRUE(doc->IsModified()) << c.name;
        // Exactly one message, carrying the system's own error text.
        ASSERT_EQ(prompts_.messages().size(), 1) << c.name;
        EXPECT_TRUE(prompts_.messages()[0].contains("No space left on device")) << c.name;
        // Hidden entries are listed too, so a leftover dot-file would show.
        EXPECT_EQ(QDir(disk.file({})).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"filler", "page.html"}))
            << c.name;
    }
}

TEST_F(PageDocument, UnreadableFileIsReportedUnlessRestoring) {
    EXPECT_EQ(pages().OpenDocumentFile(home_.file("missing.html")), nullptr);
    ASSERT_EQ(prompts_.messages().size(), 1);
    EXPECT_TRUE(prompts_.messages()[0].startsWith("Failed to open document."));
    // While restoring, a file that cannot be opened is skipped without a message.
    pages().Restoring = true;
    EXPECT_EQ(pages().OpenDocumentFile(home_.file("missing.html")), nullptr);
    pages().Restoring = false;
    EXPECT_EQ(prompts_.messages().size(), 1);
    // No window is created for either failed open.
    EXPECT_TRUE(pages().PageWindows().isEmpty());
}

TEST_F(PageDocument, PageEventsReachTheHub) {
    QStringList calls;
    PageEvents& events = app().pageEvents();
    QObject::connect(&events, &PageEvents::pageChanging,
                     [&](int state) { calls << QStringLiteral("changing %1").arg(state); });
    QObject::connect(&events, &PageEvents::saveAsStarting, [&] { calls << "save as"; });
    QObject::connect(&events, &PageEvents::saveAsFinished, [&] { calls << "saved as"; });
    // The expected list fixes both the order and the states across a new page, an edit, a declined
    // save, a cancelled Save As and an open.
    CKestrovaDoc* doc = pages().NewDocument();
    ASSERT_NE(doc, nullptr);
    type(doc, "x");
    prompts_.answerMessages({Prompts::No});
    EXPECT_TRUE(doc->SaveModified());
    doc->DoSave(QString(), true);  // Save As, cancelled
    pages().OpenDocumentFile(writeFile("q.html", "q"));
    // Disconnected before `calls` goes out of scope, since the lambdas hold it by reference.
    events.disconnect();
    EXPECT_EQ(calls, (QStringList{"changing 0", "changing 1", "save as", "saved as", "changing 0"}));
}

TEST_F(PageDocument, ReadOnlyFileAsksBeforeTheFirstChange) {
    CKestrovaDoc* doc = openPage("<p>x</p>");
    ASSERT_NE(doc, nullptr);
    ViewOf(doc)->SetEditorReadOnly(true);
    // No refuses the first change; Yes allows the second.
    prompts_.answerMessages({Prompts::No, Prompts::Yes});
    // Refused: the text stays unchanged.
    type(doc, "a");
    EXPECT_EQ(doc->GetEditorText(), "<p>x</p>");
    QCoreApplication::processEvents();  // the next keystroke asks again
    type(doc, "a");  // allowed: the change goes through
    // Once allowed, "b" does not ask again, which is why exactly two messages are expected.
    type(doc, "b");
    EXPECT_EQ(doc->GetEditorText(), "ab<p>x</p>");
    EXPECT_EQ(prompts_.messages(),
              QStringList(2, "Do you want to allow modification of this read only document?"));
}

}  // namespace
