#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include "support/temp_home.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"

namespace {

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
    frame.showPageMenu(true);
    EXPECT_EQ(visibleItems(file),
              QStringList({"&New", "&Open...", "&Close", "&Save", "Save &As...", "-", "&Print...",
                           "Print Pre&view", "P&rint Setup...", "-", "Recent File", "-", "E&xit"}));
    EXPECT_EQ(frame.action(Cmd::EditReplace)->shortcut(), QKeySequence("Ctrl+H"));
}

TEST(MainFrame, BarLayoutIsKeptBetweenRuns) {
    TempHome home;
    {
        CMainFrame first;
        EXPECT_FALSE(first.restoreLayout()) << "a first run has nothing saved";
        first.show();
        first.pluginsBar()->hide();
        first.saveLayout();
    }
    CMainFrame second;
    ASSERT_TRUE(second.restoreLayout());
    second.show();
    EXPECT_FALSE(second.pluginsBar()->isVisible());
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
    data.setUrls({QUrl::fromLocalFile("/tmp/a page.html"), QUrl("http://example.org/x.html")});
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
// 400 x 400; Arrange Icons has nothing to arrange among tabs.
TEST(MainFrame, PluginPanesAndWindowCommands) {
    TempHome home;
    CMainFrame frame;
    frame.show();
    frame.showPageMenu(true);
    QMenu* dynamicBars = frame.menuNamed("View")->findChild<QMenu*>("Dynamic Bars");
    ASSERT_NE(dynamicBars, nullptr);
    EXPECT_EQ(visibleItems(dynamicBars), QStringList({"Menu Structure", "Menu Settings"}));
    frame.ShowPluginPaneContent(1);
    frame.pluginPane(1)->close();
    dynamicBars->actions()[1]->trigger();
    EXPECT_TRUE(frame.pluginPane(1)->isVisible());

    frame.pluginPane(1)->setFloating(true);
    EXPECT_EQ(frame.pluginPane(1)->size(), QSize(400, 400));
    EXPECT_FALSE(frame.action(Cmd::WindowArrange)->isEnabled());
}

TEST(MainFrame, F6MovesTheFocusThroughTheOpenPanes) {
    TempHome home;
    CMainFrame frame;
    frame.show();
    EXPECT_EQ(frame.action(Cmd::NextPane)->shortcut(), QKeySequence("F6"));
    EXPECT_EQ(frame.action(Cmd::PrevPane)->shortcut(), QKeySequence("Shift+F6"));
    QWidget* structure = frame.ShowPluginPaneContent(0);
    QWidget* settings = frame.ShowPluginPaneContent(1);
    structure->setFocusPolicy(Qt::StrongFocus);
    settings->setFocusPolicy(Qt::StrongFocus);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    structure->setFocus();
    frame.action(Cmd::NextPane)->trigger();
    EXPECT_TRUE(settings->hasFocus());
    frame.action(Cmd::PrevPane)->trigger();
    EXPECT_TRUE(structure->hasFocus());
}
