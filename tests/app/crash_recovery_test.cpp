// The real studio, run in a child process, meets a plug-in that crashes it
// (abort, a null pointer) or never returns (the watchdog asks, the user ends
// the studio). The next start says which plug-in it was, offers to keep it
// off until it is updated, and offers the unsaved pages back byte for byte.
// The child processes are this program again, running one of the DISABLED_
// phases below in the parent's home (inherited through the environment).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <iostream>

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "extensions/extension_installer.h"
#include "platform/environment.h"
#include "pluginrt/plugin_faults.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"
#include "views/child_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"

namespace {

const QByteArray kOnDisk = "<p>saved</p>\n";
const QByteArray kTyped = "<p>typed, never saved: caf\xc3\xa9 \xe2\x82\xac</p>\n";
const QString kPluginName = QStringLiteral("Faulty Menu");

QString pagePath() { return QString::fromLocal8Bit(qgetenv("QUORVANE_TEST_PAGE")); }
QString pluginModule() { return Environment::dataFolder() + "Plugins/Faulty/faulty.so"; }

void type(CKestrovaDoc* page, const QByteArray& text) {
    ViewOf(page)->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                                static_cast<unsigned long>(text.size()), text.constData());
}

// Lists the faulty plug-in (put in place by the parent) as the only one.
void listFaultyPlugin(CKestrovaApp& app) {
    PluginDescription entry;
    entry.name = kPluginName;
    entry.dll = QStringLiteral("/Plugins/Faulty/faulty.so");
    app.extensionInstaller().extensions().entries() = {entry};
    app.plugins().RebuildCatalogue();
}

struct PhaseResult {
    QProcess::ExitStatus status;
    int code;
    QString output;
};

// Runs one phase of this program in a child process.
PhaseResult runPhase(const char* phase, const QByteArray& answers = {}) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUORVANE_TEST_ANSWERS", QString::fromLatin1(answers));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 QStringLiteral("--gtest_filter=CrashRecoveryPhase.DISABLED_%1").arg(phase)});
    child.waitForFinished(180000);
    return {child.exitStatus(), child.exitCode(), QString::fromLocal8Bit(child.readAll())};
}

struct Fault {
    const char* module;
    QProcess::ExitStatus status;
    int exitCode;  // for a normal exit
    QString firstWords;
};

const Fault kAbort{"zd_crashing_plugin.so", QProcess::CrashExit, 0,
                   "The plug-in \"Faulty Menu\" crashed, and Zondrivet Quorvane ended with it."};
const Fault kSegfault{"zd_segfault_plugin.so", QProcess::CrashExit, 0,
                      "The plug-in \"Faulty Menu\" crashed, and Zondrivet Quorvane ended with it."};
const Fault kLoop{"zd_looping_plugin.so", QProcess::NormalExit, 70,
                  "The plug-in \"Faulty Menu\" stopped responding, and Zondrivet Quorvane was ended."};

class CrashRecovery : public ::testing::Test {
protected:
    void TearDown() override { qunsetenv("QUORVANE_TEST_PAGE"); }

    // The studio runs the plug-in with two unsaved pages and ends by it.
    void endBy(const Fault& fault) {
        QFile page(home_.file("page.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly) && page.write(kOnDisk) == kOnDisk.size());
        page.close();
        qputenv("QUORVANE_TEST_PAGE", page.fileName().toLocal8Bit());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pluginModule()).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_TEST_PLUGIN_DIR "/") + fault.module, pluginModule()));
        const PhaseResult ended = runPhase("RunFaultyPlugin");
        ASSERT_EQ(ended.status, fault.status) << ended.output.toStdString();
        const bool hung = fault.status == QProcess::NormalExit;
        if (hung) {
            EXPECT_EQ(ended.code, fault.exitCode) << ended.output.toStdString();
        }
        EXPECT_EQ(ended.output.contains("asked about " + kPluginName), hung) << ended.output.toStdString();
        ASSERT_EQ(recoverySessions().size(), 1);
        const auto marker =
            PluginFaults::ReadMarker(Environment::dataFolder() + "Recovery/" + recoverySessions()[0]);
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->name, kPluginName);
        EXPECT_EQ(marker->path, pluginModule());
    }
    void restart(const Fault& fault, const QByteArray& answers) {
        qputenv("QUORVANE_TEST_FAULT", fault.firstWords.toUtf8());
        const PhaseResult restart = runPhase("Restart", answers);
        EXPECT_EQ(restart.status, QProcess::NormalExit);
        EXPECT_EQ(restart.code, 0) << restart.output.toStdString();
        EXPECT_EQ(pageOnDisk(), kOnDisk) << "the file stays as it was until the page is saved";
        EXPECT_EQ(recoverySessions(), QStringList()) << "both ends after the fault were clean";
    }

    QByteArray pageOnDisk() const {
        QFile page(home_.file("page.html"));
        return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
    }
    QStringList recoverySessions() const {
        return QDir(Environment::dataFolder() + "Recovery/").entryList({"session-*"}, QDir::Dirs);
    }

    TempHome home_;
};

}  // namespace

