#include "views/page_recovery.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>

#include "core/recovery_store.h"
#include "document/page_fixture.h"
#include "platform/environment.h"

namespace {

QString recoveryRoot() {
    return Environment::dataFolder() + "Recovery/";
}

// The records the studios in this home keep now.
QList<RecoveryRecord> keptRecords() {
    QList<RecoveryRecord> records;
    const QDir root(recoveryRoot());
    for (const QString& session : root.entryList({"session-*"}, QDir::Dirs)) {
        const QDir folder(root.filePath(session));
        for (const QString& name : folder.entryList({"page-*.rec"}, QDir::Files)) {
            QFile file(folder.filePath(name));
            RecoveryRecord record;
            QString error;
            if (file.open(QIODevice::ReadOnly) &&
                RecoveryStore::parse(file.readAll(), record, error))
                records << record;
        }
    }
    return records;
}

QList<RecoveryRecord> waitForRecords(qsizetype count) {
    QDeadlineTimer deadline(10000);
    while (keptRecords().size() != count && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return keptRecords();
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void type(CKestrovaDoc* page, const QByteArray& text) {
    ViewOf(page)->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                                static_cast<unsigned long>(text.size()), text.constData());
}

class PageRecoveryTest : public PageFixture {
  protected:
    void SetUp() override {
        PageRecovery::SetSaveInterval(20);
        PageFixture::SetUp();
    }
    void TearDown() override {
        PageFixture::TearDown();
        PageRecovery::SetSaveInterval(0);
    }
};

}  // namespace

// Modified pages are written on the timer, a saved page's record goes at once,
// and a clean end leaves no records.
TEST_F(PageRecoveryTest, ModifiedPagesAreKeptUntilSavedOrTheStudioEnds) {
    CKestrovaDoc* page = openPage("<p>old</p>");
    type(page, "new");
    CKestrovaDoc* untitled = pages().NewDocument();
    type(untitled, "draft");

    QList<RecoveryRecord> kept = waitForRecords(2);
    ASSERT_EQ(kept.size(), 2);
    std::sort(kept.begin(), kept.end(), [](auto& a, auto& b) { return a.path > b.path; });
    EXPECT_EQ(kept[0].path, page->GetPathName());
    EXPECT_EQ(kept[0].text, "<p>old</p>new");
    EXPECT_EQ(kept[1].path, QString());
    EXPECT_EQ(kept[1].title, untitled->GetTitle().chopped(CKestrovaDoc::ModifiedMarker.size()));
    EXPECT_TRUE(kept[1].text.endsWith("draft"));

    ASSERT_TRUE(page->DoSave(page->GetPathName(), true));
    EXPECT_EQ(keptRecords().size(), 1) << "the saved page's record goes with the save";

    app_.reset();
    EXPECT_EQ(QDir(recoveryRoot()).entryList({"session-*"}, QDir::Dirs), QStringList());
}

// Pages a crashed studio kept come back modified, with the encoding they had,
// while their files stay as they were; a damaged record is reported and skipped.
TEST(PageRecoveryStart, RestoresKeptPagesAndSkipsDamagedRecords) {
    TempHome home;
    const QString path = home.file("latin.html");
    const QByteArray onDisk = "<p>Caf\xE9</p>";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(onDisk) == onDisk.size());
    }
    QString crashedFolder;
    {
        RecoveryStore crashed(recoveryRoot());
        QString error;
        ASSERT_TRUE(crashed.open(error));
        ASSERT_TRUE(crashed.write(
            1, {path, "latin.html", 28591, 0, "<p>Caf\xC3\xA9 cr\xC3\xA8me</p>"}, error));
        ASSERT_TRUE(crashed.write(2, {"", "Page7", 0, 0, "<p>draft</p>"}, error));
        ASSERT_TRUE(crashed.write(3, {"", "Page8", 0, 0, "<p>lost</p>"}, error));
        crashedFolder = crashed.folder();
    }
    QFile damaged(crashedFolder + "page-3.rec");
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite) && damaged.resize(damaged.size() - 1));
    damaged.close();

    RecordingPrompts prompts;
    prompts.answerMessages({Prompts::Ok, Prompts::Yes});
    CKestrovaApp app;
    ASSERT_TRUE(app.InitInstance());
    const QStringList messages = prompts.messages();
    ASSERT_EQ(messages.size(), 2) << messages.join("\n---\n").toStdString();
    EXPECT_TRUE(messages[0].contains("page-3.rec")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains(path + "\nPage7\n")) << messages[1].toStdString();
    EXPECT_FALSE(messages[1].contains("Page8"));

    QList<CChildFrame*> windows = app.docTemplate()->PageWindows();
    ASSERT_EQ(windows.size(), 2);
    CKestrovaDoc* latin = windows[0]->document();
    EXPECT_EQ(latin->GetPathName(), path);
    EXPECT_TRUE(latin->IsModified());
    EXPECT_EQ(latin->GetEditorText(), "<p>Caf\xC3\xA9 cr\xC3\xA8me</p>");
    EXPECT_EQ(contentsOf(path), onDisk) << "the file waits for a save";
    EXPECT_EQ(windows[1]->document()->GetEditorText(), "<p>draft</p>");
    EXPECT_TRUE(windows[1]->document()->IsModified());

    EXPECT_FALSE(QFileInfo::exists(crashedFolder)) << "the old records are gone once offered";
    EXPECT_EQ(keptRecords().size(), 2) << "the restored pages are kept by this studio at once";

    ASSERT_TRUE(latin->DoSave(path, true));
    EXPECT_EQ(contentsOf(path), "<p>Caf\xE9 cr\xE8me</p>");
}
