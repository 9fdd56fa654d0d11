/*
 * Exercises page windows in the main frame: the code view above the preview container and the
 * Design command that hides the lower row. It also covers the rectangle and rows a new window
 * takes from settings or from the previous window, captions, and writing the layout back to
 * settings. PageSwitch loads the recording engine library and reads the calls it logged through
 * its RecordedCalls and ResetCalls exports. With it the tests check that page switches, inner
 * tabs, refresh commands and edits drive the engine, and that an oversized page never reaches it.
 * Other tests check that the engine library links off the calling thread, that the tab strip
 * reports its last page closing, and that ten idle pages receive no timer or paint events.
 */
#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTest>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <dlfcn.h>
#include <pthread.h>

#include "document/page_fixture.h"
#include "design_engine.h"
#include "recording_engine.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"
#include "ui/zdk_ext_tab_mdi_window.h"
#include "views/design_engine_binding.h"
#include "views/fake_toolbar_view.h"
#include "views/preview_container.h"
#include "views/zdk_splitter_wnd.h"

namespace {

class ChildFrames : public PageFixture {
protected:
    CMainFrame& frame() { return *app().mainWindow(); }
    CChildFrame* active() { return pages().ActivePageWindow(); }
    // Goes through the FileNew action as a user would, then answers the page window that became
    // active.
    CChildFrame* newPage() {
        frame().action(Cmd::FileNew)->trigger();
        return active();
    }
    // Fraction of the splitter held by the upper row: sizes {300, 300} give 0.5, and {100, 300}
    // give 0.25.
    static double upperShare(const CChildFrame* page) {
        const QList<int> sizes = page->splitter()->sizes();
        return double(sizes[0]) / (sizes[0] + sizes[1]);
    }
};

TEST_F(ChildFrames, FirstPageWindowShowsTwoEqualRowsWithPageViewSelected) {
    CChildFrame* page = newPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isMaximized());
    EXPECT_TRUE(page->IsDesignShown());
    EXPECT_NEAR(upperShare(page), 0.5, 0.02);
    QTabWidget* tabs = page->previewContainer()->tabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Page View");
    EXPECT_EQ(tabs->tabText(1), "Menu Preview");
    EXPECT_EQ(tabs->currentIndex(), 0);
    CFakeToolbarView* pageView = page->previewContainer()->pageView();
    EXPECT_TRUE(pageView->refreshButton()->isVisible());
    // The refresh button shows from the start, but the edit-mode toggle does not.
    EXPECT_FALSE(pageView->editModeButton()->isVisible()) << "the edit-mode toggle starts hidden";
    EXPECT_TRUE(frame().action(Cmd::ViewDesign)->isChecked());
}

TEST_F(ChildFrames, DesignCommandHidesTheLowerRowAndRestoresItsProportion) {
    CChildFrame* page = newPage();
    // Weights 1 and 3 out of 4 give the upper row a quarter, which hiding and showing the lower
    // row must bring back (0.25 below).
    page->splitter()->SetWeights({1, 3}, 4);
    QAction* design = frame().action(Cmd::ViewDesign);
    EXPECT_EQ(design->statusTip(), "Show/hide Design view");
    design->trigger();
    EXPECT_FALSE(page->IsDesignShown());
    EXPECT_FALSE(design->isChecked());
    EXPECT_FALSE(page->previewContainer()->isVisible());
    // With the lower row hidden, the code view fills the whole splitter height.
    EXPECT_EQ(page->view()->height(), page->splitter()->height());
    design->trigger();
    EXPECT_TRUE(page->IsDesignShown());
    EXPECT_TRUE(design->isChecked());
    EXPECT_NEAR(upperShare(page), 0.25, 0.02);
}

