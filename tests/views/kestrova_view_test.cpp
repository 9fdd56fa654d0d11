#include "views/kestrova_view.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "support/growth.h"
#include "support/recording_prompts.h"
#include "views/editor_style.h"
#include "views/find_replace_dialog.h"

namespace {

using Sci = QsciScintillaBase;

constexpr qsizetype kMegabyte = 1024 * 1024;

// `line` over and over, up to at least `size` bytes.
QByteArray pageOfLines(const QByteArray& line, qsizetype size) {
    QByteArray page;
    while (page.size() < size) page += line;
    return page;
}

class EditorView : public ::testing::Test {
protected:
    EditorView() {
        view.OnInitialUpdate(false);
        view.resize(400, 300);
    }
    long send(unsigned msg, unsigned long w = 0, long l = 0) { return view.SendScintilla(msg, w, l); }
    // One character added at the caret, as a keystroke adds it.
    void addCharacter(const char* character) { send(Sci::SCI_ADDTEXT, 1, reinterpret_cast<long>(character)); }
    // Twenty characters typed and taken back at the caret, each edit shown.
    void editAtTheEnd() {
        for (int i = 0; i < 20; ++i) {
            addCharacter("x");
            QApplication::processEvents();
            send(Sci::SCI_DELETEBACK);
            QApplication::processEvents();
        }
    }
    int styleAt(const QByteArray& text, const QByteArray& word) {
        view.SetEditorText(text);
        send(Sci::SCI_COLOURISE, 0, -1);
        return static_cast<int>(send(Sci::SCI_GETSTYLEAT, text.indexOf(word)));
    }

    RecordingPrompts prompts;
    CKestrovaView view;
};

TEST_F(EditorView, KeywordListsHoldTheirWords) {
    EXPECT_EQ(QByteArray(kHtmlKeywords).split(' ').size() - 1, 228);
    EXPECT_EQ(QByteArray(kJavaScriptKeywords).split(' ').size() - 1, 56);
    EXPECT_TRUE(QByteArray(kHtmlKeywords).endsWith("public !doctype "));
}

TEST_F(EditorView, LexerUsesBothKeywordLists) {
    EXPECT_EQ(send(Sci::SCI_GETLEXER), 4);
    EXPECT_EQ(styleAt("<p password=\"x\">", "password"), 3);   // known attribute
    EXPECT_EQ(styleAt("<p passwerd=\"x\">", "passwerd"), 4);   // unknown attribute
    EXPECT_EQ(styleAt("<script>\nfunction f() {}\n</script>", "function"), 47);
    EXPECT_EQ(send(Sci::SCI_STYLEGETBOLD, 47), 1);
}

TEST_F(EditorView, ColoursAndFont) {
    struct Case {
        int style;
        long fore;
        long back;
    } cases[] = {
        {32, ScintillaColour(0x000000), ScintillaColour(0xFFFFFF)},
        {1, ScintillaColour(0x0000FF), ScintillaColour(0xFFFFFF)},
        {3, ScintillaColour(0x000099), ScintillaColour(0xFFFFFF)},
        {6, ScintillaColour(0x009999), ScintillaColour(0xFFFFFF)},
        {9, ScintillaColour(0x999999), ScintillaColour(0xFFFFFF)},
        {19, ScintillaColour(0x000000), ScintillaColour(0xFFFFFF)},
        {33, ScintillaColour(0xFFFFFF), ScintillaColour(0x316AC5)},
        {47, ScintillaColour(0x000099), ScintillaColour(0xFFFFFF)},
        {52, ScintillaColour(0x009999), ScintillaColour(0xFFFFFF)},
        {60, ScintillaColour(0x000000), ScintillaColour(0xFFFFFF)},  // from the default style
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(Sci::SCI_STYLEGETFORE, c.style), c.fore) << c.style;
        EXPECT_EQ(send(Sci::SCI_STYLEGETBACK, c.style), c.back) << c.style;
    }
    EXPECT_EQ(ScintillaColour(0x316AC5), 0xC56A31);
    EXPECT_EQ(send(Sci::SCI_STYLEGETSIZE, 32), 9);
    char font[64] = {};
    view.SendScintilla(Sci::SCI_STYLEGETFONT, 32UL, font);
    EXPECT_STREQ(font, "Courier New");
}

