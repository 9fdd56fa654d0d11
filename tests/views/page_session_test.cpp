/*
 * Checks that closing the studio records its open pages in the settings hive and that a new
 * instance reopens the saved ones. restart() destroys the running app and builds and initialises a
 * fresh one, so the new instance can only see what the previous one left in the hive and on disk.
 * openPaths() lists the path of each page window the current instance holds.
 */
#include "core/settings_store.h"
#include "document/page_fixture.h"
#include "platform/registry_hive.h"
#include "views/child_frame.h"

namespace {

class Session : public PageFixture {
protected:
    void restart() {
        app_.reset();
        app_ = std::make_unique<CKestrovaApp>();
        ASSERT_TRUE(app_->InitInstance());
    }
    QStringList openPaths() {
        QStringList paths;
        for (const CChildFrame* frame : pages().PageWindows()) paths << frame->document()->GetPathName();
        return paths;
    }
};

}  // namespace

TEST_F(Session, ThreePagesOneUnsavedAreRecordedAndTheSavedOnesReopen) {
    openPage("<html><body>a</body></html>", "a.html");
    // An untitled page sits between the two saved ones, so the record holds three entries although
    // only two can be reopened.
    pages().NewDocument();
    CKestrovaDoc* b = openPage("<html><body>b</body></html>", "b.html");
    ViewOf(b)->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "x");
    // Hiding the design view on the active page (b.html) is what the Window 1 Has Design entry is
    // expected to record as 0.
    pages().ActivePageWindow()->SetDesignShown(false);

    prompts_.answerMessages({Prompts::No});  // b.html is not saved
    ASSERT_TRUE(app().SaveAllModified());
    RegistryHive& hive = RegistryHive::instance();
    const QString section = sectionPath(kOpenFilesSection);
    // The count includes the untitled page. The test expects b.html at index 1 and the untitled
    // page at index 2 with an empty path.
    EXPECT_EQ(hive.readDword(section, "Number Open Files"), 3u);
    EXPECT_EQ(hive.readString(section, "Active File"), home_.file("b.html").toUtf8());
    EXPECT_EQ(hive.readString(section, "Open File 1"), home_.file("b.html").toUtf8());
    EXPECT_EQ(hive.readString(section, "Open File 2"), QByteArray()) << "the unsaved page";
    EXPECT_EQ(hive.readDword(section, "Window 1 Has Design"), 0u);

    restart();
    // Only a.html and b.html come back, because the untitled page has no file to reopen.
    EXPECT_EQ(openPaths().size(), 2);
    EXPECT_TRUE(openPaths().contains(home_.file("a.html")));
    EXPECT_EQ(app().GetActiveDocument()->GetPathName(), home_.file("b.html"));
    EXPECT_FALSE(pages().ActivePageWindow()->IsDesignShown());
}

TEST_F(Session, NotReadWhenLastDocumentsAreNotShownAndMissingFilesAreSkippedQuietly) {
    openPage("<html></html>", "gone.html");
    ASSERT_TRUE(app().SaveAllModified());
    // Deleting the file after its entry is recorded lets the next start meet an entry whose file
    // is gone.
    QFile::remove(home_.file("gone.html"));
    restart();
    EXPECT_TRUE(openPaths().isEmpty());
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "a vanished page is skipped without a message";

    openPage("<html></html>", "kept.html");
    ASSERT_TRUE(app().SaveAllModified());
    // SaveSettings writes the cleared option before restart, so the new instance reads it and
    // opens none of the recorded pages.
    settings().showLastOpenDocuments.setValue(0);
    ASSERT_TRUE(app().SaveSettings());
    restart();
    EXPECT_TRUE(openPaths().isEmpty());
}
