// The page model on its own: no windows, no studio, an editor held in memory.
#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include "core/settings_store.h"
#include "document/kestrova_doc.h"
#include "document/page_editor.h"
#include "document/page_encoding.h"
#include "document/page_events.h"
#include "document/page_host.h"
#include "document/text_update.h"
#include "support/growth.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

namespace {

// Keeps the page text in a plain byte array, so whatever the document loads can be read straight
// from `text`, and a test can change the text by assigning to it. Position, read-only state and
// undo are ignored. The modified flag comes only from comparing `text` with `savedText`.
class MemoryEditor : public PageEditor {
public:
    QByteArray EditorText() const override { return text; }
    qsizetype EditorLength() const override { return text.size(); }
    QByteArrayView EditorBytes() const override { return text; }
    void SetEditorText(const QByteArray& newText) override { text = newText; }
    void LoadEditorText(const QByteArray& newText) override { text = newText; }
    // The size hint is ignored. The text is rebuilt from nothing by appending each piece in the
    // order the feed delivers it, so a feed that sends no piece leaves the editor empty.
    void LoadEditorPieces(qsizetype, const PieceFeed& feed) override {
        text.clear();
        feed([this](const QByteArray& piece) { text += piece; });
    }
    void EmptyUndoBuffer() override {}
    // Modified exactly when the text differs from the last save point, so putting the saved text
    // back by hand counts as unmodified again.
    bool EditorModified() const override { return text != savedText; }
    void SetSavePoint() override { savedText = text; }
    void SetEditorReadOnly(bool) override {}
    int CurrentPosition() const override { return 0; }
    void GotoPosition(int) override {}

    QByteArray text;
    QByteArray savedText;
};

// A host whose settings, events, update counter and timer are its own members, so each fixture
// gets fresh ones. The accessors are const but hand out non-const references, which is why those
// members are mutable. `recent` keeps each path passed to addToRecentFiles, in call order.
class MemoryHost : public PageHost {
public:
    CZDKSettings& settings() const override { return settings_; }
    QString currentSiteRoot() const override { return {}; }
    PageEvents& pageEvents() const override { return events_; }
    TextUpdateCounter& textUpdates() const override { return updates_; }
    // The host never starts this timer itself, so a test can read isActive to see whether the
    // document scheduled a refresh.
    QTimer* refreshTimer() const override { return &timer_; }
    void repaintFrame() const override {}
    bool isRestoring() const override { return false; }
    void addToRecentFiles(const QString& path) override { recent << path; }

    QStringList recent;

private:
    mutable CZDKSettings settings_;
    mutable PageEvents events_;
    mutable TextUpdateCounter updates_;
    mutable QTimer timer_;
};

// Members are built in declaration order, so `host` exists before `doc` takes it by reference. The
// constructor attaches the editor before any test body runs. Destruction runs in reverse, so `doc`
// goes before the host and editor it uses.
class PageModel : public ::testing::Test {
protected:
    PageModel() { doc.SetView(&editor); }

    // The bytes go under the temporary home and the full path is returned. A failed open or a
    // short write is only a non-fatal failure, and the path is still returned so the test carries
    // on.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(home.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return file.fileName();
    }

    TempHome home;
    RecordingPrompts prompts;
    MemoryEditor editor;
    MemoryHost host;
    CKestrovaDoc doc{host};
};

// The test requires InProgress to stay true after the inner scope ends and to turn false only once
// the outer scope has ended too.
TEST(TextUpdateCounter, NestedScopesKeepItSetUntilTheOutermostEnds) {
    TextUpdateCounter counter;
    {
        TextUpdateCounter::Scope outer(counter);
        { TextUpdateCounter::Scope inner(counter); }
        EXPECT_TRUE(counter.InProgress()) << "the inner scope must not clear the outer one's mark";
    }
    EXPECT_FALSE(counter.InProgress());
}

