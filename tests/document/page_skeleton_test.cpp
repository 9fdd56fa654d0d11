/*
 * Checks the text a new page starts with and how it is named. The NewPage fixture provides the
 * settings, the page list and a temporary home. The default document type picks the skeleton,
 * while the charset and line-break settings fill in the head. New pages are titled Page1, Page2
 * and so on, and DefaultPageName builds the name Save As proposes.
 */
#include "document/page_skeleton.h"

#include "document/page_fixture.h"

namespace {

using NewPage = PageFixture;

// Types 1 and 2 put a doctype before the html element and type 0 has none. With no charset set,
// each skeleton declares iso-8859-1 and uses CRLF throughout. A fresh page is not modified.
TEST_F(NewPage, SkeletonsOfTheThreeDocumentTypes) {
    struct Case {
        int documentType;
        QByteArray text;
    } cases[] = {
        {1,
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
         "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n<html>\r\n<head>\r\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n\r\n"
         "</head>\r\n<body>\r\n\r\n</body>\r\n</html>"},
        {2,
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"/>\r\n\r\n"
         "</head>\r\n<body>\r\n\r\n</body>\r\n</html>"},
        {0,
         "<html>\r\n<head>\r\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n\r\n"
         "</head>\r\n<body>\r\n\r\n</body>\r\n</html>"},
    };
    for (const Case& c : cases) {
        // The setting is changed before each NewDocument, so every iteration builds its page from
        // the type set just above.
        settings().defaultDocumentType.setValue(c.documentType);
        CKestrovaDoc* doc = pages().NewDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetEditorText(), c.text) << c.documentType;
        EXPECT_FALSE(doc->IsModified());
    }
}

TEST_F(NewPage, CharsetAndLineBreakComeFromTheSettings) {
    settings().defaultDocumentType.setValue(0);
    settings().encodeType.setValue(QStringLiteral("utf-8"));
    // With the line-break setting at 2 the expected text uses LF only after the head tag and after
    // the meta line. The other line breaks of the skeleton stay CRLF.
    settings().returnCaretType.setValue(2);
    CKestrovaDoc* doc = pages().NewDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetEditorText(),
              "<html>\r\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
              "charset=utf-8\">\n\r\n</head>\r\n<body>\r\n\r\n</body>\r\n</html>");
}

TEST_F(NewPage, TitlesCountUpAndSavedNewPageKeepsItsEncoding) {
    CKestrovaDoc* first = pages().NewDocument();
    CKestrovaDoc* second = pages().NewDocument();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetTitle(), "Page1");
    EXPECT_EQ(second->GetTitle(), "Page2");
    const QString path = home_.file("n.html");
    ASSERT_TRUE(second->DoSave(path, true));
    // The code page the new page was given survives the save, and the title becomes the file name.
    EXPECT_EQ(second->CodePage, 28591);
    EXPECT_EQ(second->GetTitle(), "n.html");
    EXPECT_TRUE(readFile(path).startsWith("<!DOCTYPE HTML PUBLIC"));
}

// From these cases: a trailing " *" is dropped, and the title is cut at the first of `?*#%;/\`. An
// empty extension becomes ".html", and the site root is joined with exactly one slash whether or
// not it ends in one.
TEST(DefaultPageName, FromTheTitle) {
    struct Case {
        const char* title;
        const char* extension;
        const char* siteRoot;
        const char* name;
    } cases[] = {
        {"Page3 *", ".html", "", "Page3.html"},
        {"Page3", ".htm", "/site/", "/site/Page3.htm"},
        {"Page3", ".html", "/site", "/site/Page3.html"},
        {"a?b*c", ".html", "", "a.html"},
        {"we#b%x;y/z\\w", ".html", "", "we.html"},
        {"Page4", "", "", "Page4.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultPageName(c.title, c.extension, c.siteRoot), QString(c.name)) << c.title;
}

TEST_F(NewPage, SaveAsProposesTheDefaultName) {
    CKestrovaDoc* doc = pages().NewDocument();
    ASSERT_NE(doc, nullptr);
    // Appending one character through the editor marks the page modified, which shows in the
    // title.
    ViewOf(doc)->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, "x");
    EXPECT_EQ(doc->GetTitle(), "Page1 *");
    // RecordingPrompts answers the save dialog with no path, so DoSave fails. The recorded dialog
    // carries the proposed default name, and the title stays unchanged.
    EXPECT_FALSE(doc->DoSave(QString(), true));  // the dialog is cancelled
    ASSERT_EQ(prompts_.records().size(), 1u);
    EXPECT_EQ(prompts_.records()[0].kind, RecordingPrompts::Kind::SaveFile);
    EXPECT_EQ(prompts_.records()[0].folder, "Page1.html");
    EXPECT_EQ(doc->GetTitle(), "Page1 *");
}

}  // namespace