TEST_F(EditorView, MarginsFoldingAndMarkers) {
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 0), 32);
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 1), 0);
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 2), 16);
    EXPECT_EQ(send(Sci::SCI_GETMARGINSENSITIVEN, 2), 1);
    EXPECT_EQ(send(Sci::SCI_GETMARGINTYPEN, 2), Sci::SC_MARGIN_SYMBOL);
    EXPECT_EQ(static_cast<unsigned long>(send(Sci::SCI_GETMARGINMASKN, 2)) & 0xFFFFFFFFUL, 0xFE000000UL);
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETPROPERTYINT, "fold", 0L), 1);
    EXPECT_EQ(view.SendScintilla(Sci::SCI_GETPROPERTYINT, "fold.html", 0L), 1);
    EXPECT_EQ(send(Sci::SCI_MARKERSYMBOLDEFINED, 31), Sci::SC_MARK_MINUS);
    EXPECT_EQ(send(Sci::SCI_MARKERSYMBOLDEFINED, 30), Sci::SC_MARK_PLUS);
    for (int marker : {25, 26, 27, 28, 29}) EXPECT_EQ(send(Sci::SCI_MARKERSYMBOLDEFINED, marker), Sci::SC_MARK_EMPTY);

    QByteArray lines;
    for (int i = 0; i < 2000; ++i) lines += "<p>line</p>\n";
    view.SetEditorText(lines);
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 0), 32);
}

TEST_F(EditorView, WordWrapFollowsTheSetting) {
    EXPECT_EQ(send(Sci::SCI_GETWRAPMODE), 0);
    view.ApplyWordWrap(true);
    EXPECT_EQ(send(Sci::SCI_GETWRAPMODE), 1);
}

TEST_F(EditorView, FoldMarginClickTogglesTheFold) {
    view.SetEditorText("<div>\n<p>a</p>\n<p>b</p>\n</div>\n");
    send(Sci::SCI_COLOURISE, 0, -1);
    emit view.SCN_MARGINCLICK(0, 0, 2);
    EXPECT_EQ(send(Sci::SCI_GETFOLDEXPANDED, 0), 0);
    emit view.SCN_MARGINCLICK(0, 0, 2);
    EXPECT_EQ(send(Sci::SCI_GETFOLDEXPANDED, 0), 1);
}

TEST_F(EditorView, ModificationsAreReportedOnce) {
    int modified = 0;
    QObject::connect(&view, &CKestrovaView::textModified, [&modified] { ++modified; });
    view.SendScintilla(Sci::SCI_ADDTEXT, 2UL, "ab");
    EXPECT_EQ(modified, 1);
    send(Sci::SCI_DELETEBACK);
    EXPECT_EQ(modified, 2);
}

// A page read into the editor leaves no undo step and no modified mark, and
// the change is told once, after the text is in.
TEST_F(EditorView, LoadedTextIsToldOnceAndCannotBeUndone) {
    view.SetEditorText("typed before");
    int modified = 0;
    qsizetype lengthWhenTold = -1;
    QObject::connect(&view, &CKestrovaView::textModified, [&] {
        ++modified;
        lengthWhenTold = view.EditorLength();
    });
    const QByteArray page("<p>caf\xC3\xA9\0</p>\n", 13);
    view.LoadEditorText(page);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(lengthWhenTold, page.size());
    EXPECT_EQ(view.EditorBytes(), page);
    EXPECT_EQ(send(Sci::SCI_CANUNDO), 0);
    EXPECT_FALSE(view.EditorModified());
    // Editing afterwards is told and undone as usual, back to the loaded page.
    addCharacter("x");
    EXPECT_EQ(modified, 2);
    EXPECT_TRUE(view.EditorModified());
    send(Sci::SCI_UNDO);
    EXPECT_EQ(view.EditorText(), page);
}