TEST_F(ChildFrames, SecondPageCopiesTheRowsAndDesignStateAndOpensOffset) {
    // Windows open in normal state here so their rectangles can be compared; the value 1 is what a
    // maximized window saves.
    settings().childMaximized.setValue(0);
    CChildFrame* first = newPage();
    // The second page must copy these weights, 100:300 of 400, and the hidden design row.
    first->splitter()->SetWeights({100, 300}, 400);
    first->SetDesignShown(false);
    const QRect firstRect = first->normalRect();

    CChildFrame* second = newPage();
    ASSERT_NE(second, first);
    EXPECT_FALSE(second->IsDesignShown());
    EXPECT_EQ(second->splitter()->weights(), (QVector<int>{100, 300}));
    EXPECT_EQ(second->splitter()->weightTotal(), 400);
    EXPECT_FALSE(frame().action(Cmd::ViewDesign)->isChecked());
    // The new window is shifted right and down by the same amount and keeps the first window's
    // size.
    const QPoint step = second->normalRect().topLeft() - firstRect.topLeft();
    EXPECT_GT(step.x(), 0);
    EXPECT_EQ(step.x(), step.y());
    EXPECT_EQ(second->normalRect().size(), firstRect.size());

    // The second page now differs from the first, so the Design check can show which page it
    // follows.
    second->SetDesignShown(true);
    second->splitter()->SetWeights({1, 1}, 2);
    frame().mdiArea()->setActiveSubWindow(first);
    EXPECT_FALSE(frame().action(Cmd::ViewDesign)->isChecked()) << "the check follows the active page";
}

TEST_F(ChildFrames, NewWindowGoesToTheSavedRectangleOrTheCornerWhenThatIsOutside) {
    struct Row {
        const char* name;
        QRect saved;
        QPoint expectedTopLeft;
    };
    // All saved rectangles are 300 by 200. A left or top at 5000 lies outside the area, so the
    // window goes to (0, 0) with that same size.
    const Row rows[] = {
        {"inside", QRect(30, 40, 300, 200), QPoint(30, 40)},
        {"right of the area", QRect(5000, 40, 300, 200), QPoint(0, 0)},
        {"below the area", QRect(30, 5000, 300, 200), QPoint(0, 0)},
    };
    settings().childMaximized.setValue(0);
    for (const Row& row : rows) {
        // All four values are set again for each row, because closing a page window saves its
        // layout over them. Right is left plus width, for example 30 + 300 = 330.
        settings().activeChildLeft.setValue(row.saved.left());
        settings().activeChildTop.setValue(row.saved.top());
        settings().activeChildRight.setValue(row.saved.left() + row.saved.width());
        settings().activeChildBottom.setValue(row.saved.top() + row.saved.height());
        CChildFrame* page = newPage();
        EXPECT_EQ(page->normalRect(), QRect(row.expectedTopLeft, row.saved.size())) << row.name;
        page->close();
    }
}

