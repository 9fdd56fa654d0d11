/*
 * Drives the studio through the main frame's commands and checks the page windows, titles,
 * recent-file list, prompts, editor commands, shortcuts and word wrap that result. run() triggers
 * a command's QAction by its id, so every step takes the same path a menu click or shortcut would.
 * The CommandLine tests build their own app so they can pass start-up arguments. The last of them
 * checks that a page opened before the window is shown stays the target of Save and Close.
 */
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <Qsci/qscicommandset.h>

#include "document/page_fixture.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"
#include "ui/zdk_ext_tab_mdi_window.h"
#include "views/child_frame.h"

namespace {

class PageWindows : public PageFixture {
protected:
    CMainFrame& frame() { return *static_cast<CMainFrame*>(app().mainWindow()); }
    // Goes through QAction::trigger, so whatever the frame has connected to the action runs, not a
    // direct call into the document.
    void run(int command) { frame().action(command)->trigger(); }
    CChildFrame* active() { return pages().ActivePageWindow(); }
    void type(const QByteArray& text) {
        // SCI_ADDTEXT takes a byte count and inserts at the caret, so multi-byte UTF-8 text is
        // passed with its byte length, not its character count.
        active()->view()->SendScintilla(QsciScintillaBase::SCI_ADDTEXT,
                                        static_cast<unsigned long>(text.size()), text.constData());
    }
    // Saves a picture of the main window when QUORVANE_SCREENSHOT names a file.
    void screenshot() {
        const QString file = qEnvironmentVariable("QUORVANE_SCREENSHOT");
        if (file.isEmpty()) return;
        // A fixed size makes pictures comparable between runs. processEvents lets layout and
        // painting finish before the window is grabbed.
        frame().resize(1000, 650);
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame().grab().save(file));
    }
};

TEST_F(PageWindows, CreateEditSaveCloseAndReopen) {
    EXPECT_FALSE(frame().showsPageMenu());
    // With no pages yet, the first recent-file item is disabled because the list is empty.
    EXPECT_FALSE(frame().action(Cmd::FileMruFirst)->isEnabled());

    run(Cmd::FileNew);
    ASSERT_NE(active(), nullptr);
    EXPECT_TRUE(frame().showsPageMenu());
    EXPECT_EQ(active()->windowTitle(), "Page1.html");
    EXPECT_EQ(app().GetActiveDocument(), active()->document());

    active()->view()->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 7UL);  // the empty line of the body
    type("<h1>Caf\xC3\xA9 \xE2\x82\xAC</h1>");
    // Any edit marks the page modified, which the title shows with a trailing " *".
    EXPECT_EQ(active()->windowTitle(), "Page1.html *");

    const QString path = home_.file("cafe.html");
    // The page is untitled, so Save asks for a path. The queued answer is what that prompt
    // returns.
    prompts_.answerPaths({path});
    run(Cmd::FileSave);
    EXPECT_EQ(active()->windowTitle(), path);
    // On disk the typed UTF-8 is written as a one-byte character and a numeric character
    // reference, with a CRLF line end.
    EXPECT_TRUE(readFile(path).contains("<h1>Caf\xE9 &#8364;</h1>\r\n"));
    // The first recent-file item carries an "&1 " mnemonic before the full path.
    EXPECT_EQ(frame().action(Cmd::FileMruFirst)->text(), "&1 " + path);

    run(Cmd::FileClose);
    EXPECT_EQ(active(), nullptr);
    EXPECT_TRUE(pages().PageWindows().isEmpty());
    EXPECT_FALSE(frame().showsPageMenu());
    EXPECT_EQ(app().GetActiveDocument(), nullptr);

    // Reopens the closed page through the recent-file item, which brings the page menu back.
    run(Cmd::FileMruFirst);
    ASSERT_NE(active(), nullptr);
    EXPECT_TRUE(frame().showsPageMenu());
    EXPECT_EQ(active()->windowTitle(), path);
    // The editor holds the reloaded text as UTF-8 with LF line ends, whatever form the file on
    // disk uses.
    EXPECT_TRUE(active()->document()->GetEditorText().contains("<h1>Caf\xC3\xA9 &#8364;</h1>\n"));
    screenshot();
    EXPECT_EQ(prompts_.messages(), QStringList());
}

