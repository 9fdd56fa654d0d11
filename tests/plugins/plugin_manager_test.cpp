/*
 * Tests the plug-in install dialog (CPluignInstallDlg) against a fresh studio. It covers
 * installing packages from the test plug-in folder, running an installed plug-in from its Plugins
 * bar button, moving entries to change the stored order, and removing extensions, including ones
 * whose stored manifests are broken. Helpers read back what the user sees: the list rows, the
 * bar's button names with the checked one starred, and the recorded prompts. FirstRun starts the
 * studio with a program folder whose MXP folder holds shipped packages, and checks what the first
 * start of a version installs and records.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/kestrova_app.h"
#include "dialogs/plugin_manager.h"
#include "open_page.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"
#include "ui/main_frame.h"
#include "views/child_frame.h"
#include "support/screenshot.h"

namespace {

// Path of a built test package, e.g. package("tree_menu") is the test plug-in folder followed by
// /tree_menu.mxp.
QString package(const char* name) {
    return QStringLiteral(QUORVANE_TEST_PLUGIN_DIR "/%1.mxp").arg(QString::fromUtf8(name));
}

// The names on the Plugins bar, a checked one marked with '*'.
QStringList barButtons() {
    // Separators are skipped so only buttons are listed, e.g. a running tree menu gives "Zondrivet
    // Tree Menu*" then "Manage Plugins...".
    QStringList names;
    for (QAction* action : theApp()->mainWindow()->pluginsBar()->actions())
        if (!action->isSeparator())
            names << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
    return names;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    // Missing parent folders are created first, so PluginInfo files, or a file two levels above
    // the data folder, can be written. The ASSERT in this void helper ends only the helper, not
    // the calling test.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// Each row is the name and the version joined by a space, e.g. "Zondrivet Tree Menu 1.0". A stored
// manifest that is broken shows "broken" in the second column.
QStringList listed(const CPluignInstallDlg& manager) {
    QStringList rows;
    for (int i = 0; i < manager.list()->topLevelItemCount(); ++i)
        rows << manager.list()->topLevelItem(i)->text(0) + " " + manager.list()->topLevelItem(i)->text(1);
    return rows;
}

class PluginManager : public ::testing::Test {
protected:
    void SetUp() override {
        // The plug-ins' log path goes into the environment before the studio starts.
        qputenv("QUORVANE_TEST_PLUGIN_LOG", home.file("plugin.log").toLocal8Bit());
        ASSERT_TRUE(app.InitInstance());
            // The dialog was built with the fixture, before InitInstance ran, so it is handed the
            // extension list again now that start-up has run.
            manager.SetExtensionList(&app.extensionInstaller().extensions());
    }

    void install(const char* name) {
        // The queued path answers the next file prompt, so the click installs that package without
        // an Open dialog.
        prompts.answerPaths({package(name)});
        manager.installButton()->click();
    }
    void select(int row) { manager.list()->setCurrentItem(manager.list()->topLevelItem(row)); }
    CZDKPluginItem* item(int index) { return app.plugins().item(index); }

    TempHome home;
    RecordingPrompts prompts;
    CKestrovaApp app;
    // Declared after app, so it is built from the studio's plug-in list and installer once those
    // exist; members are initialized in declaration order.
    CPluignInstallDlg manager{app.plugins(), app.extensionInstaller()};
};

TEST_F(PluginManager, WithNothingInstalledTheListIsEmptyAndNothingHappens) {
    EXPECT_EQ(manager.list()->topLevelItemCount(), 0);
    EXPECT_TRUE(manager.descriptionLabel()->text().isEmpty());
    EXPECT_FALSE(manager.upButton()->isEnabled());
    EXPECT_FALSE(manager.downButton()->isEnabled());
    // With nothing selected, Remove has nothing to act on. Neither click may show a message.
    manager.removeButton()->click();
    manager.installButton()->click();  // the Open dialog is cancelled
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Manage Plugins... is the bar's own button and stays when nothing is installed.
    EXPECT_EQ(barButtons(), QStringList{"Manage Plugins..."});
}

TEST_F(PluginManager, AnInstalledPluginRunsFromItsButtonAndShowsItsWidgets) {
    install("tree_menu");
    // records() keeps each prompt's text and caption; the last one is the install's confirmation.
    ASSERT_EQ(prompts.records().back().text, "Plugin installed succesfully");
    EXPECT_EQ(prompts.records().back().caption, "Loader");
    EXPECT_EQ(listed(manager), QStringList{"Zondrivet Tree Menu 1.0"});
    EXPECT_EQ(barButtons(), QStringList({"Zondrivet Tree Menu", "Manage Plugins..."}));
    EXPECT_FALSE(item(0)->action()->icon().isNull()) << "the package's gif";

    CChildFrame* page = openPage("<html><body></body></html>");
    // Triggering the button's action runs the plug-in. Switching to the Menu Preview tab shows
    // what the plug-in put there before the screenshot is taken.
    item(0)->action()->trigger();
    page->findChild<QTabWidget*>()->setCurrentWidget(page->menuPreviewPage());
    EXPECT_EQ(barButtons(), QStringList({"Zondrivet Tree Menu*", "Manage Plugins..."}));
    EXPECT_TRUE(theApp()->mainWindow()->pluginPane(0)->isVisible());
    theApp()->mainWindow()->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(*theApp()->mainWindow(), "plugin-installed.png"));

    // A second trigger unloads the resident plug-in and hides its pane.
    item(0)->action()->trigger();
    EXPECT_EQ(app.pluginSession().LoadedPluginModule, nullptr);
    EXPECT_FALSE(theApp()->mainWindow()->pluginPane(0)->isVisible());
}

TEST_F(PluginManager, MovingAnEntryWritesTheOrderAndKeepsTheRunningPluginChecked) {
    install("plain_menu");
    install("tree_menu");
    ASSERT_EQ(listed(manager), QStringList({"Zondrivet Plain Menu 1.0", "Zondrivet Tree Menu 1.0"}));
    openPage("<html></html>");
    item(1)->action()->trigger();  // the tree menu stays resident
    select(1);
    EXPECT_TRUE(manager.upButton()->isEnabled());
    EXPECT_FALSE(manager.downButton()->isEnabled());
    // Moving the tree menu up writes 1-based positions to the order section (tree 1, plain 2) and
    // rebuilds the bar. The running plug-in's button stays checked at its new place.
    manager.upButton()->click();
    const QString section = sectionPath(kPluginsOrderSection);
    EXPECT_EQ(RegistryHive::instance().readDword(section, "Zondrivet Tree Menu"), 1u);
    EXPECT_EQ(RegistryHive::instance().readDword(section, "Zondrivet Plain Menu"), 2u);
    EXPECT_EQ(barButtons(), QStringList({"Zondrivet Tree Menu*", "Zondrivet Plain Menu", "Manage Plugins..."}));
    EXPECT_EQ(app.pluginSession().ActivePluginCommand, 313);
    // The selection follows the moved row to the top, where Up is disabled.
    EXPECT_EQ(manager.list()->currentItem(), manager.list()->topLevelItem(0));
    EXPECT_FALSE(manager.upButton()->isEnabled());

    // A restart lists them in the stored order.
    app.extensionInstaller().extensions().LoadInstalled(true);
    EXPECT_EQ(app.extensionInstaller().extensions().at(0).name, "Zondrivet Tree Menu");
}

TEST_F(PluginManager, RemovingTheRunningPluginsExtensionClosesItFirst) {
    install("tree_menu");
    openPage("<html></html>");
    item(0)->action()->trigger();
    ASSERT_NE(app.pluginSession().LoadedPluginModule, nullptr);
    select(0);
    EXPECT_EQ(manager.descriptionLabel()->text(),
              "Builds a tree of menu items with its settings and a preview.");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(manager.descriptionLabel())->text(QAccessible::Name),
              manager.descriptionLabel()->text())
        << "a screen reader reads the description";
    // Removing the extension of the running plug-in unloads the plug-in. Its module file is then
    // deleted, and the list row and the bar button go with it.
    manager.removeButton()->click();
    EXPECT_EQ(prompts.records().back().text, "Plugin uinstalled succesfully");
    EXPECT_EQ(app.pluginSession().LoadedPluginModule, nullptr);
    EXPECT_EQ(manager.list()->topLevelItemCount(), 0);
    EXPECT_EQ(barButtons(), QStringList{"Manage Plugins..."});
    EXPECT_FALSE(QFile::exists(Environment::dataFolder() + "Plugins/TreeMenu/zd_qt_plugin.so"));
}

// The plug-in buttons put on the Plugins bar, by name, in order.
class BarAdditions : public QObject {
public:
    // Installed on the bar, the filter sees each ActionAdded event.
    explicit BarAdditions(QToolBar* bar) { bar->installEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ActionAdded) {
            const QAction* action = static_cast<QActionEvent*>(event)->action();
            // Separators and Manage Plugins... are left out, so names holds only plug-in buttons,
            // in the order they were added.
            if (!action->isSeparator() && action->text() != "Manage Plugins...") names << action->text();
        }
        // Returning false lets the bar handle the event as usual.
        return false;
    }
};

TEST_F(PluginManager, OneInstallOrRemovalRebuildsTheCatalogueOnce) {
    install("plain_menu");
    BarAdditions added(theApp()->mainWindow()->pluginsBar());
    install("tree_menu");
    // Installing the second package adds each plug-in button exactly once, so the bar was rebuilt
    // a single time. A second rebuild would list each name twice.
    EXPECT_EQ(added.names, QStringList({"Zondrivet Plain Menu", "Zondrivet Tree Menu"}));
    added.names.clear();
    select(1);
    manager.removeButton()->click();
    ASSERT_EQ(prompts.records().back().text, "Plugin uinstalled succesfully");
    // After removing the tree menu, only the plain menu's button is added again.
    EXPECT_EQ(added.names, QStringList{"Zondrivet Plain Menu"});
}

TEST_F(PluginManager, AFailedRemovalSaysSoAndKeepsTheExtensionListed) {
    install("tree_menu");
    // A stored manifest that cannot be deleted (here: one that is not there).
    app.extensionInstaller().extensions().entries()[0].manifest = "/PluginInfo/gone.mxi";
    select(0);
    // A failed removal shows the error with the Loader caption and leaves both the list row and
    // the bar button in place.
    manager.removeButton()->click();
    EXPECT_EQ(prompts.records().back().text, "Error occured during uninstallation process");
    EXPECT_EQ(prompts.records().back().caption, "Loader");
    EXPECT_EQ(listed(manager), QStringList{"Zondrivet Tree Menu 1.0"});
    EXPECT_EQ(barButtons(), QStringList({"Zondrivet Tree Menu", "Manage Plugins..."}));
}

// Stored manifests broken by hand: they are listed so that they can be removed,
// and removal takes away what the manifest names safely and says what it could not.
TEST_F(PluginManager, BrokenInstalledManifestsAreListedAndCanBeRemoved) {
    install("tree_menu");
    const QString data = Environment::dataFolder();
    // outside.txt lies above the data folder. The manifest below points a destination at it
    // through $app/../.., and the file must survive removal.
    const QString outside = QFileInfo(data + "../../outside.txt").absoluteFilePath();
    writeBytes(outside, "keep");
    writeBytes(data + "PluginInfo/tree_menu.mxi",
               "<macromedia-extension name=\"Zondrivet Tree Menu\" version=\"1.0\" kestrova=\"true\">\n"
               "  <files>\n"
               "    <file source=\"zd_qt_plugin.so\" destination=\"$app/Plugins/TreeMenu\" />\n"
               "    <file source=\"outside.txt\" destination=\"$app/../../outside.txt\" />\n"
               "  </files>\n"
               "</macromedia-extension>\n");
    // This file is not a manifest at all; it is listed under its file name.
    writeBytes(data + "PluginInfo/junk.mxi", "<<not a manifest");
    // Reloads the installed manifests from disk, then hands the fresh list to the dialog, as a
    // restart would.
    app.extensionInstaller().extensions().LoadInstalled(true);
    manager.SetExtensionList(&app.extensionInstaller().extensions());
    EXPECT_EQ(listed(manager), (QStringList{"junk.mxi broken", "Zondrivet Tree Menu broken"}));

    select(1);
    EXPECT_EQ(manager.descriptionLabel()->text(),
              "The stored manifest tree_menu.mxi is not valid, so this extension cannot be used. "
              "Remove takes away what can be removed safely.");
    // A broken entry cannot be moved, so Up and Down are both off.
    EXPECT_FALSE(manager.upButton()->isEnabled());
    EXPECT_FALSE(manager.downButton()->isEnabled());
    prompts.clear();
    // Removal deletes the module the manifest names validly and the manifest itself. It then
    // reports that other files were left, before the usual confirmation.
    manager.removeButton()->click();
    const QString leftMessage = "The manifest of \"%1\" could not be read in full: files it installed "
                                "that it does not name validly were left in " + data + ".";
    EXPECT_EQ(prompts.messages(), (QStringList{leftMessage.arg("Zondrivet Tree Menu"),
                                               "Plugin uinstalled succesfully"}));
    EXPECT_FALSE(QFile::exists(data + "Plugins/TreeMenu/zd_qt_plugin.so"));
    EXPECT_FALSE(QFile::exists(data + "PluginInfo/tree_menu.mxi"));
    // The file reached through ../.. is kept.
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(listed(manager), QStringList{"junk.mxi broken"});

    prompts.clear();
    select(0);
    manager.removeButton()->click();
    // A manifest that cannot be parsed at all gets the same message, with its file name where the
    // extension's name would be.
    EXPECT_EQ(prompts.messages(), (QStringList{leftMessage.arg("junk.mxi"), "Plugin uinstalled succesfully"}));
    EXPECT_EQ(manager.list()->topLevelItemCount(), 0);
    EXPECT_FALSE(QFile::exists(data + "PluginInfo/junk.mxi"));
}

// The first run of a version installs the packages shipped in MXP/ and seeds
// their order from plugins.ord; a failing package leaves it for the next start.
class FirstRun : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(mxp);
        // Start-up then looks for MXP/ under the temporary home; TearDown clears the override.
        Environment::overrideProgramFolder(home.file("program/"));
    }
    void TearDown() override { Environment::overrideProgramFolder({}); }

    void ship(const QString& file, const QByteArray& bytes) {
        QFile out(mxp + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    void shipPackage(const char* name) {
        // Copies a built package into MXP/ under its own name.
        ASSERT_TRUE(QFile::copy(package(name), mxp + name + ".mxp"));
    }
    // The Plugins bar after a start-up.
    QStringList startUp() {
        // Each call builds and starts a new studio in the same home, so a second call sees what
        // the first one stored, as a restart would.
        CKestrovaApp app;
        EXPECT_TRUE(app.InitInstance());
        return barButtons();
    }

    TempHome home;
    RecordingPrompts prompts;
    // Initialized from home, which is declared before it.
    const QString mxp = home.file("program/MXP/");
};

TEST_F(FirstRun, ShippedPackagesAreInstalledInTheShippedOrder) {
    shipPackage("plain_menu");
    shipPackage("tree_menu");
    ship("plugins.ord", "Zondrivet Tree Menu\nZondrivet Plain Menu\n");
    // plugins.ord lists the tree menu first, so it leads the bar even though plain_menu was
    // shipped first.
    EXPECT_EQ(startUp(), QStringList({"Zondrivet Tree Menu", "Zondrivet Plain Menu", "Manage Plugins..."}));
    // The product version is recorded once the shipped packages are in, so this version's first
    // run is marked as done.
    EXPECT_EQ(RegistryHive::instance().readString(sectionPath({}), "Init Plugins Installed"),
              CKestrovaApp::ProductVersion().toUtf8());
}

TEST_F(FirstRun, TheSameVersionDoesNotInstallAgain) {
    shipPackage("plain_menu");
    EXPECT_EQ(startUp(), QStringList({"Zondrivet Plain Menu", "Manage Plugins..."}));
    // A removed extension stays removed.
    ASSERT_TRUE(QFile::remove(Environment::dataFolder() + "PluginInfo/plain_menu.mxi"));
    // The version is already recorded, so this start installs nothing and the removed manifest is
    // not restored.
    EXPECT_EQ(startUp(), QStringList{"Manage Plugins..."});
}

TEST_F(FirstRun, AFailingPackageStopsTheInstallationAndTheOrderIsNotImported) {
    // A file that is not a valid package stops the installation. Tree_menu is not installed, no
    // version is recorded and plugins.ord is not imported, so the next start tries again.
    ship("a_broken.mxp", "not a package");
    shipPackage("tree_menu");
    ship("plugins.ord", "Zondrivet Tree Menu\n");
    EXPECT_EQ(startUp(), QStringList{"Manage Plugins..."});
    EXPECT_FALSE(RegistryHive::instance().readString(sectionPath({}), "Init Plugins Installed"));
    EXPECT_FALSE(RegistryHive::instance().readDword(sectionPath(kPluginsOrderSection), "Zondrivet Tree Menu"));
}

}  // namespace
