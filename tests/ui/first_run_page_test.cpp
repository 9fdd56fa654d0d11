#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCommandLinkButton>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTest>

#include "support/temp_home.h"
#include "ui/command_ids.h"
#include "ui/first_run_page.h"
#include "ui/main_frame.h"

namespace {

// The link with the focus, then those Tab visits, in order, each once.
QStringList linksReachedWithTab() {
    QStringList reached;
    for (int press = 0; press < 30; ++press) {
        const auto* link = qobject_cast<QCommandLinkButton*>(QApplication::focusWidget());
        if (link && !reached.contains(link->text())) reached << link->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return reached;
}

QCommandLinkButton* link(const FirstRunPage& page, const QString& caption) {
    for (QCommandLinkButton* button : page.findChildren<QCommandLinkButton*>())
        if (button->text() == caption) return button;
    return nullptr;
}

}  // namespace

// The empty window's first steps are links the keyboard reaches, each running
// its command; they make way for the first page and come back after the last.
TEST(FirstRunPage, ItsLinksAreReachedWithTabAndRunTheirCommands) {
    TempHome home;
    CMainFrame frame;
    QStringList ran;
    frame.setHandler(Cmd::FileOpen, [&] { ran << "open"; });
    frame.setHandler(Cmd::NewSite, [&] { ran << "site"; });
    frame.setHandler(Cmd::FileNew, [&] { ran << "new"; });
    FirstRunPage& page = *frame.firstRunPage();
    page.SetRecentPages({"/pages/a.html", "/pages/sub/b.html"});
    QString chosen;
    // The studio opens the page chosen, which then leads the recent pages.
    QObject::connect(&page, &FirstRunPage::recentPageChosen, [&](const QString& path) {
        chosen = path;
        page.SetRecentPages({path, "/pages/a.html"});
    });
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    ASSERT_TRUE(page.isVisible());

    // The first link has the focus in the empty window.
    EXPECT_EQ(linksReachedWithTab(),
              (QStringList{"Open a page...", "Define a site...", "Build your first menu", "a.html", "b.html"}));
    for (const char* caption : {"Open a page...", "Define a site...", "Build your first menu", "b.html"}) {
        link(page, caption)->setFocus();
        QTest::keyClick(link(page, caption), Qt::Key_Space);
    }
    EXPECT_EQ(ran, (QStringList{"open", "site", "new"}));
    EXPECT_EQ(chosen, "/pages/sub/b.html");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.findChildren<QCommandLinkButton*>().size(), 5) << "the old recent links are gone";

    frame.showPageMenu(true);
    EXPECT_FALSE(page.isVisible());
    frame.showPageMenu(false);
    EXPECT_TRUE(page.isVisible());
    page.SetRecentPages({});
    EXPECT_EQ(link(page, "a.html"), nullptr);
}

// Each tool bar command takes the desktop theme's picture of its freedesktop
// name; where the theme has none, the studio's own drawing of it.
TEST(ToolBarIcons, ComeFromTheThemeByTheirFreedesktopNames) {
    TempHome home;
    const struct {
        int command;
        const char* icon;
    } buttons[] = {{Cmd::FileNew, "document-new"}, {Cmd::FileOpen, "document-open"},
                   {Cmd::FileSave, "document-save"}, {Cmd::FilePrint, "document-print"},
                   {Cmd::EditCut, "edit-cut"},      {Cmd::EditCopy, "edit-copy"},
                   {Cmd::EditPaste, "edit-paste"},  {Cmd::ViewDesign, "view-preview"},
                   {Cmd::AppAbout, "help-about"},   {Cmd::ManagePlugins, "system-software-install"}};
    const QString themes = home.file("icons");
    QDir(themes).mkpath("test/24x24/actions");
    QFile index(themes + "/test/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=test\nDirectories=24x24/actions\n\n[24x24/actions]\nSize=24\n");
    index.close();
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    for (const auto& button : buttons)
        ASSERT_TRUE(picture.save(themes + "/test/24x24/actions/" + button.icon + ".png"));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes});
    QIcon::setThemeName("test");
    {
        CMainFrame themed;
        for (const auto& button : buttons)
            EXPECT_EQ(themed.action(button.command)->icon().name(), button.icon) << button.icon;
    }
    QIcon::setThemeName("no-such-theme");
    {
        CMainFrame unthemed;
        for (const auto& button : buttons)
            EXPECT_FALSE(unthemed.action(button.command)->icon().pixmap(24).isNull())
                << button.icon << ": no drawing of its own";
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}
