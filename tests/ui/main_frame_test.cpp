#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMenu>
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