TEST_F(ChildFrames, CaptionRules) {
    struct Row {
        const char* name;
        QString title;
        QString path;
        QString expected;
    };
    // A saved page shows its path in place of the title and keeps the " *" modified mark. A page
    // with no path gets the default extension after its title, and a path with no folder shows as
    // it is.
    const Row rows[] = {
        {"saved page", "a.html", "/site/pages/a.html", "/site/pages/a.html"},
        {"modified page", "a.html *", "/site/pages/a.html", "/site/pages/a.html *"},
        {"new page", "Page1", "", "Page1.htm"},
        {"modified new page", "Page1 *", "", "Page1.htm *"},
        {"path without a folder", "a.html", "a.html", "a.html"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CChildFrame::FrameTitle(row.title, row.path, ".htm"), row.expected) << row.name;

    settings().defaultDocumentExtension.setValue(".htm");
    EXPECT_EQ(newPage()->windowTitle(), "Page1.htm");
}

TEST_F(ChildFrames, SaveChildLayoutCapturesTheActiveWindow) {
    settings().childMaximized.setValue(0);
    settings().activeChildLeft.setValue(10);
    settings().activeChildTop.setValue(20);
    settings().activeChildRight.setValue(410);
    settings().activeChildBottom.setValue(320);
    CChildFrame* page = newPage();
    // Weights 120:360 of 480 are saved as nominator 120 and denominator 480.
    page->splitter()->SetWeights({120, 360}, 480);
    page->SetDesignShown(false);
    page->showMaximized();
    // The normal rectangle is set while maximized and is what gets saved. Right and bottom are
    // left and top plus width and height: 15 + 500 = 515 and 25 + 300 = 325.
    page->SetNormalRect(QRect(15, 25, 500, 300));

    // With nullptr the active page window is captured; with no page window nothing is written, as
    // the end of this test checks.
    app().SaveChildLayout(nullptr);
    EXPECT_EQ(settings().showDesignView.value(), 0);
    EXPECT_EQ(settings().nominator.value(), 120);
    EXPECT_EQ(settings().denominator.value(), 480);
    EXPECT_EQ(settings().childMaximized.value(), 1);
    EXPECT_EQ(settings().activeChildLeft.value(), 15) << "the normal rectangle, not the maximized one";
    EXPECT_EQ(settings().activeChildTop.value(), 25);
    EXPECT_EQ(settings().activeChildRight.value(), 515);
    EXPECT_EQ(settings().activeChildBottom.value(), 325);

    page->showNormal();
    page->SetDesignShown(true);
    // Closing saves the layout again, now not maximized and with the design row shown.
    page->close();
    EXPECT_EQ(settings().childMaximized.value(), 0) << "closing captures the layout";
    EXPECT_EQ(settings().showDesignView.value(), 1);

    // A zero placed in nominator shows whether the next save writes anything.
    settings().nominator.setValue(0);
    app().SaveChildLayout(nullptr);
    EXPECT_EQ(settings().nominator.value(), 0) << "no page window, nothing captured";
}

// RTLD_NOLOAD opens the library only if the process already has it, adding a reference that
// dlclose drops. That makes this a check for an existing link that creates none.
bool isLinked(const QString& path) {
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

// The library links on a thread of its own while start-up goes on; Load then
// finds it in the process.
TEST(DesignEngineEarlyLoad, LinksTheLibraryOffTheCallingThread) {
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("engine.so"));  // a file of its own links afresh
    ASSERT_TRUE(QFile::copy(QStringLiteral(RECORDING_ENGINE), copy));
    DesignEngineBinding binding;
    // BeginLoad reports whether the file was found through foundLibrary. The loop then polls up to
    // 30 seconds for the process to hold the library before Load takes it.
    binding.BeginLoad(copy);
    EXPECT_TRUE(binding.foundLibrary());
    QDeadlineTimer deadline(30000);
    while (!isLinked(copy) && !deadline.hasExpired()) QTest::qWait(10);
    CCallbacksVtbl table{};
    CCallbacks callbacks{&table};
    ASSERT_TRUE(binding.Load(copy, &callbacks));
    // The recording library's LoadingThread export answers a thread id, which must differ from
    // this test's thread.
    const auto loadingThread = reinterpret_cast<pthread_t (*)()>(QLibrary(copy).resolve("LoadingThread"));
    ASSERT_TRUE(loadingThread);
    EXPECT_FALSE(pthread_equal(loadingThread(), pthread_self()));
    binding.Unload();

    // A missing file leaves foundLibrary false and makes Load fail.
    binding.BeginLoad(folder.filePath(QStringLiteral("missing.so")));
    EXPECT_FALSE(binding.foundLibrary());
    EXPECT_FALSE(binding.Load(folder.filePath(QStringLiteral("missing.so")), &callbacks));
}

class PageSwitch : public ChildFrames {
protected:
    void SetUp() override {
        ChildFrames::SetUp();
        // An empty slot table is enough, since these tests only look at what the engine was asked
        // to do.
        ASSERT_TRUE(app().designEngine().Load(RECORDING_ENGINE, &callbacks_));
        QLibrary library(RECORDING_ENGINE);
        calls_ = reinterpret_cast<EngineCalls* (*)()>(library.resolve("RecordedCalls"))();
        reset_ = reinterpret_cast<void (*)()>(library.resolve("ResetCalls"));
        // Starts from an empty record, so calls made while loading do not count.
        reset_();
    }
    void TearDown() override {
        app().designEngine().Unload();
        ChildFrames::TearDown();
    }
    // lastHtml may be null before any navigation, and an empty array is answered then.
    QByteArray navigated() const { return calls_->lastHtml ? calls_->lastHtml : ""; }

    CCallbacksVtbl table_{};
    CCallbacks callbacks_{&table_};
    EngineCalls* calls_ = nullptr;
    void (*reset_)() = nullptr;
};

TEST_F(PageSwitch, TheEngineFollowsTheSelectedPage) {
    openPage("<p>page A</p>", "a.html");
    CChildFrame* aWindow = active();
    EXPECT_EQ(calls_->outWindow, aWindow->previewContainer()->GetBrowserAreaWindow());
    EXPECT_TRUE(navigated().contains("page A"));
    // Toggling A's edit-mode button sets the application's mode and passes it to the engine.
    aWindow->previewContainer()->pageView()->editModeButton()->toggle();
    EXPECT_EQ(app().DesignEditMode, 1);
    EXPECT_EQ(calls_->editMode, 1);

    openPage("<p>page B</p>", "b.html");
    CChildFrame* bWindow = active();
    EXPECT_EQ(app().DesignEditMode, 1) << "B's toggle started from the application's mode";

    // Registered so QSignalSpy can store the QMdiSubWindow* arguments of the switch signals.
    qRegisterMetaType<QMdiSubWindow*>();
    CZDKExtTabMDIWindow* tabs = frame().documentTabs();
    QSignalSpy before(tabs, &CZDKExtTabMDIWindow::beforePageSwitch);
    QSignalSpy after(tabs, &CZDKExtTabMDIWindow::afterPageSwitch);
    // B is toggled back off before the switch. The mode sent on switching to A, in one call, must
    // therefore come from A's own toggle, which is 1.
    bWindow->previewContainer()->pageView()->editModeButton()->toggle();
    reset_();
    frame().mdiArea()->setActiveSubWindow(aWindow);
    EXPECT_EQ(calls_->editModeCalls, 1);
    EXPECT_EQ(calls_->editMode, 1);
    EXPECT_EQ(app().DesignEditMode, 1);
    EXPECT_EQ(calls_->outWindow, aWindow->previewContainer()->GetBrowserAreaWindow());
    EXPECT_TRUE(navigated().contains("page A"));
    ASSERT_EQ(before.size(), 1);
    // beforePageSwitch carries the page being left first, then the page being entered.
    EXPECT_EQ(before[0][0].value<QMdiSubWindow*>(), bWindow);
    EXPECT_EQ(before[0][1].value<QMdiSubWindow*>(), aWindow);
    ASSERT_EQ(after.size(), 1);

    reset_();
    frame().mdiArea()->setActiveSubWindow(bWindow);
    // Back on B, whose toggle is off, the engine gets mode 0 and B's text.
    EXPECT_EQ(calls_->editMode, 0);
    EXPECT_TRUE(navigated().contains("page B"));
}

TEST_F(PageSwitch, InnerTabsAndToolStripDriveTheEngine) {
    openPage("<p>one</p>");
    CZDPreviewContainer* preview = active()->previewContainer();
    // While Menu Preview is selected a refresh sends nothing; selecting Page View then sends the
    // pending text once.
    preview->tabs()->setCurrentIndex(CZDPreviewContainer::MenuPreviewTab);
    reset_();
    active()->view()->SetEditorText("<p>two</p>");
    active()->document()->RefreshPreview();
    EXPECT_EQ(calls_->navigateCalls, 0) << "nothing to show while Menu Preview is selected";

    preview->tabs()->setCurrentIndex(CZDPreviewContainer::PageViewTab);
    EXPECT_EQ(calls_->navigateCalls, 1);
    EXPECT_TRUE(navigated().contains("<p>two</p>"));
    EXPECT_EQ(calls_->outWindow, preview->GetBrowserAreaWindow());

    // The tool strip's refresh sends the page again, making two navigations.
    preview->pageView()->refreshButton()->click();
    EXPECT_EQ(calls_->navigateCalls, 2);
}

TEST_F(PageSwitch, AnOpenShowsThePageOnceAndF5ShowsItAgain) {
    // A short refresh interval makes any timed refresh fall well inside the wait, so only the
    // open's own navigation may be counted.
    CKestrovaDoc::SetRefreshInterval(10);
    openPage("<html><head></head><body><p>once</p></body></html>");
    QTest::qWait(200);  // many refresh intervals, for a refresh that must not come
    EXPECT_EQ(calls_->navigateCalls, 1);
    EXPECT_TRUE(navigated().contains("<base href=")) << "shown with its folder known, so its images load";
    frame().action(Cmd::ViewRefresh)->trigger();
    EXPECT_EQ(calls_->navigateCalls, 2) << "F5 shows the page again";
    active()->previewContainer()->pageView()->refreshButton()->click();
    EXPECT_EQ(calls_->navigateCalls, 3) << "so does the tool strip's refresh button";
}

// The preview text made at the open is shown again only while it still fits
// the page: saved into another folder, the page's base element follows it.
TEST_F(PageSwitch, ThePreviewFollowsThePageIntoAnotherFolder) {
    CKestrovaDoc* page = openPage("<html><head></head><body>x</body></html>");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QDir().mkpath(home_.file("moved")));
    prompts_.answerMessages({Prompts::No});  // no links to correct
    ASSERT_TRUE(page->DoSave(home_.file("moved/p.html"), true));
    // After the save, the preview text is made again with a base href ending in the new folder.
    page->RefreshPreview();
    EXPECT_TRUE(navigated().contains("/moved/\">")) << navigated().constData();
}