TEST_F(PageWindows, ClosingTheStudioAsksAboutModifiedPages) {
    run(Cmd::FileNew);
    type("x");
    // Cancel stops SaveAllModified, which then returns false and leaves the page open. The prompt
    // names the page without its extension.
    prompts_.answerMessages({Prompts::Cancel});
    EXPECT_FALSE(app().SaveAllModified());
    EXPECT_EQ(prompts_.messages(), QStringList{"Save changes to Page1?"});
    EXPECT_EQ(pages().PageWindows().size(), 1);

    prompts_.answerMessages({Prompts::No});
    // Answering No discards the edit, so closing may proceed.
    EXPECT_TRUE(app().SaveAllModified());
}

TEST_F(PageWindows, OpeningAnOpenPageActivatesIt) {
    const QString a = writeFile("a.html", "a");
    const QString b = writeFile("b.html", "b");
    // Each FileOpen takes the next queued path. The third opens a.html again, which activates its
    // existing window instead of adding a third.
    prompts_.answerPaths({a, b, a});
    run(Cmd::FileOpen);
    run(Cmd::FileOpen);
    run(Cmd::FileOpen);
    EXPECT_EQ(pages().PageWindows().size(), 2);
    EXPECT_EQ(active()->document()->GetPathName(), a);
    const QStringList recent = pages().RecentFiles().entries();
    // Opening a.html a second time adds no duplicate entry. The list is expected to read b then a.
    EXPECT_EQ(recent, (QStringList{b, a}));
}

TEST_F(PageWindows, EmptyUnmodifiedPageIsReused) {
    CKestrovaDoc* empty = pages().OpenDocumentFile(writeFile("empty.html", ""));
    ASSERT_NE(empty, nullptr);
    // The page holding the empty, unmodified file is taken over by the next file, so the same
    // document object returns with the new title.
    CKestrovaDoc* next = pages().OpenDocumentFile(writeFile("next.html", "<p>"));
    EXPECT_EQ(next, empty);
    EXPECT_EQ(pages().PageWindows().size(), 1);
    EXPECT_EQ(empty->GetTitle(), "next.html");
}

TEST_F(PageWindows, RecentFileThatIsGoneIsDropped) {
    const QString gone = writeFile("gone.html", "x");
    ASSERT_NE(pages().OpenDocumentFile(gone), nullptr);
    run(Cmd::FileClose);
    QFile::remove(gone);
    // Choosing the entry of a deleted file drops it from the list, and the first item falls back
    // to its placeholder text.
    run(Cmd::FileMruFirst);
    EXPECT_TRUE(pages().RecentFiles().entries().isEmpty());
    EXPECT_EQ(frame().action(Cmd::FileMruFirst)->text(), "Recent File");
}

TEST_F(PageWindows, EditCommandsReachTheActiveEditor) {
    run(Cmd::FileNew);
    CKestrovaView* view = active()->view();
    view->SetEditorText("abc");
    // Selects "ab" (positions 0 to 2). Cut leaves "c", and paste puts "ab" back at the caret at 0.
    // Undo and redo then step over the paste only.
    view->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 2L);
    run(Cmd::EditCut);
    EXPECT_EQ(view->EditorText(), "c");
    run(Cmd::EditPaste);
    EXPECT_EQ(view->EditorText(), "abc");
    run(Cmd::EditUndo);
    EXPECT_EQ(view->EditorText(), "c");
    run(Cmd::EditRedo);
    EXPECT_EQ(view->EditorText(), "abc");
    // These alternative key bindings must be present besides the usual ones.
    EXPECT_TRUE(frame().action(Cmd::EditUndo)->shortcuts().contains(QKeySequence("Alt+Backspace")));
    EXPECT_TRUE(frame().action(Cmd::EditPaste)->shortcuts().contains(QKeySequence("Shift+Ins")));
}