// Answers: keep the plug-in off?, restore the pages?
TEST_F(CrashRecovery, AnAbortingPluginIsNamedAndThePagesComeBack) {
    endBy(kAbort);
    restart(kAbort, "no yes");
}

TEST_F(CrashRecovery, ASegfaultingPluginCanBeKeptOffUntilItIsUpdated) {
    endBy(kSegfault);
    restart(kSegfault, "yes no");
}

TEST_F(CrashRecovery, ALoopingPluginEndsTheStudioOnTheUsersWord) {
    endBy(kLoop);
    restart(kLoop, "yes yes");
}

// Child phase: edits the page and an untitled one, then runs the plug-in.
// Returning from here is a failure.
TEST(CrashRecoveryPhase, DISABLED_RunFaultyPlugin) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    RecordingPrompts prompts;
    PluginWatchdog::SetInterval(300);
    CKestrovaApp::SetHungPluginQuestion([](const QString& plugin, const std::function<bool()>& stillStuck) {
        std::cout << "asked about " << plugin.toStdString() << std::endl;
        return stillStuck();
    });
    CKestrovaApp app;
    ASSERT_TRUE(app.InitInstance());
    CKestrovaDoc* page = app.docTemplate()->OpenDocumentFile(pagePath());
    ASSERT_NE(page, nullptr);
    type(page, kTyped);
    type(app.docTemplate()->NewDocument(), kTyped);
    listFaultyPlugin(app);
    app.plugins().item(0)->action()->trigger();
    FAIL() << "the plug-in did not end the studio";
}

// Child phase: starts again and answers the questions as told.
TEST(CrashRecoveryPhase, DISABLED_Restart) {
    const QList<QByteArray> answers = qgetenv("QUORVANE_TEST_ANSWERS").split(' ');
    ASSERT_EQ(answers.size(), 2);
    const bool holdOff = answers[0] == "yes";
    const bool restore = answers[1] == "yes";
    RecordingPrompts prompts;
    prompts.answerMessages({holdOff ? Prompts::Yes : Prompts::No, restore ? Prompts::Yes : Prompts::No});
    {
        CKestrovaApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(prompts.records().size(), 2u);
        const RecordingPrompts::Record& fault = prompts.records()[0];
        EXPECT_EQ(fault.buttons, Prompts::Buttons::YesNo);
        EXPECT_EQ(fault.text, QString::fromUtf8(qgetenv("QUORVANE_TEST_FAULT")) +
                                  "\n\nDo you want to keep this plug-in off until it is updated? Its button "
                                  "leaves the Plugins bar until a new version of it is installed.");
        const RecordingPrompts::Record& pages = prompts.records()[1];
        EXPECT_EQ(pages.buttons, Prompts::Buttons::YesNo);
        EXPECT_TRUE(pages.text.contains(pagePath() + "\nPage")) << pages.text.toStdString();

        const QList<CChildFrame*> windows = app.docTemplate()->PageWindows();
        if (restore) {
            ASSERT_EQ(windows.size(), 2);
            CKestrovaDoc* page = windows[0]->document();
            EXPECT_EQ(page->GetPathName(), pagePath());
            EXPECT_TRUE(page->IsModified());
            EXPECT_EQ(page->GetEditorText(), kOnDisk + kTyped);
            EXPECT_EQ(windows[1]->document()->GetPathName(), QString());
            EXPECT_TRUE(windows[1]->document()->GetEditorText().endsWith(kTyped));
        } else {
            EXPECT_EQ(windows.size(), 0);
        }
        listFaultyPlugin(app);
        EXPECT_EQ(app.plugins().count(), holdOff ? 0 : 1);
    }
    // A third start finds nothing left to offer; an updated module is back.
    prompts.clear();
    QFile module(pluginModule());
    ASSERT_TRUE(module.open(QIODevice::Append) && module.write("update", 6) == 6);
    module.close();
    CKestrovaApp again;
    ASSERT_TRUE(again.InitInstance());
    EXPECT_EQ(prompts.messages(), QStringList());
    listFaultyPlugin(again);
    EXPECT_EQ(again.plugins().count(), 1);
}