TEST_F(PageSwitch, APageTooLargeForTheDesignViewShowsANoticeAndNeverReachesTheEngine) {
    openPage("<p>small</p>", "small.html");
    CChildFrame* small = active();
    reset_();
    // A body of 2 MiB of 'x' brings the notice up in place of the page. Neither F5 nor switching
    // away and back then sends it to the engine.
    openPage("<html><body>" + QByteArray(2 * 1024 * 1024, 'x') + "</body></html>", "huge.html");
    CChildFrame* huge = active();
    CZDPreviewHTML* area = huge->previewContainer()->pageView()->browserArea();
    EXPECT_TRUE(area->Notice().contains("too large for the design view")) << area->Notice().toStdString();
    frame().action(Cmd::ViewRefresh)->trigger();
    frame().mdiArea()->setActiveSubWindow(small);
    frame().mdiArea()->setActiveSubWindow(huge);
    EXPECT_EQ(calls_->navigateCalls, 0) << "the engine still shows the small page; the huge one never went to it";

    // Replacing the text with a small page clears the notice and lets the next refresh reach the
    // engine.
    huge->view()->SetEditorText("<p>cut down</p>");
    huge->document()->RefreshPreview();
    EXPECT_TRUE(navigated().contains("cut down")) << "once small enough the page is shown again";
    EXPECT_TRUE(area->Notice().isEmpty());
}

