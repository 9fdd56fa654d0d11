/*
 * Drives the studio's command-line package installation inside the test process.
 * InstallPackagesLater queues a package, the Plugin Manager opens as a modal dialog, and a polling
 * timer reads its rows and closes it once the expected prompt has been recorded. RecordingPrompts
 * records every message and supplies the answers, so a question such as a version conflict can be
 * declined. The tests cover a fresh install, a declined replacement by a repacked newer version,
 * and a missing package.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "app/kestrova_app.h"
#include "dialogs/plugin_manager.h"
#include "platform/environment.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"
#include "ui/main_frame.h"

namespace {

const QString kPackage = QStringLiteral(QUORVANE_TEST_PLUGIN_DIR "/plain_menu.mxp");
// Both texts must match the studio's messages character for character.
const QString kInstalled = QStringLiteral("Plugin installed succesfully");
const QString kFailed = QStringLiteral("Error occured during installation process");
const QString kInstalledModule = QStringLiteral("Plugins/PlainMenu/zd_c_plugin.so");

// A package named on the command line, as main() hands it over: the Plugin
// Manager opens over the main window and installs it.
class PackageArgument : public ::testing::Test {
protected:
    // Members are built in declaration order: home first, then prompts, then app. The app
    // therefore starts inside the temporary home with prompts already recording, and it is
    // destroyed first.
    void SetUp() override { ASSERT_TRUE(app.InitInstance()); }

    // Runs the command-line installation and waits until the manager is up and
    // the last prompt has `lastPrompt` as its text or caption; returns the
    // manager's rows ("name version") at that moment and closes it as the user
    // would. A manager still waiting after a while is closed all the same.
    QStringList installFromCommandLine(const QString& package, const QString& lastPrompt) {
        QStringList rows;
        bool done = false;
        QElapsedTimer waited;
        waited.start();
        QTimer watcher;
        // Runs every 10 ms while the test spins the event loop, including the manager's own modal
        // loop.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            // Nothing happens until the Plugin Manager is the active modal widget.
            auto* manager = qobject_cast<CPluignInstallDlg*>(QApplication::activeModalWidget());
            if (!manager) return;
            const auto& records = prompts.records();
            // The text or the caption may match, because the success message is known by its text
            // and the conflict question by its caption "Version Conflict".
            done = !records.empty() &&
                   (records.back().text == lastPrompt || records.back().caption == lastPrompt);
            // After 20 seconds the rows are read and the manager closes anyway; done stays false,
            // so the check below reports it.
            if (!done && waited.elapsed() < 20000) return;
            for (int i = 0; i < manager->list()->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = manager->list()->topLevelItem(i);
                rows << row->text(0) + " " + row->text(1);
            }
            watcher.stop();
            manager->close();
        });
        watcher.start(10);
        // Installation is only queued here. qWaitFor processes events for up to 30 seconds, until
        // the watcher has stopped itself.
        app.InstallPackagesLater({package});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.isActive(); }, 30000));
        EXPECT_TRUE(done) << "the manager never showed " << qPrintable(lastPrompt);
        return rows;
    }

    // The plain menu package made again with another version in its manifest.
    QString plainMenuVersion(const QString& version) {
        QFile manifest(QStringLiteral(QUORVANE_TEST_PACKAGE_SOURCES "/plain_menu.mxi"));
        if (!manifest.open(QIODevice::ReadOnly)) return {};
        QByteArray text = manifest.readAll();
        // Only the exact text version="1.0" is replaced; without it, the package is packed with
        // its original version.
        text.replace("version=\"1.0\"", "version=\"" + version.toUtf8() + "\"");
        QFile changed(home.file("plain_menu.mxi"));
        if (!changed.open(QIODevice::WriteOnly) || changed.write(text) != text.size()) return {};
        changed.close();
        const QString package = home.file("plain_menu_" + version + ".mxp");
        // QProcess::execute returns the exit code, or a negative value if mxpack could not start
        // or crashed. Only 0 yields a path, and callers treat an empty string as failure.
        const int packed = QProcess::execute(QStringLiteral(QUORVANE_BIN_DIR "/mxpack"),
                                             {"pack", "-C", QUORVANE_TEST_PLUGIN_DIR "/plain_menu", package,
                                              changed.fileName(), "zd_c_plugin.so", "plain_menu.gif"});
        return packed == 0 ? package : QString();
    }

    QStringList pluginButtons() const {
        QStringList names;
        for (QAction* action : app.mainWindow()->pluginsBar()->actions())
            if (!action->isSeparator()) names << action->text();
        return names;
    }

    TempHome home;
    RecordingPrompts prompts;
    CKestrovaApp app;
};

}  // namespace

TEST_F(PackageArgument, APackageIsInstalledThroughThePluginManager) {
    const QStringList rows = installFromCommandLine(kPackage, kInstalled);
    EXPECT_EQ(prompts.messages(), QStringList{kInstalled});
    EXPECT_EQ(rows, QStringList{"Zondrivet Plain Menu 1.0"});
    EXPECT_TRUE(QFileInfo::exists(Environment::dataFolder() + kInstalledModule));
    EXPECT_TRUE(pluginButtons().contains("Zondrivet Plain Menu"));
}

TEST_F(PackageArgument, TheUsualQuestionsAreAskedAndADeclinedReplacementChangesNothing) {
    const QString newer = plainMenuVersion("2.0");
    ASSERT_FALSE(newer.isEmpty());
    // Installing 1.0 first means the 2.0 package meets an installed version and must ask.
    installFromCommandLine(kPackage, kInstalled);
    prompts.clear();
    // The single No answers the replacement question.
    prompts.answerMessages({Prompts::No});
    const QStringList rows = installFromCommandLine(newer, "Version Conflict");
    // A second record would mean something was reported after the refusal.
    ASSERT_EQ(prompts.records().size(), 1u) << "nothing is reported after a declined replacement";
    EXPECT_EQ(prompts.records().front().text,
              "Version 1.0 of Zondrivet Plain Menu plugin is already installed. Do you want to "
              "replace it with version 2.0?");
    // The manager still lists 1.0, and the 1.0 module stays in place.
    EXPECT_EQ(rows, QStringList{"Zondrivet Plain Menu 1.0"});
    EXPECT_TRUE(QFileInfo::exists(Environment::dataFolder() + kInstalledModule));
}

TEST_F(PackageArgument, AMissingPackageIsReportedAndTheStudioGoesOn) {
    // A path in the temporary home that was never created.
    installFromCommandLine(home.file("gone.mxp"), kFailed);
    EXPECT_EQ(prompts.messages().back(), kFailed);
    // The failure is only reported, and the main window stays open.
    EXPECT_TRUE(app.mainWindow()->isVisible());
}
