/*
 * Calls the slots of the callback table that the application hands to the design engine, as the
 * engine would, and checks their effect on the active page and its editor. SetPageHtml takes text
 * only in design edit mode. It turns CRLF into LF, keeps the caret, and leaves the page's preview,
 * mark and sync flags set. With no page open, the reading slots answer empty text or zero.
 * Otherwise they give text ranges, the preview with a base element, and the page path, and the
 * moving slots set the caret and anchor.
 */
#include "document/page_fixture.h"
#include "views/callback_manager.h"

namespace {

class Callbacks : public PageFixture {
protected:
    CCallbacks* engine() { return app().engineCallbacks(); }
    // Every slot takes the callbacks object itself as its first argument, so each call below
    // passes engine() back in.
    const CCallbacksVtbl& table() { return *engine()->vtbl; }
    CKestrovaView* editor() { return ViewOf(app().GetActiveDocument()); }
};

}  // namespace

TEST_F(Callbacks, EditedHtmlIsTakenOnlyInEditModeAndKeepsTheCaret) {
    CKestrovaDoc* page = openPage("<html><body>old</body></html>");
    // The caret is put at 8 first, so the edit below can show that it stays there.
    editor()->GotoPosition(8);

    app().DesignEditMode = 0;
    table().SetPageHtml(engine(), "<html><body>ignored</body></html>");
    EXPECT_EQ(page->GetEditorText(), "<html><body>old</body></html>");

    app().DesignEditMode = 1;
    // All three flags are cleared first, so the checks below show that SetPageHtml set them.
    page->PreviewCurrent = page->DesignEngineMark = page->DesignInSync = false;
    table().SetPageHtml(engine(), "<html>\r\n<body>new</body></html>");
    EXPECT_EQ(page->GetEditorText(), "<html>\n<body>new</body></html>");
    EXPECT_EQ(editor()->CurrentPosition(), 8);
    EXPECT_TRUE(page->PreviewCurrent) << "program-made text schedules no refresh";
    EXPECT_TRUE(page->DesignEngineMark);
    EXPECT_TRUE(page->DesignInSync);
    EXPECT_FALSE(app().TextUpdateInProgress.InProgress());
}

TEST_F(Callbacks, SlotsReadAndMoveTheActivePage) {
    const char* text = "unchanged";
    table().GetPreviewText(engine(), &text);
    EXPECT_STREQ(text, "") << "no page: empty";
    EXPECT_EQ(table().GetPreviewCurrent(engine()), 0);

    CKestrovaDoc* page = openPage("<html><head></head><body>abcdef</body></html>", "s.html");
    // Start 19, length 3: the characters at 19 to 21, where "<body>" begins, giving "<bo". A start
    // of -1 gives the whole text instead.
    table().GetEditorText(engine(), &text, 19, 3);
    EXPECT_STREQ(text, "<bo");
    table().GetEditorText(engine(), &text, -1, 3);
    EXPECT_STREQ(text, "<html><head></head><body>abcdef</body></html>");
    table().GetPreviewText(engine(), &text);
    EXPECT_TRUE(QByteArray(text).contains("<base href=\"" +
                                          QUrl::fromLocalFile(home_.path()).toEncoded()));
    table().GetPagePath(engine(), &text);
    EXPECT_EQ(QString::fromUtf8(text), home_.file("s.html"));

    table().GotoPosition(engine(), 5);
    EXPECT_EQ(editor()->CurrentPosition(), 5);
    // A negative position is ignored, and the caret stays at 5.
    table().GotoPosition(engine(), -1);
    EXPECT_EQ(editor()->CurrentPosition(), 5);
    table().SetPosition(engine(), 9, 1);
    EXPECT_EQ(editor()->SendScintilla(QsciScintillaBase::SCI_GETANCHOR), 9);

    // The setters and getters use 1 and 0 for the page's bool flags.
    table().SetDesignInSync(engine(), 1);
    EXPECT_TRUE(page->DesignInSync);
    EXPECT_EQ(table().GetDesignInSync(engine()), 1);
    table().SetDesignEngineMark(engine(), 0);
    EXPECT_EQ(table().GetDesignEngineMark(engine()), 0);
}
