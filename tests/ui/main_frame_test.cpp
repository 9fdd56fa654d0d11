/*
 * Each test builds its own CMainFrame under a TempHome, so the settings, layout and registry it
 * writes land in a temporary folder and vanish with it. showPageMenu(true) plays the part of an
 * open page: it switches menus and commands to their page state without loading any page. Tests
 * that check visibility, geometry or focus show the frame first, and the focus tests also wait for
 * it to become active.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include "support/temp_home.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"

namespace {

// Lists a menu's visible entries as a user sees them, with separators as "-". Hidden commands
// therefore drop out of comparisons.
QStringList visibleItems(const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions())
        if (action->isVisible()) items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

}  // namespace

TEST(MainFrame, FileMenuFollowsWhetherAPageIsOpen) {
    TempHome home;
    CMainFrame frame;
    EXPECT_EQ(frame.windowTitle(), "Zondrivet Quorvane");
    const QMenu* file = frame.menuNamed("&File");
    EXPECT_EQ(visibleItems(file), QStringList({"&New", "&Open...", "-", "P&rint Setup...", "-",
                                               "Recent File", "-", "E&xit"}));
    // With a page open, Close, Save and Save As appear before the first separator, and Print and
    // Print Preview appear after it. The visible count goes from 8 entries to 13.
    frame.showPageMenu(true);
    EXPECT_EQ(visibleItems(file),
              QStringList({"&New", "&Open...", "&Close", "&Save", "Save &As...", "-", "&Print...",
                           "Print Pre&view", "P&rint Setup...", "-", "Recent File", "-", "E&xit"}));
    EXPECT_EQ(frame.action(Cmd::EditReplace)->shortcut(), QKeySequence("Ctrl+H"));
}

TEST(MainFrame, BarLayoutIsKeptBetweenRuns) {
    TempHome home;
    {
        // The inner scope destroys this frame before the second one is built. The second frame can
        // only learn the layout from what saveLayout stored under the temporary home.
        CMainFrame first;
        // restoreLayout returns false when the fresh home holds no saved layout.
        EXPECT_FALSE(first.restoreLayout()) << "a first run has nothing saved";
        first.show();
        first.pluginsBar()->hide();
        first.saveLayout();
    }
    CMainFrame second;
    ASSERT_TRUE(second.restoreLayout());
    second.show();
    EXPECT_FALSE(second.pluginsBar()->isVisible());
    // The View command for the plug-in bar must follow the restored visibility as well as the bar
    // itself.
    EXPECT_FALSE(second.action(Cmd::ViewPluginBar)->isChecked());
    EXPECT_TRUE(second.standardBar()->isVisible());
}

TEST(MainFrame, DroppedLocalFilesAreHandedOnToBeOpened) {
    TempHome home;
    CMainFrame frame;
    frame.setAcceptDrops(true);
    QStringList dropped;
    QObject::connect(&frame, &CMainFrame::filesDropped,
                     [&](const QStringList& paths) { dropped = paths; });
    QMimeData data;
    // The drop carries one local path containing a space and one http URL. Only the local one is
    // expected to come through, as a plain path.
    data.setUrls({QUrl::fromLocalFile("/tmp/a page.html"), QUrl("http://example.org/x.html")});
    // A drop is only delivered after its enter event is accepted. Both events are sent directly,
    // without a real drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &drop);
    EXPECT_EQ(dropped, QStringList({"/tmp/a page.html"}));
}

// Without a page, the page commands on the tool bar stay there greyed, and the
// editor commands are greyed too; a page brings them all back.
TEST(MainFrame, PageCommandsAreGreyedWithoutAPage) {
    TempHome home;
    CMainFrame frame;
    QStringList shown;
    QStringList enabled;
    // Visibility and enablement are collected separately so the two can differ: 9 commands are
    // visible, but only 3 of them are enabled.
    for (const QAction* button : frame.standardBar()->actions()) {
        if (button->isSeparator()) continue;
        if (button->isVisible()) shown << button->text();
        if (button->isEnabled()) enabled << button->text();
    }
    EXPECT_EQ(shown, QStringList({"&New", "&Open...", "&Save", "&Print...", "Cu&t", "&Copy", "&Paste",
                                  "&Design", "&About Zondrivet Quorvane..."}));
    EXPECT_EQ(enabled, QStringList({"&New", "&Open...", "&About Zondrivet Quorvane..."}));
    for (int command : {Cmd::EditUndo, Cmd::EditRedo, Cmd::EditFind, Cmd::EditRepeat, Cmd::EditReplace})
        EXPECT_FALSE(frame.action(command)->isEnabled()) << command;

    // With a page open, every non-separator button must be enabled, and triggering Save from the
    // bar must reach the FileSave action exactly once.
    frame.showPageMenu(true);
    int saves = 0;
    QObject::connect(frame.action(Cmd::FileSave), &QAction::triggered, [&saves] { ++saves; });
    for (QAction* button : frame.standardBar()->actions()) {
        EXPECT_TRUE(button->isSeparator() || button->isEnabled()) << button->text().toStdString();
        if (button->text() == "&Save") button->trigger();
    }
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(frame.action(Cmd::EditUndo)->isEnabled());
}

// View > Dynamic Bars reopens a closed plug-in pane; a floating pane starts at
// 400 x 400.
TEST(MainFrame, PluginPanesAndWindowCommands) {
    TempHome home;
    CMainFrame frame;
    frame.show();
    frame.showPageMenu(true);
    // The Dynamic Bars submenu is looked up by object name under View. Here it lists the two
    // panes.
    QMenu* dynamicBars = frame.menuNamed("View")->findChild<QMenu*>("Dynamic Bars");
    ASSERT_NE(dynamicBars, nullptr);
    EXPECT_EQ(visibleItems(dynamicBars), QStringList({"Menu Structure", "Menu Settings"}));
    frame.ShowPluginPaneContent(1);
    // Closing the pane hides it, and triggering the second entry, Menu Settings, must show pane 1
    // again.
    frame.pluginPane(1)->close();
    dynamicBars->actions()[1]->trigger();
    EXPECT_TRUE(frame.pluginPane(1)->isVisible());

    frame.pluginPane(1)->setFloating(true);
    // A pane made floating takes a fixed 400 x 400 size.
    EXPECT_EQ(frame.pluginPane(1)->size(), QSize(400, 400));
}

// A command made checkable after the bars were built (Design) shows pressed on
// the tool bar too, and "Toggle" from assistive technology runs it as a click
// does.
TEST(MainFrame, ACheckedCommandLooksPressedOnTheToolBar) {
    TempHome home;
    CMainFrame frame;
    frame.showPageMenu(true);
    frame.show();
    QAction* design = frame.action(Cmd::ViewDesign);
    int runs = 0;
    // setHandler replaces what the command does, so runs counts each time Design actually
    // executes.
    frame.setHandler(Cmd::ViewDesign, [&runs] { ++runs; });
    // The command is made checkable only after the frame and its bars exist, to check that the
    // tool button picks up the change.
    design->setCheckable(true);
    design->setChecked(true);
    QAbstractButton* button = nullptr;
    // The tool button is found through the command id stored in its action's data.
    for (QAction* item : frame.standardBar()->actions())
        if (item->data().toInt() == Cmd::ViewDesign)
            button = qobject_cast<QAbstractButton*>(frame.standardBar()->widgetForAction(item));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isCheckable());
    EXPECT_TRUE(button->isChecked());

    // The accessibility Toggle goes through the button as a click would, so it runs the handler
    // once and unchecks both the command and the button.
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(design->isChecked());
    EXPECT_FALSE(button->isChecked());
}

// Cascade leaves every page most of the area, each in view, the current one
// on top; Arrange Icons lines the minimized pages up along the bottom.
TEST(MainFrame, CascadeAndArrangeIcons) {
    TempHome home;
    CMainFrame frame;
    // A fixed 1000 x 700 frame gives the area a known size for five cascaded pages.
    frame.resize(1000, 700);
    frame.showPageMenu(true);
    frame.show();
    QMdiArea* area = frame.mdiArea();
    QList<QMdiSubWindow*> pages;
    for (int i = 0; i < 5; ++i) {
        pages << area->addSubWindow(new QWidget);
        pages.last()->setWindowTitle(QStringLiteral("Page%1.html").arg(i + 1));
        // All five pages start maximized, so Cascade must also take them out of that state.
        pages.last()->showMaximized();
    }
    // Page 2 is made current, and after Cascade it must be last in stacking order, which is on
    // top.
    area->setActiveSubWindow(pages[1]);
    frame.action(Cmd::WindowCascade)->trigger();
    const QRect room = area->viewport()->rect();
    QList<QPoint> corners;
    for (const QMdiSubWindow* page : pages) {
        EXPECT_FALSE(page->isMaximized());
        EXPECT_TRUE(room.contains(page->geometry())) << page->windowTitle().toStdString();
        // Each page keeps at least two thirds of the viewport in each direction. For example, a
        // 700-pixel-high viewport needs pages at least 466 pixels high after integer division.
        EXPECT_GE(page->width(), room.width() * 2 / 3);
        EXPECT_GE(page->height(), room.height() * 2 / 3);
        EXPECT_FALSE(corners.contains(page->pos())) << "each a step from the last";
        corners << page->pos();
    }
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), pages[1]);

    ASSERT_TRUE(frame.action(Cmd::WindowArrange)->isEnabled());
    // Pages 4 and 1 are minimized and page 1 is then moved away. Arrange must put page 1 back at
    // the bottom-left corner and page 4 directly to its right on the same row.
    pages[3]->showMinimized();
    pages[0]->showMinimized();
    pages[0]->move(200, 40);
    frame.action(Cmd::WindowArrange)->trigger();
    EXPECT_EQ(pages[0]->geometry().bottomLeft(), room.bottomLeft());
    EXPECT_EQ(pages[3]->pos(), QPoint(pages[0]->geometry().right() + 1, pages[0]->y()));
}

TEST(MainFrame, F6MovesTheFocusThroughTheOpenPanes) {
    TempHome home;
    CMainFrame frame;
    frame.show();
    EXPECT_EQ(frame.action(Cmd::NextPane)->shortcut(), QKeySequence("F6"));
    EXPECT_EQ(frame.action(Cmd::PrevPane)->shortcut(), QKeySequence("Shift+F6"));
    QWidget* structure = frame.ShowPluginPaneContent(0);
    QWidget* settings = frame.ShowPluginPaneContent(1);
    // Both contents are given StrongFocus so that each can hold the focus as an F6 target.
    structure->setFocusPolicy(Qt::StrongFocus);
    settings->setFocusPolicy(Qt::StrongFocus);
    frame.activateWindow();
    // The focus only moves within the active window, so the test waits for activation before
    // setting it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    structure->setFocus();
    // With two panes, NextPane from the first reaches the second, and PrevPane comes back.
    frame.action(Cmd::NextPane)->trigger();
    EXPECT_TRUE(settings->hasFocus());
    frame.action(Cmd::PrevPane)->trigger();
    EXPECT_TRUE(structure->hasFocus());
}