// Decoding reads no global state: the same bytes give the same code page
// whatever else has or has not started.
TEST(PageDeclaration, NamesTheCodePage) {
    // Each declaration is paired with the value CharsetFromDeclaration must give, with -1 where
    // nothing usable is declared. Between them the cases cover an empty charset value and a bare
    // `charset=utf-8` outside any tag. They also check that the word charset in a script or in
    // text does not hide a later meta. An XML declaration counts only at the very start, with
    // leading spaces allowed, and a meta after it wins. A utf-16 declaration yields the same value
    // as utf-8.
    struct Case {
        const char* text;
        int codePage;
    } cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", 65001},
        {"<meta charset=\"utf-8\">", 65001},
        {"<meta charset='shift_jis'>", 932},
        {"content=\"text/html; charset=windows-1251; x\"", 1251},
        {"<meta charset=\"utf-16\">", 65001},
        {"<meta charset=utf-8>\n<title>x</title>", 65001},
        {"<meta charset=big5/>", 950},
        {"<meta charset = \"windows-1251\">", 1251},
        {"<meta charset=\n'euc-jp' >", 51932},
        {"<meta charset=\"\">", -1},
        {"<script>var charset = 'x';</script><meta charset=\"utf-8\">", 65001},
        {"<p>the charset matters</p><meta charset=\"koi8-r\">", 20866},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html>", 65001},
        {" <?xml version='1.0' encoding = 'iso-8859-2' ?><html>", 28592},
        {"<?xml version=\"1.0\"?><p>encoding=\"utf-8\"</p>", -1},
        {"<html><?xml version=\"1.0\" encoding=\"utf-8\"?>", -1},
        {"<?xml encoding=\"utf-8\"?><meta charset=\"big5\">", 950},
        {"charset=utf-8", -1},
        {"charset", -1},
        {"", -1},
    };
    // The text is streamed after the check so a failure names the case that broke.
    for (const Case& c : cases) EXPECT_EQ(CharsetFromDeclaration(c.text), c.codePage) << c.text;
}

// Each unfinished "charset=" used to be read to the end of the page: two
// megabytes of them took minutes, the time growing with the square of their number.
TEST(PageDeclaration, ManyUnfinishedDeclarationsAreReadInOnePass) {
    // Each page is `count` unfinished "charset=" prefixes with one real meta at the end, so the
    // answer is found only after the scan passes all of them. At 8 bytes each, 250000 prefixes
    // make 2000000 bytes before the meta.
    const auto pageOf = [](qsizetype count) {
        return QByteArray("charset=").repeated(count) + "<meta charset=\"utf-8\">";
    };
    EXPECT_EQ(CharsetFromDeclaration(pageOf(250000)), 65001);
    // Starting from 30000 declarations, the growth factor is compared with 6. A scan that is
    // linear in the page size gives about 4, while one quadratic in the number of declarations
    // gives about 16. The bound leaves room for timing noise.
    const double growth = fourfoldGrowthOf(30000, pageOf, [](const QByteArray& page) {
        EXPECT_EQ(CharsetFromDeclaration(page), 65001);
    });
    EXPECT_LT(growth, 6.0) << "four times the declarations took " << growth << " times as long";
}

// Without a declaration the default charset decides. A known default gives its code page and text
// decoded through it, while an absent or unknown default gives 0. Only the first case checks the
// text. The first field of the defaults is false throughout.
TEST(PageDecoding, TheFallbackComesFromTheDefaultsGiven) {
    const QByteArray cyrillic("\xCF\xF0\xE8\xE2\xE5\xF2");  // "Привет" in windows-1251
    struct Case {
        const char* name;
        EncodingDefaults defaults;
        int codePage;
    } cases[] = {
        {"default charset", {false, QStringLiteral("windows-1251")}, 1251},
        {"no default", {false, QString()}, 0},
        {"unknown default", {false, QStringLiteral("x-none")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page text comes back as UTF-8 bytes, which is why it is compared through fromUtf8.
        const DecodedPage page = DecodePage(cyrillic, c.defaults);
        EXPECT_EQ(page.codePage, c.codePage);
        if (c.codePage == 1251) {
            EXPECT_EQ(QString::fromUtf8(page.text), QStringLiteral("Привет"));
        }
    }
    // The meta is put in front of the same bytes, so the only difference from the first case is
    // the declaration.
    const QByteArray declared = "<meta charset=\"utf-8\">" + cyrillic;
    EXPECT_EQ(DecodePage(declared, {false, QStringLiteral("windows-1251")}).codePage, 65001)
        << "a declaration wins over the default";
}

// Opening turns the file's CRLF into LF in the editor, leaves the page unmodified, adds the path
// to the recent list and starts no refresh. An edit marks the page modified, appends the marker to
// the title and starts the refresh timer. Saving writes CRLF again, clears the modified state and
// raises no prompt.
TEST_F(PageModel, OpensEditsAndSavesThroughItsEditor) {
    const QString path = writeFile("p.html", "<p>one</p>\r\n");
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(editor.text, "<p>one</p>\n");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(host.recent, QStringList{path});
    EXPECT_FALSE(host.refreshTimer()->isActive()) << "the program's own text schedules no refresh";

    // Assigning to the editor's text changes it without the document noticing. OnTextModified is
    // the call that reports the edit, as a real editor's change would.
    editor.text = "<p>two</p>\n";
    doc.OnTextModified();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "p.html" + CKestrovaDoc::ModifiedMarker);
    EXPECT_TRUE(host.refreshTimer()->isActive()) << "the user's edit schedules the refresh";

    ASSERT_TRUE(doc.OnSaveDocument(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("<p>two</p>\r\n"));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(prompts.messages().isEmpty());
}

}  // namespace
