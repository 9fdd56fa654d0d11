// The main window over a real accessibility bus, operated as a user of a
// screen reader operates it: menu items pressed, buttons toggled, keys typed.
// Needs an X desktop: scripts/run-desktop-tests runs it.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDir>
#include <QFile>

#include "support/atspi_studio.h"
#include "support/temp_home.h"

namespace {

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class MainWindowOnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString reason = AtspiStudio::unavailable(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(studio.problem().isEmpty()) << studio.problem().toStdString();
    }

    // A page in the home, by its path.
    QString page(const QString& name, const QByteArray& text = "<p>x</p>") {
        const QString path = home.file(name);
        EXPECT_TRUE(write(path, text));
        return path;
    }

    // The node named `name` below the one named `within`, waited for.
    AtspiNode node(const QString& within, const QString& name, const QString& role = {}) {
        std::optional<AtspiNode> found;
        BecomesTrue([&] {
            const std::optional<AtspiNode> outer = studio.find(studio.application(), within);
            return outer && (found = studio.find(*outer, name, role)).has_value();
        });
        EXPECT_TRUE(found) << "no " << name.toStdString() << " in " << within.toStdString();
        return found.value_or(AtspiNode{});
    }

    // The button `name` shown on the bar `bar` (a bar may keep hidden ones).
    AtspiNode button(const QString& bar, const QString& name) {
        std::optional<AtspiNode> found;
        BecomesTrue([&] {
            const std::optional<AtspiNode> outer = studio.find(studio.application(), bar);
            return outer && (found = studio.findIf(*outer, [&](const AtspiNode& node) {
                       return studio.name(node) == name && studio.has(node, AtspiState::Showing);
                   })).has_value();
        });
        EXPECT_TRUE(found) << "no " << name.toStdString() << " shown on " << bar.toStdString();
        return found.value_or(AtspiNode{});
    }

    // The menu bar's item `name`, pressed as a screen reader presses it.
    void choose(const QString& name) { studio.doAction(node("Menu bar", name, "menu item"), "Press"); }

    bool showing(const QString& name) {
        const std::optional<AtspiNode> found = studio.find(studio.application(), name);
        return found && studio.has(*found, AtspiState::Showing);
    }

    TempHome home;
    AtspiStudio studio;
};

}  // namespace

// Ctrl+U is the window's Preferences key, though the editor's key map binds
// it to lower-casing the selection.
TEST_F(MainWindowOnTheBus, CtrlUInTheEditorOpensPreferences) {
    ASSERT_TRUE(studio.start({page("upper.html", "<P>ABC</P>")}));
    const AtspiNode editor = node("Pages", "Code editor");
    studio.call(editor, "org.a11y.atspi.Component", "GrabFocus");
    studio.call(editor, "org.a11y.atspi.Text", "AddSelection", {0, 10});
    studio.pressWithCtrl('u');
    EXPECT_TRUE(studio.waitFor("Preferences", "dialog"));
    EXPECT_EQ(studio.call(editor, "org.a11y.atspi.Text", "GetText", {0, -1}).arguments().value(0).toString(),
              "<P>ABC</P>");
}

// A page named on the command line has its tab in the list of page tabs, and
// the Design button shows pressed. "Toggle" on a plug-in's button runs the
// plug-in as a click does; closing the page then closes the plug-in: its
// panes go and its button is released.
TEST_F(MainWindowOnTheBus, ACommandLinePageHasItsTabAndClosingItEndsThePlugin) {
    const QString path = page("first.html");
    ASSERT_TRUE(studio.start({path}));
    const AtspiNode tab = node("Page tabs", path, "page tab");
    EXPECT_TRUE(studio.has(tab, AtspiState::Selected));
    EXPECT_TRUE(studio.has(tab, AtspiState::Showing));
    const AtspiNode design = button("ToolBar", "Design");
    EXPECT_TRUE(BecomesTrue([&] { return studio.has(design, AtspiState::Checked); }));

    const AtspiNode plugin = button("Plugins bar", "Zondrivet Menu Builder");
    studio.doAction(plugin, "Toggle");
    EXPECT_TRUE(BecomesTrue([&] { return showing("Menu Structure") && showing("Menu Settings"); }));
    EXPECT_TRUE(studio.has(plugin, AtspiState::Checked));

    choose("Close");
    EXPECT_TRUE(BecomesTrue([&] { return !showing("Menu Structure") && !showing("Menu Settings"); }));
    EXPECT_FALSE(studio.has(plugin, AtspiState::Checked));
    EXPECT_FALSE(showing("Page tabs"));
}

// The browser button waits for a page. With two pages the one behind the
// current page is not showing; Arrange Icons is there to use, and Cascade
// leaves both pages most of the page area.
TEST_F(MainWindowOnTheBus, BrowserButtonAndWindowCommandsFollowTheOpenPages) {
    ASSERT_TRUE(write(home.file("data/applications/alpha-browser.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Alpha Browser\nExec=/bin/true %u\n"
                      "Categories=Network;WebBrowser;\n"));
    ASSERT_TRUE(write(home.file("config/mimeapps.list"),
                      "[Default Applications]\nx-scheme-handler/http=alpha-browser.desktop\n"
                      "text/html=alpha-browser.desktop\n"));
    ASSERT_TRUE(studio.start());
    const AtspiNode browser = button("ToolBar", "Alpha Browser");
    EXPECT_FALSE(studio.has(browser, AtspiState::Enabled));
    choose("New");
    EXPECT_TRUE(BecomesTrue([&] { return studio.has(browser, AtspiState::Enabled); }));
    choose("New");

    const AtspiNode tabList = node("Pages", "Page tabs", "page tab list");
    QList<AtspiNode> tabs;
    ASSERT_TRUE(BecomesTrue([&] {
        tabs.clear();
        for (const AtspiNode& child : studio.children(tabList))
            if (studio.role(child) == "page tab") tabs << child;
        return tabs.size() == 2;
    }));
    const std::optional<AtspiNode> pages = studio.find(studio.application(), "Pages");
    ASSERT_TRUE(pages);
    const auto windowOf = [&](const AtspiNode& tab) {
        const QString title = studio.name(tab);
        return studio.findIf(*pages, [&](const AtspiNode& node) {
            return studio.name(node) == title && studio.role(node) != "page tab";
        }).value_or(AtspiNode{});
    };
    const AtspiNode behind = windowOf(tabs[0]);
    const AtspiNode current = windowOf(tabs[1]);
    EXPECT_TRUE(studio.has(tabs[1], AtspiState::Selected));
    EXPECT_TRUE(studio.has(current, AtspiState::Showing));
    EXPECT_FALSE(studio.has(behind, AtspiState::Showing));

    EXPECT_TRUE(studio.has(node("Menu bar", "Arrange Icons", "menu item"), AtspiState::Enabled));
    choose("Cascade");
    EXPECT_TRUE(BecomesTrue([&] { return studio.has(behind, AtspiState::Showing); }));
    const QRect room = studio.extents(*pages);
    for (const AtspiNode& window : {behind, current}) {
        const QRect extents = studio.extents(window);
        EXPECT_GE(extents.width(), room.width() / 2) << extents.width() << " of " << room.width();
        EXPECT_GE(extents.height(), room.height() / 2) << extents.height() << " of " << room.height();
    }
}
