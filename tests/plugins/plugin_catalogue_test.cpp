/*
 * Drives the whole application to test the plug-in catalogue. It covers the Plugins bar and page
 * menu it fills, the command ids it assigns, enabling and checking buttons, closing a running
 * plug-in when the catalogue changes, pane captions, the page path the host reports, and running
 * an uninstalled plug-in from a development folder. Most tests use the PluginHost fixture, which
 * installs eight plug-ins before each test; the others build their own CKestrovaApp in a temporary
 * home. itemTexts and pluginsMenu reduce bars and menus to text lists, so whole lists can be
 * compared.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QToolBar>

#include <functional>

#include "document/kestrova_doc.h"
#include "open_page.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "plugin_host_fixture.h"
#include "plugins/host_object.h"
#include "sites/site_item.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"
#include "views/child_frame.h"

namespace {

// The texts of a bar's or menu's items; separators as "-".
QStringList itemTexts(const QList<QAction*>& actions) {
    // Hidden actions are left out, so only what a user would see is compared.
    QStringList texts;
    for (QAction* action : actions)
        if (action->isVisible()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QStringList pluginsMenu(CMainFrame* frame) {
    QMenu* menu = frame->menuNamed("Plugins");
    // The menu is filled when it is about to show, so the signal is emitted before reading.
    emit menu->aboutToShow();
    return itemTexts(menu->actions());
}

TEST(PluginCatalogue, WithNothingInstalledOnlyManagePluginsIsOffered) {
    TempHome home;
    CKestrovaApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = theApp()->mainWindow();
    EXPECT_EQ(itemTexts(frame->pluginsBar()->actions()), QStringList{"Manage Plugins..."});
    // The page menu must be shown for the Plugins menu to hold items.
    frame->showPageMenu(true);
    EXPECT_EQ(pluginsMenu(frame), QStringList{"Manage Plugins..."});
}

TEST_F(PluginHost, EveryPluginHasACommandFrom313InCatalogueOrder) {
    const QStringList names = {"Zondrivet Plain Menu", "Zondrivet Tree Menu", "Broken NoInit",
                               "Broken NoOpen",        "Broken Fails",        "Broken Missing",
                               "Broken Abi",           "Broken Api"};
    // Plug-ins come in the fixture's installation order, then a separator and the manager entry.
    const QStringList offered = names + QStringList({"-", "Manage Plugins..."});
    EXPECT_EQ(itemTexts(frame->pluginsBar()->actions()), offered);
    frame->showPageMenu(true);
    EXPECT_EQ(pluginsMenu(frame), offered);
    frame->showPageMenu(false);
    // With the page menu hidden, the Plugins menu has no items at all, not even the manager entry.
    EXPECT_TRUE(pluginsMenu(frame).isEmpty()) << "the Plugins menu is empty without a page";
    for (int i = 0; i < names.size(); ++i) {
        // Ids run from 313 in catalogue order; for example, the eighth item, "Broken Api", gets
        // 320, and FindItem maps each id back.
        EXPECT_EQ(app.plugins().item(i)->commandId(), 313 + i);
        EXPECT_EQ(app.plugins().FindItem(313 + i), app.plugins().item(i));
    }
}

TEST_F(PluginHost, PluginCommandsNeedAnActivePage) {
    // The button stays disabled until a page is open.
    EXPECT_FALSE(item(CPlugin)->action()->isEnabled());
    openPage("<html></html>");
    EXPECT_TRUE(item(CPlugin)->action()->isEnabled());
}

TEST_F(PluginHost, CheckPluginButtonChecksOneButtonAndSaysWhetherItChanged) {
    // 314 is the second item, Tree Menu. The call returns true only when the checked button
    // changes, so repeating it gives false; -1 unchecks everything and clears the current item.
    EXPECT_TRUE(app.plugins().CheckPluginButton(314));
    EXPECT_EQ(checkedButtons(), QStringList{"Zondrivet Tree Menu"});
    EXPECT_EQ(app.plugins().CurrentItem(), item(QtPlugin));
    EXPECT_FALSE(app.plugins().CheckPluginButton(314));
    EXPECT_TRUE(app.plugins().CheckPluginButton(-1));
    EXPECT_TRUE(checkedButtons().isEmpty());
    EXPECT_EQ(app.plugins().CurrentItem(), nullptr);
}

TEST_F(PluginHost, ACatalogueChangeClosesTheRunningPluginWhenItsModuleIsConcerned) {
    struct Case {
        const char* name;
        int index;  // -1: an installation
        bool closes;
    };
    const Case cases[] = {
        {"installation", -1, true},
        {"its own extension", QtPlugin, true},
        {"same file name in another folder, other case", CPlugin, true},
        {"another module", Missing, false},
        {"no such extension", 99, false},
    };
    openPage("<html></html>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt at the start of each round because PrepareCatalogueChange leaves the catalogue
        // empty.
        app.plugins().RebuildCatalogue();
        press(QtPlugin);
        ASSERT_TRUE(isLoaded(QtPlugin));
        // Every case returns 1. Only whether the running Tree Menu module is closed differs;
        // CPlugin's "MENU.SO" closes it because module names match ignoring folder and case.
        EXPECT_EQ(app.plugins().PrepareCatalogueChange(c.index), 1);
        EXPECT_EQ(app.plugins().count(), 0);
        EXPECT_EQ(session().LoadedPluginModule == nullptr, c.closes);
        // Resets the session before the next case.
        app.ClosePlugin();
    }
}

TEST_F(PluginHost, PaneCaptionsCarryTheNameAfterItsFirstWord) {
    // The caption is two spaces, the name after its first word, then " - Menu Structure". A
    // one-word name is used whole, while "Trailing " and an empty name give no caption.
    const std::pair<const char*, const char*> cases[] = {
        {"Zondrivet Tree Menu", "  Tree Menu - Menu Structure"},
        {"Solo", "  Solo - Menu Structure"},
        {"Trailing ", ""},
        {"", ""},
    };
    for (const auto& [name, caption] : cases) {
        frame->RefreshPaneCaptions(QString::fromUtf8(name));
        EXPECT_EQ(frame->pluginPane(0)->windowTitle(), QString::fromUtf8(caption)) << name;
    }
    frame->RefreshPaneCaptions("Zondrivet Tree Menu");
    // The second pane takes the same shortened name, followed by its own title.
    EXPECT_EQ(frame->pluginPane(1)->windowTitle(), "  Tree Menu - Menu Settings");
}

TEST_F(PluginHost, GetPagePathGivesAnUnsavedPageAPathInTheSite) {
    IHost* host = &app.host();
    auto path = [host] { return QString::fromUtf8(host->vtbl->GetPagePath(host)); };
    QFile file(home.file("index.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
    file.close();
    CKestrovaDoc* saved = app.docTemplate()->OpenDocumentFile(home.file("index.html"));
    ASSERT_NE(saved, nullptr);
    // A page opened from disk reports its own file and gets no provisional path.
    EXPECT_EQ(path(), home.file("index.html"));
    EXPECT_TRUE(saved->ProvisionalPath.isEmpty());

    // With no site defined, the site root is empty.
    EXPECT_EQ(QString::fromUtf8(host->vtbl->GetSiteRoot(host)), "") << "no site";
    ASSERT_TRUE(app.sites().AddSite(CZDKSiteItem("Site", home.file("site/"))));
    CKestrovaDoc* fresh = app.docTemplate()->NewDocument();
    ViewOf(fresh)->SetEditorText("<p>edited</p>");
    QCoreApplication::processEvents();
    // The modified marker in the title must not end up in the file name; chopped(2) drops it,
    // taking it as two characters.
    ASSERT_TRUE(fresh->GetTitle().endsWith(CKestrovaDoc::ModifiedMarker)) << "not part of the name";
    // An unsaved page is placed in the site folder under its title plus ".html". GetPagePath also
    // stores this in ProvisionalPath.
    const QString expected = home.file("site/") + fresh->GetTitle().chopped(2) + ".html";
    EXPECT_EQ(path(), expected);
    EXPECT_EQ(fresh->ProvisionalPath, expected);
    fresh->SetTitle({});
    // With an empty title, no path is made up.
    EXPECT_EQ(path(), "");
}

}  // namespace

// A plug-in author's loop: the unpacked plug-in runs from its build folder,
// after the installed ones, and nothing is installed. A folder that cannot be
// run says why and adds no button.
TEST(PluginCatalogue, ADevelopmentFolderRunsItsPluginWithoutInstallingIt) {
    TempHome home;
    RecordingPrompts prompts;
    // Set before the app starts so the C plug-in logs into this home.
    qputenv("QUORVANE_TEST_PLUGIN_LOG", home.file("plugin.log").toLocal8Bit());
    const QString folder = home.file("build/plain");
    QDir().mkpath(folder);
    // The folder gets a module, a manifest and an icon, as an unpacked plug-in would have.
    ASSERT_TRUE(QFile::copy(QUORVANE_TEST_PLUGIN_DIR "/zd_c_plugin.so", folder + "/zd_c_plugin.so"));
    ASSERT_TRUE(QFile::copy(QUORVANE_TEST_PACKAGE_SOURCES "/plain_menu.mxi", folder + "/plain_menu.mxi"));
    ASSERT_TRUE(QFile::copy(QUORVANE_TEST_PACKAGE_SOURCES "/plain_menu.gif", folder + "/plain_menu.gif"));
    CKestrovaApp app;
    // Set before InitInstance so that the first catalogue build already includes the folder.
    app.plugins().SetDevelopmentFolder(folder);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = theApp()->mainWindow();
    EXPECT_EQ(itemTexts(frame->pluginsBar()->actions()),
              (QStringList{"Zondrivet Plain Menu", "-", "Manage Plugins..."}));
    EXPECT_EQ(app.plugins().item(0)->dllPath(), folder + "/zd_c_plugin.so");
    openPage("<html></html>");
    app.plugins().item(0)->action()->trigger();
    QFile log(home.file("plugin.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // "initial=1" is the result value the host passed into openDialog.
    EXPECT_TRUE(log.readAll().contains("c: initial=1"));
    EXPECT_FALSE(QDir(Environment::dataFolder() + "PluginInfo").exists()) << "nothing is installed";
    EXPECT_TRUE(prompts.messages().isEmpty());

    const struct {
        const char* name;
        std::function<void()> spoil;
        const char* problem;
    } faults[] = {
        {"no manifest", [&] { QFile::remove(folder + "/plain_menu.mxi"); }, "must hold one manifest (.mxi); it holds 0"},
        {"module missing",
         [&] {
             QFile::copy(QUORVANE_TEST_PACKAGE_SOURCES "/plain_menu.mxi", folder + "/plain_menu.mxi");
             QFile::remove(folder + "/zd_c_plugin.so");
         },
         "plain_menu.mxi in " },
    };
    for (const auto& fault : faults) {
        fault.spoil();
        prompts.clear();
        // After each fault the rebuild must add no button and give exactly one message naming the
        // problem.
        app.plugins().RebuildCatalogue();
        EXPECT_EQ(itemTexts(frame->pluginsBar()->actions()), QStringList{"Manage Plugins..."}) << fault.name;
        ASSERT_EQ(prompts.messages().size(), 1) << fault.name;
        EXPECT_TRUE(prompts.messages().first().contains(fault.problem)) << qPrintable(prompts.messages().first());
    }
}
