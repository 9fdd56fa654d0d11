// Pages whose files other programs change while they are open: written in
// place, replaced by a rename (as editors and version control do), removed.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "document/page_fixture.h"
#include "views/disk_change_bar.h"

namespace {

const QByteArray kMine = "<p>mine</p>\n";
const QByteArray kTheirs = "<p>theirs, written by another program</p>\n";
const QString kChanged = QStringLiteral(
    "Another program changed this page's file. Reload it, or keep your version (saving will ask "
    "before writing over the other).");
const QString kGone = QStringLiteral("Another program deleted or moved this page's file.");

void writeInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void replaceByRename(const QString& path, const QByteArray& bytes) {
    writeInPlace(path + ".new", bytes);
    ASSERT_TRUE(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) == 0);
}

class DiskChanges : public PageFixture {
protected:
    DiskChangeBar* bar(CKestrovaDoc* page) {
        return static_cast<CChildFrame*>(page->parent())->diskChangeBar();
    }
    // Waits for the bar to say `text` (empty: to be hidden).
    bool barSays(CKestrovaDoc* page, const QString& text) {
        return QTest::qWaitFor([&] {
            return text.isEmpty() ? bar(page)->isHidden()
                                  : !bar(page)->isHidden() && bar(page)->message()->text() == text;
        }, 30000);
    }
    static void type(CKestrovaDoc* page, const QByteArray& text) {
        ViewOf(page)->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()),
                                    text.constData());
    }
    QString saveQuestion(const QString& path, const QString& kept) const {
        return path + "\nAnother program changed this file after it was opened here.\nDo you want to save "
                      "this page over it? The other version will be kept as " + kept + ".";
    }
};

}  // namespace

// Whichever way the other program writes, the bar says so at once, and a save
// asks first and keeps the other version beside the page.
TEST_F(DiskChanges, AChangedFileIsToldAndNeverSilentlyWrittenOver) {
    const std::pair<const char*, std::function<void(const QString&, const QByteArray&)>> ways[] = {
        {"in place", writeInPlace}, {"by rename", replaceByRename}};
    for (const auto& [way, write] : ways) {
        const QString name = QStringLiteral("%1.html").arg(QString::fromLatin1(way).replace(' ', '-'));
        CKestrovaDoc* page = openPage(kMine, name);
        ASSERT_NE(page, nullptr);
        const QString path = page->GetPathName();
        type(page, "<p>typed</p>\n");
        write(path, kTheirs);
        ASSERT_TRUE(barSays(page, kChanged)) << way;
        EXPECT_TRUE(bar(page)->reloadButton()->isVisibleTo(bar(page))) << way;

        const QString kept = home_.file(name.chopped(5) + " (changed on disk).html");
        prompts_.answerMessages({Prompts::Yes});
        EXPECT_TRUE(page->Save()) << way;
        EXPECT_EQ(prompts_.messages(), QStringList{saveQuestion(path, kept)}) << way;
        EXPECT_EQ(readFile(kept), kTheirs) << way;
        EXPECT_EQ(readFile(path), "<p>mine</p>\r\n<p>typed</p>\r\n") << way;
        EXPECT_TRUE(barSays(page, {})) << way;

        // Saved again with nothing changed on disk: no question.
        prompts_.clear();
        type(page, "<p>more</p>\n");
        EXPECT_TRUE(page->Save());
        EXPECT_EQ(prompts_.messages(), QStringList()) << way;
    }
}

TEST_F(DiskChanges, ReloadKeepMineAndQuietReload) {
    CKestrovaDoc* page = openPage(kMine);
    ASSERT_NE(page, nullptr);
    const QString path = page->GetPathName();

    writeInPlace(path, kTheirs);
    ASSERT_TRUE(barSays(page, kChanged));
    bar(page)->reloadButton()->click();
    EXPECT_EQ(page->GetEditorText(), kTheirs);
    EXPECT_FALSE(page->IsModified());
    EXPECT_TRUE(bar(page)->isHidden());

    // Keep mine: the page stays as it is, counts as modified, and a save still asks.
    writeInPlace(path, kMine);
    ASSERT_TRUE(barSays(page, kChanged));
    bar(page)->keepMineButton()->click();
    EXPECT_TRUE(bar(page)->isHidden());
    EXPECT_TRUE(page->IsModified());
    prompts_.answerMessages({Prompts::No});
    EXPECT_FALSE(page->Save());
    EXPECT_EQ(readFile(path), kMine) << "declined: the other version stays";

    // Chosen in Preferences: an unmodified page just follows its file.
    settings().reloadChangedPages.setValue(1);
    ASSERT_TRUE(page->ReloadFromDisk());
    writeInPlace(path, kTheirs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->GetEditorText() == kTheirs; }, 30000));
    EXPECT_TRUE(bar(page)->isHidden());
    EXPECT_EQ(prompts_.messages().size(), 1);
}

// A removed file is told too; a save writes it again where it was, and a page
// whose folder is gone says why it asks for a new place.
TEST_F(DiskChanges, ARemovedFileOrFolder) {
    QDir().mkpath(home_.file("site"));
    CKestrovaDoc* page = openPage(kMine, "site/gone.html");
    ASSERT_NE(page, nullptr);
    const QString path = page->GetPathName();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(barSays(page, kGone));
    EXPECT_FALSE(bar(page)->reloadButton()->isVisibleTo(bar(page)));
    EXPECT_TRUE(page->Save());
    EXPECT_EQ(readFile(path), "<p>mine</p>\r\n");
    EXPECT_TRUE(barSays(page, {}));
    EXPECT_EQ(prompts_.messages(), QStringList());

    ASSERT_TRUE(QDir(home_.file("site")).removeRecursively());
    const QString elsewhere = home_.file("kept.html");
    prompts_.answerPaths({elsewhere});
    EXPECT_TRUE(page->Save());
    EXPECT_EQ(prompts_.messages(),
              (QStringList{path + "\nThe folder of this page no longer exists. Please choose where to save it.",
                           "Do you want to correct links?"}));
    EXPECT_EQ(readFile(elsewhere), "<p>mine</p>\r\n");
}
