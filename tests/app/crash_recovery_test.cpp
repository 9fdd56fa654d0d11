// The real studio, run in a child process, loses a page to a plug-in that
// crashes it; the next start offers the page back. The child processes are
// this program again, running one of the DISABLED_ phases below in the
// parent's home (inherited through the environment).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "extensions/extension_installer.h"
#include "platform/environment.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"
#include "views/child_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"

namespace {

const QByteArray kOnDisk = "<p>saved</p>\n";
const QByteArray kTyped = "<p>typed, never saved</p>\n";

QString pagePath() {
    return QString::fromLocal8Bit(qgetenv("QUORVANE_TEST_PAGE"));
}

void type(CKestrovaDoc* page, const QByteArray& text) {
    ViewOf(page)->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                                static_cast<unsigned long>(text.size()), text.constData());
}

// Installs the crashing plug-in as the only one in the catalogue.
void installCrashingPlugin(CKestrovaApp& app) {
    const QString folder = Environment::dataFolder() + "Plugins/Crash/";
    QDir().mkpath(folder);
    QFile::copy(QStringLiteral(QUORVANE_TEST_PLUGIN_DIR "/zd_crashing_plugin.so"),
                folder + "crash.so");
    PluginDescription entry;
    entry.name = QStringLiteral("Crashing Menu");
    entry.dll = QStringLiteral("/Plugins/Crash/crash.so");
    app.extensionInstaller().extensions().entries() = {entry};
    app.plugins().RebuildCatalogue();
}

struct PhaseResult {
    QProcess::ExitStatus status;
    int code;
    QString output;
};

// Runs one phase of this program in a child process.
PhaseResult runPhase(const char* phase, const QByteArray& answer = {}) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUORVANE_TEST_ANSWER", QString::fromLatin1(answer));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 QStringLiteral("--gtest_filter=CrashRecoveryPhase.DISABLED_%1").arg(phase)});
    child.waitForFinished(180000);
    return {child.exitStatus(), child.exitCode(), QString::fromLocal8Bit(child.readAll())};
}

class CrashRecovery : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile page(home_.file("page.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly) && page.write(kOnDisk) == kOnDisk.size());
        page.close();
        qputenv("QUORVANE_TEST_PAGE", page.fileName().toLocal8Bit());
        const PhaseResult crash = runPhase("CrashInAPlugin");
        ASSERT_EQ(crash.status, QProcess::CrashExit) << crash.output.toStdString();
    }
    void TearDown() override { qunsetenv("QUORVANE_TEST_PAGE"); }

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

TEST_F(CrashRecovery, TheNextStartRestoresThePagesWhenTheUserSaysYes) {
    const PhaseResult restart = runPhase("Restart", "yes");
    EXPECT_EQ(restart.status, QProcess::NormalExit);
    EXPECT_EQ(restart.code, 0) << restart.output.toStdString();
    EXPECT_EQ(pageOnDisk(), kOnDisk);
    EXPECT_EQ(recoverySessions(), QStringList()) << "both ends after the crash were clean";
}

TEST_F(CrashRecovery, TheNextStartDropsThePagesWhenTheUserSaysNo) {
    const PhaseResult restart = runPhase("Restart", "no");
    EXPECT_EQ(restart.status, QProcess::NormalExit);
    EXPECT_EQ(restart.code, 0) << restart.output.toStdString();
    EXPECT_EQ(pageOnDisk(), kOnDisk);
    EXPECT_EQ(recoverySessions(), QStringList());
}

// Child phase: edits the page and an untitled one, then runs the plug-in that
// aborts. Returning from here is a failure.
TEST(CrashRecoveryPhase, DISABLED_CrashInAPlugin) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    RecordingPrompts prompts;
    CKestrovaApp app;
    ASSERT_TRUE(app.InitInstance());
    CKestrovaDoc* page = app.docTemplate()->OpenDocumentFile(pagePath());
    ASSERT_NE(page, nullptr);
    type(page, kTyped);
    type(app.docTemplate()->NewDocument(), kTyped);
    installCrashingPlugin(app);
    app.plugins().item(0)->action()->trigger();
    FAIL() << "the plug-in did not end the studio";
}

// Child phase: starts again and answers the recovery question as told.
TEST(CrashRecoveryPhase, DISABLED_Restart) {
    const bool yes = qgetenv("QUORVANE_TEST_ANSWER") == "yes";
    RecordingPrompts prompts;
    prompts.answerMessages({yes ? Prompts::Yes : Prompts::No});
    {
        CKestrovaApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(prompts.records().size(), 1u);
        const RecordingPrompts::Record& question = prompts.records()[0];
        EXPECT_EQ(question.buttons, Prompts::Buttons::YesNo);
        EXPECT_TRUE(question.text.contains(pagePath() + "\nPage")) << question.text.toStdString();

        const QList<CChildFrame*> windows = app.docTemplate()->PageWindows();
        if (yes) {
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
    }
    // A third start finds nothing left to offer.
    prompts.clear();
    CKestrovaApp again;
    ASSERT_TRUE(again.InitInstance());
    EXPECT_EQ(prompts.messages(), QStringList());
}