TEST_F(PageSwitch, LastTabGoingHidesTheStrip) {
    CZDKExtTabMDIWindow* tabs = frame().documentTabs();
    QSignalSpy last(tabs, &CZDKExtTabMDIWindow::lastPageWindowClosed);
    // The tab strip is hidden with no pages and shows with two. lastPageWindowClosed fires only
    // when the second close leaves no page window.
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    newPage();
    newPage();
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    active()->close();
    EXPECT_EQ(last.size(), 0);
    active()->close();
    EXPECT_EQ(last.size(), 1);
    EXPECT_FALSE(tabs->tabBar()->isVisible());
}

}  // namespace

namespace {

// Counts the timer and paint events the whole program receives, by receiver class.
class ActivityCounter : public QObject {
public:
    // Installed on the application, the filter sees events sent to every object; the destructor
    // removes it, so each counter covers only its own scope.
    ActivityCounter() { qApp->installEventFilter(this); }
    ~ActivityCounter() override { qApp->removeEventFilter(this); }
    QMap<QString, int> events;

protected:
    // Keys combine the receiver's class name with the event type number. Returning the base
    // answer, false, lets every event still reach its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer || event->type() == QEvent::Paint ||
            event->type() == QEvent::UpdateRequest)
            ++events[QStringLiteral("%1 (event %2)").arg(watched->metaObject()->className()).arg(event->type())];
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(PageSwitch, NothingRunsWhileTenShownPagesAreLeftAlone) {
    // The short refresh interval and caret blink duration let both end within the first 1.5-second
    // wait.
    CKestrovaDoc::SetRefreshInterval(20);
    CKestrovaView::SetCaretBlinkDuration(200);
    for (int i = 0; i < 10; ++i)
        openPage("<p>page " + QByteArray::number(i) + "</p>", QStringLiteral("p%1.html").arg(i));
    QTest::qWait(1500);  // the caret's blinking and any refresh have ended by now
    // A window manager may still make a one-off repaint (activation); what
    // runs by itself comes back in every stretch.
    QStringList seen;
    // Up to three 1.5-second stretches: the test passes on the first one without a counted event.
    // It fails only if all three saw some, naming the last stretch's receivers.
    for (int stretch = 0; stretch < 3; ++stretch) {
        ActivityCounter counter;
        QTest::qWait(1500);
        if (counter.events.isEmpty()) return;
        seen = counter.events.keys();
    }
    ADD_FAILURE() << "still active: " << seen.join(", ").toStdString();
}

}  // namespace