// Keys the window gives to its commands are the window's even where the
// editor's key map binds them too (Ctrl+U there lower-cases the selection):
// the editor does not claim them before the shortcut, as it does its own.
TEST_F(PageWindows, TheWindowsKeysWinOverTheEditorsKeyMap) {
    run(Cmd::FileNew);
    CKestrovaView* view = active()->view();
    // A ShortcutOverride the view accepts means the editor takes the key itself, before any window
    // shortcut could fire.
    const auto claimed = [view](QKeyCombination key) {
        QKeyEvent override(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
        QCoreApplication::sendEvent(view, &override);
        return override.isAccepted();
    };
    QStringList shared;
    // For every key of every action that the editor's standard command set also binds, checks that
    // the editor does not take it.
    for (const QAction* command : frame().findChildren<QAction*>())
        for (const QKeySequence& key : command->shortcuts())
            if (view->standardCommands()->boundTo(key[0].toCombined())) {
                shared << key.toString();
                EXPECT_FALSE(claimed(key[0])) << key.toString().toStdString();
            }
    // Confirms that the overlap really contains these keys, so the loop above has actually checked
    // them.
    for (const char* key : {"Ctrl+U", "Ctrl+Ins", "Shift+Ins", "Shift+Del", "Alt+Backspace"})
        EXPECT_TRUE(shared.contains(QKeySequence(QString::fromLatin1(key)).toString())) << key;
    EXPECT_TRUE(claimed(Qt::ControlModifier | Qt::Key_L)) << "cutting the line stays the editor's";
    EXPECT_TRUE(claimed(Qt::ShiftModifier | Qt::Key_U)) << "typing too";
}

TEST_F(PageWindows, WordWrapReachesEveryOpenPage) {
    // The setting applies to pages created afterwards, giving wrap mode 1 on the new page.
    settings().automaticWrapping.setValue(1);
    run(Cmd::FileNew);
    EXPECT_EQ(active()->view()->SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE), 1);
    run(Cmd::FileNew);
    // Turning wrap off must reach both open pages, not only the active one.
    pages().ApplyWordWrap(false);
    for (CChildFrame* window : pages().PageWindows())
        EXPECT_EQ(window->view()->SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE), 0);
}

// Keeps a temporary home and the prompt recorder, but no app, because each test constructs its own
// app with start-up arguments.
class CommandLine : public ::testing::Test {
protected:
    TempHome home_;
    RecordingPrompts prompts_;
};

// The page named on the command line opens before the main window is shown.
// Once the window is active (QMdiArea then has no current window) and the
// editor clicked, it is still the page that Save and Close act on.
TEST_F(CommandLine, NamedPageOpensAndStaysTheActivePage) {
    const QString path = home_.file("cmd.html");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<p>cmd</p>");
    file.close();
    CKestrovaApp app;
    // The path passed to InitInstance is opened as a page during start-up.
    ASSERT_TRUE(app.InitInstance({path}));
    auto* frame = static_cast<CMainFrame*>(app.mainWindow());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_EQ(app.docTemplate()->PageWindows().size(), 1);
    CChildFrame* page = app.docTemplate()->PageWindows().first();
    const QTabBar* tabs = frame->documentTabs()->tabBar();
    EXPECT_TRUE(tabs->isVisible()) << "the page has its tab";
    EXPECT_EQ(tabs->tabText(0), page->windowTitle());
    // Clicking the editor moves focus into it, the step after which the page must still be the
    // active one. SCI_APPENDTEXT adds three bytes at the end, whatever the caret position.
    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    page->view()->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 3UL, "<b>");

    EXPECT_EQ(app.docTemplate()->ActivePageWindow(), page);
    EXPECT_EQ(app.GetActiveDocument(), page->document());
    EXPECT_EQ(page->document()->GetPathName(), path);
    QMenu* windowMenu = frame->menuNamed(QStringLiteral("Window"));
    // Emitting aboutToShow makes the menu rebuild its window entries, of which exactly one must be
    // checked.
    emit windowMenu->aboutToShow();
    QStringList checked;
    for (const QAction* item : windowMenu->actions())
        if (item->isChecked()) checked << item->text();
    EXPECT_EQ(checked, QStringList{"&1 " + page->windowTitle()}) << "the Window menu marks the page";
    // The page already has a path, so Save writes without asking. The file is then reopened
    // read-only to see the appended text.
    frame->action(Cmd::FileSave)->trigger();
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), "<p>cmd</p><b>");
    frame->action(Cmd::FileClose)->trigger();
    // Lets pending events run before checking that the page window is gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.docTemplate()->PageWindows().isEmpty());
}

TEST_F(CommandLine, MissingFileEndsStartUp) {
    CKestrovaApp app;
    // A missing start-up file makes InitInstance fail after showing exactly one message.
    EXPECT_FALSE(app.InitInstance({home_.file("nothing.html")}));
    EXPECT_EQ(prompts_.messages().size(), 1);
}

}  // namespace