// With word wrap on, a page of megabytes still goes in in a moment, read from
// a file or put in whole by an edit: Scintilla wrapped the whole text as it
// went in, which took seconds. Only what shows is wrapped at once, and the
// page shows wrapped.
TEST_F(EditorView, ALargePageGoesInUnwrappedWithWordWrapOn) {
    view.ApplyWordWrap(true);
    view.show();
    const QByteArray page =
        pageOfLines("<p>" + QByteArray("wrapped words ").repeated(20) + "</p>\n", 4 * kMegabyte);
    const std::pair<const char*, void (CKestrovaView::*)(const QByteArray&)> ways[] = {
        {"read", &CKestrovaView::LoadEditorText}, {"edit", &CKestrovaView::SetEditorText}};
    for (const auto& [name, putText] : ways) {
        view.SetEditorText("short");
        (view.*putText)(page);
        const long lastLine = send(Sci::SCI_GETLINECOUNT) - 1;
        EXPECT_EQ(send(Sci::SCI_VISIBLEFROMDOCLINE, lastLine), lastLine)
            << name << ": the lines were wrapped as the text went in";
        QApplication::processEvents();
        EXPECT_EQ(send(Sci::SCI_GETWRAPMODE), 1) << name;
        EXPECT_GT(send(Sci::SCI_WRAPCOUNT, 0), 1) << name << ": the first line shows wrapped";
        EXPECT_TRUE(view.EditorBytes() == page) << name;
    }
}

// An edit is told once, and neither it nor the caret's move and the repaint
// after it cost a pass over the text before it: QScintilla counted the
// characters from the start of the page for each change and, through the
// accessibility interface it made for the editor, for each caret move, a
// tenth of a second each at the end of 16 MB, so edits at the end of a page
// four times as large took about four times as long; nor does the first
// keystroke move the text to a larger buffer. Assistive technology, when it
// listens, is still told what changed.
TEST_F(EditorView, EditsAtTheEndOfALargePageCostNoPassOverIt) {
    const QByteArray page =
        pageOfLines("<p>" + QByteArray("some words ").repeated(8) + "</p>\n", 16 * kMegabyte);
    view.show();
    view.LoadEditorText(page);
    int told = 0;
    QObject::connect(&view, &CKestrovaView::textModified, [&told] { ++told; });
    // Where the text starts, read without making room as the character
    // pointer would. A page goes in with the buffers' gap at the top, where
    // the caret is; an edit at the end and one at the top put it back there.
    const auto textStart = [this] { return send(Sci::SCI_GETRANGEPOINTER, 0, 1); };
    const long buffer = textStart();
    for (const int place : {Sci::SCI_DOCUMENTEND, Sci::SCI_DOCUMENTSTART}) {
        send(place);
        addCharacter("x");
        send(Sci::SCI_DELETEBACK);
    }
    EXPECT_EQ(textStart(), buffer) << "the first keystroke copied the text into a larger buffer";
    send(Sci::SCI_DOCUMENTEND);
    QApplication::processEvents();
    editAtTheEnd();
    EXPECT_EQ(told, 44);
    EXPECT_TRUE(view.EditorBytes() == page);

    // Listening, it is told through QScintilla, which asks for every
    // notification (QsciScintilla's textChanged comes from them).
    int changed = 0;
    QObject::connect(&view, &QsciScintilla::textChanged, [&changed] { ++changed; });
    addCharacter("x");
    EXPECT_EQ(changed, 0);
    QAccessible::setActive(true);
    addCharacter("y");
    QAccessible::setActive(false);
    addCharacter("z");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(told, 47);

    // Nothing is styled in the background, so that only the edits are timed.
    send(Sci::SCI_SETIDLESTYLING, Sci::SC_IDLESTYLING_NONE);
    const double growth = fourfoldGrowth(
        kMegabyte,
        [&](qsizetype size) {
            view.LoadEditorText(pageOfLines("<p>" + QByteArray("some words ").repeated(8) + "</p>\n", size));
            send(Sci::SCI_DOCUMENTEND);
            QApplication::processEvents();
        },
        [this] { editAtTheEnd(); });
    EXPECT_LT(growth, 2.0) << "edits at the end of a page four times as large took " << growth
                           << " times as long";
}

// A large page is styled while the studio is idle, in short slices, so going
// to its end later does not wait for the whole page to be styled (0.6 s for
// 21 MB) and the studio answers meanwhile.
TEST_F(EditorView, ALargePageIsStyledInTheBackground) {
    const QByteArray page =
        pageOfLines("<p class=\"x\">" + QByteArray("some words ").repeated(8) + "</p>\n", 8 * kMegabyte);
    view.show();
    view.LoadEditorText(page);
    int turns = 0;
    long largestSlice = 0;
    for (long styled = send(Sci::SCI_GETENDSTYLED); styled < page.size() && turns < 100000; ++turns) {
        QApplication::processEvents();
        largestSlice = std::max(largestSlice, send(Sci::SCI_GETENDSTYLED) - styled);
        styled = send(Sci::SCI_GETENDSTYLED);
    }
    EXPECT_EQ(send(Sci::SCI_GETENDSTYLED), page.size()) << "only what shows was styled";
    EXPECT_LT(largestSlice, page.size() / 2) << "styled in " << turns << " turns";
}

TEST_F(EditorView, TextKeepsZeroBytes) {
    const QByteArray text("a\0b\xC3\xA9", 5);
    view.SetEditorText(text);
    EXPECT_EQ(view.EditorText(), text);
    EXPECT_EQ(view.EditorLength(), 5);
}

TEST_F(EditorView, ReplaceAllAndNotFound) {
    view.SetEditorText("one two one two one");
    CFindReplaceDlg dialog(&view);
    dialog.Show(true, QStringLiteral("one"));
    auto fields = dialog.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 2);
    fields[1]->setText(QStringLiteral("1"));
    EXPECT_EQ(dialog.ReplaceAll(), 3);
    EXPECT_EQ(view.EditorText(), "1 two 1 two 1");
    EXPECT_FALSE(dialog.FindNext());
    EXPECT_EQ(prompts.messages(), QStringList{"Cannot find the string 'one'."});
    view.undo();
    EXPECT_EQ(view.EditorText(), "one two one two one");
}

// The options hold, each match is replaced once (never again inside a
// replacement), the last one is left selected and one undo takes all back.
// Thousands of matches take a moment: each was selected, which took the X
// selection every time, 10 s for the page below on a desktop.
TEST_F(EditorView, ReplaceAllHonoursTheOptionsAndSelectsOnce) {
    const QByteArray many = pageOfLines("<p>one two three four</p>\n", 2 * kMegabyte);
    const struct {
        QByteArray text, what, with;
        bool wholeWord, matchCase;
        QByteArray expected;
    } cases[] = {
        {"Cat cat concat", "cat", "dog", false, false, "dog dog condog"},
        {"Cat cat concat", "cat", "dog", true, false, "dog dog concat"},
        {"Cat cat concat", "cat", "dog", false, true, "Cat dog condog"},
        {"aaa", "a", "aa", false, false, "aaaaaa"},
        {"caf\xC3\xA9 caf\xC3\xA9", "caf\xC3\xA9", "", false, false, " "},
        {many, "three", "3", false, false, QByteArray(many).replace("three", "3")},
    };
    for (const auto& c : cases) {
        view.SetEditorText(c.text);
        view.EmptyUndoBuffer();
        CFindReplaceDlg dialog(&view);
        dialog.Show(true, QString::fromUtf8(c.what));
        auto fields = dialog.findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 2);
        fields[1]->setText(QString::fromUtf8(c.with));
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            box->setChecked(box->text().contains("whole") ? c.wholeWord : c.matchCase);
        int selectionsTaken = 0;  // each takes the X selection
        const auto counting = QObject::connect(&view, &QsciScintillaBase::QSCN_SELCHANGED,
                                               [&selectionsTaken] { ++selectionsTaken; });
        dialog.ReplaceAll();
        EXPECT_LE(selectionsTaken, 2) << c.what.constData();
        QObject::disconnect(counting);
        EXPECT_TRUE(view.EditorBytes() == c.expected) << c.what.constData();
        const long start = send(Sci::SCI_GETSELECTIONSTART);
        EXPECT_EQ(view.EditorBytes().sliced(start, send(Sci::SCI_GETSELECTIONEND) - start), c.with)
            << "the last replacement is selected";
        view.undo();
        EXPECT_TRUE(view.EditorBytes() == c.text) << c.what.constData();
    }
}

// Typing over a selection on a read-only page asks once: kept read-only, the
// page does not change (the insertion asked again, and a Yes then typed the
// character without deleting the selection).
TEST_F(EditorView, TypingOverASelectionOnAPageKeptReadOnlyAsksOnce) {
    view.SetEditorText("abc");
    view.SetEditorReadOnly(true);
    send(Sci::SCI_SETSEL, 0, 3);
    prompts.answerMessages({Prompts::No, Prompts::Yes});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&view, &press);
    EXPECT_EQ(view.EditorText(), "abc");
    EXPECT_EQ(prompts.messages(),
              QStringList{"Do you want to allow modification of this read only document?"});
}

// On a read-only page Replace All asks once; kept read-only, the page does not
// change and the text is not claimed not found.
TEST_F(EditorView, ReplaceAllOnAPageKeptReadOnly) {
    view.SetEditorText("one two one");
    view.SetEditorReadOnly(true);
    CFindReplaceDlg dialog(&view);
    dialog.Show(true, QStringLiteral("one"));
    dialog.findChildren<QLineEdit*>().value(1)->setText(QStringLiteral("1"));
    const QString question("Do you want to allow modification of this read only document?");
    prompts.answerMessages({Prompts::No, Prompts::Yes});
    EXPECT_EQ(dialog.ReplaceAll(), 0);
    EXPECT_EQ(view.EditorText(), "one two one");
    EXPECT_EQ(prompts.messages(), QStringList{question});
    QApplication::processEvents();  // the next press of the button
    EXPECT_EQ(dialog.ReplaceAll(), 2) << "allowed, the page changes";
    EXPECT_EQ(view.EditorText(), "1 two 1");
    EXPECT_EQ(prompts.messages(), QStringList({question, question}));
}

// A character beyond U+FFFF typed on the keyboard arrives like any other.
TEST_F(EditorView, KeyboardTypesCharactersBeyondTheBasicPlane) {
    view.SetEditorText("ab");
    send(Sci::SCI_GOTOPOS, 1);
    const char32_t smiley[] = {0x1F600};
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(smiley, 1));
    QApplication::sendEvent(&view, &typed);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    QApplication::sendEvent(&view, &plain);
    EXPECT_EQ(view.EditorText(), "a\xF0\x9F\x98\x80" "cb");
}

// A press of Replace replaces only a selection that is a match; otherwise it
// shows the next match and waits for the next press.
TEST_F(EditorView, ReplaceShowsTheNextMatchBeforeReplacingIt) {
    view.SetEditorText("one two one");
    CFindReplaceDlg dialog(&view);
    dialog.Show(true, QStringLiteral("one"));
    dialog.findChildren<QLineEdit*>()[1]->setText(QStringLiteral("1"));
    view.setSelection(0, 4, 0, 7);  // "two"
    dialog.ReplaceCurrent();
    EXPECT_EQ(view.EditorText(), "one two one");
    EXPECT_EQ(view.selectedText(), "one");
    int line = 0, index = 0, endLine = 0, endIndex = 0;
    view.getSelection(&line, &index, &endLine, &endIndex);
    EXPECT_EQ(index, 8);
    dialog.ReplaceCurrent();
    EXPECT_EQ(view.EditorText(), "one two 1");
    EXPECT_EQ(prompts.messages(), QStringList{"Cannot find the string 'one'."}) << "no match after it";
}

}  // namespace
