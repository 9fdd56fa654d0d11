/*
 * Configures a Scintilla editor for HTML pages with embedded JavaScript in one call.
 * ApplyEditorStyle sets wrapping, the lexer and its two keyword lists, then sets the default style
 * and copies it into every style before colouring the lexer's styles, so those colours sit on a
 * shared font and white background. Margins and fold markers come last; the fold margin shows only
 * the folder marker symbols. The keyword lists are also declared in the header.
 */
#include "views/editor_style.h"

#include <Qsci/qsciscintillabase.h>

namespace {

using Sci = QsciScintillaBase;

// One lexer style and its RGB foreground; the loop gives each a white background and converts both
// colours with ScintillaColour.
struct StyleColour {
    int style;
    unsigned foreground;
};

// Only styles 0 to 19 and 40 to 52 are listed; every other style keeps the default style's black
// on white copied by STYLECLEARALL.
const StyleColour kLexerColours[] = {
    {0, 0x000000},  {1, 0x0000FF},  {2, 0x0000FF},  {3, 0x000099},  {4, 0x000099},
    {5, 0x0000FF},  {6, 0x009999},  {7, 0x009999},  {8, 0x000099},  {9, 0x999999},
    {10, 0x000000}, {11, 0x0000FF}, {12, 0x0000FF}, {13, 0x0000FF}, {14, 0x000000},
    {15, 0x000000}, {16, 0x000000}, {17, 0x000000}, {18, 0x000000}, {19, 0x000000},
    {40, 0x000000}, {41, 0x000000}, {42, 0x999999}, {43, 0x999999}, {44, 0x999999},
    {45, 0x0000FF}, {46, 0x000000}, {47, 0x000099}, {48, 0x009999}, {49, 0x009999},
    {50, 0x000099}, {51, 0x000099}, {52, 0x009999},
};

// One fold marker: its marker number, symbol and RGB colours.
struct FoldMarker {
    int marker;
    int symbol;
    unsigned foreground;
    unsigned background;
};

// Only the open and closed folder heads draw a symbol (minus and plus); the other five use
// SC_MARK_EMPTY, so fold bodies and tails leave the margin blank.
const FoldMarker kFoldMarkers[] = {
    {Sci::SC_MARKNUM_FOLDEROPEN, Sci::SC_MARK_MINUS, 0xFFFFFF, 0x0000FF},
    {Sci::SC_MARKNUM_FOLDER, Sci::SC_MARK_PLUS, 0xFFFFFF, 0x0000FF},
    {Sci::SC_MARKNUM_FOLDERSUB, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000},
    {Sci::SC_MARKNUM_FOLDERTAIL, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000},
    {Sci::SC_MARKNUM_FOLDEREND, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000},
    {Sci::SC_MARKNUM_FOLDEROPENMID, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000},
    {Sci::SC_MARKNUM_FOLDERMIDTAIL, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000},
};

// Style 32 is Scintilla's default style, the one STYLECLEARALL copies to all others; 33 is the
// line-number margin's style.
constexpr int kDefaultStyle = 32;
constexpr int kLineNumberStyle = 33;
constexpr int kHtmlLexer = 4;
constexpr int kJavaScriptKeywordStyle = 47;

// Both colours go through ScintillaColour, since Scintilla reads them in BGR order.
void setStyleColours(Sci& editor, int style, unsigned foreground, unsigned background) {
    editor.SendScintilla(Sci::SCI_STYLESETFORE, style, ScintillaColour(foreground));
    editor.SendScintilla(Sci::SCI_STYLESETBACK, style, ScintillaColour(background));
}

void applyDefaultStyle(Sci& editor) {
    setStyleColours(editor, kDefaultStyle, 0x000000, 0xFFFFFF);
    editor.SendScintilla(Sci::SCI_STYLESETSIZE, kDefaultStyle, 9L);
    editor.SendScintilla(Sci::SCI_STYLESETFONT, kDefaultStyle, "Courier New");
    // Copies the default style's font, size and colours into every style; any style set before
    // this line would be overwritten.
    editor.SendScintilla(Sci::SCI_STYLECLEARALL);
}

void applyMargins(Sci& editor) {
    // Margin 0 shows line numbers 32 px wide, margin 1 is hidden, and margin 2 is a 16 px
    // click-sensitive symbol margin that shows only the fold markers.
    editor.SendScintilla(Sci::SCI_SETMARGINTYPEN, 0UL, static_cast<long>(Sci::SC_MARGIN_NUMBER));
    editor.SendScintilla(Sci::SCI_SETMARGINWIDTHN, 0UL, 32L);
    editor.SendScintilla(Sci::SCI_SETMARGINWIDTHN, 1UL, 0L);
    editor.SendScintilla(Sci::SCI_SETMARGINWIDTHN, 2UL, 16L);
    editor.SendScintilla(Sci::SCI_SETMARGINSENSITIVEN, 2UL, 1L);
    editor.SendScintilla(Sci::SCI_SETMARGINTYPEN, 2UL, static_cast<long>(Sci::SC_MARGIN_SYMBOL));
    editor.SendScintilla(Sci::SCI_SETMARGINMASKN, 2UL, static_cast<long>(Sci::SC_MASK_FOLDERS));
}

void applyFolding(Sci& editor) {
    // Folding needs both the general fold property and the HTML lexer's own.
    editor.SendScintilla(Sci::SCI_SETPROPERTY, "fold", "1");
    editor.SendScintilla(Sci::SCI_SETPROPERTY, "fold.html", "1");
    for (const FoldMarker& m : kFoldMarkers) {
        editor.SendScintilla(Sci::SCI_MARKERDEFINE, m.marker, static_cast<long>(m.symbol));
        editor.SendScintilla(Sci::SCI_MARKERSETFORE, m.marker, ScintillaColour(m.foreground));
        editor.SendScintilla(Sci::SCI_MARKERSETBACK, m.marker, ScintillaColour(m.background));
    }
}

}  // namespace

const char kHtmlKeywords[] =
    "a abbr acronym address applet area b base basefont bdo big blockquote body br button "
    "caption center cite code col colgroup dd del dfn dir div dl dt em fieldset font form frame "
    "frameset h1 h2 h3 h4 h5 h6 head hr html i iframe img input ins isindex kbd label legend li "
    "link map menu meta noframes noscript object ol optgroup option p param pre q s samp script "
    "select small span strike strong style sub sup table tbody td textarea tfoot th thead title "
    "tr tt u ul var xml xmlns abbr accept-charset accept accesskey action align alink alt archive "
    "axis background bgcolor border cellpadding cellspacing char charoff charset checked cite "
    "class classid clear codebase codetype color cols colspan compact content coords data datafld "
    "dataformatas datapagesize datasrc datetime declare defer dir disabled enctype event face for "
    "frame frameborder headers height href hreflang hspace http-equiv id ismap label lang "
    "language leftmargin link longdesc marginwidth marginheight maxlength media method multiple "
    "name nohref noresize noshade nowrap object onblur onchange onclick ondblclick onfocus "
    "onkeydown onkeypress onkeyup onload onmousedown onmousemove onmouseover onmouseout onmouseup "
    "onreset onselect onsubmit onunload profile prompt readonly rel rev rows rowspan rules scheme "
    "scope selected shape size span src standby start style summary tabindex target text title "
    "topmargin type usemap valign value valuetype version vlink vspace width text password "
    "checkbox radio submit reset file hidden image public !doctype ";

const char kJavaScriptKeywords[] =
    "abstract boolean break byte case catch char class const continue debugger default delete do "
    "double else enum export extends final finally float for function goto if implements import "
    "in instanceof int interface long native new package private protected public return short "
    "static super switch synchronized this throw throws transient try typeof var void volatile "
    "while with ";

void ApplyEditorStyle(QsciScintillaBase& editor, bool wrap) {
    // 1 wraps long lines, 0 leaves them unwrapped.
    editor.SendScintilla(Sci::SCI_SETWRAPMODE, wrap ? 1L : 0L);
    editor.SendScintilla(Sci::SCI_SETLEXER, static_cast<long>(kHtmlLexer));
    // The rest of a page is styled while the program is idle: the first jump
    // to the end of a large page would otherwise style it all at once.
    editor.SendScintilla(Sci::SCI_SETIDLESTYLING, static_cast<long>(Sci::SC_IDLESTYLING_ALL));
    // The style bits the lexer needs are known only once the lexer is set, so this follows
    // SETLEXER.
    editor.SendScintilla(Sci::SCI_SETSTYLEBITS,
                         editor.SendScintilla(Sci::SCI_GETSTYLEBITSNEEDED));
    // Keyword set 0 holds the HTML tag and attribute names, set 1 the JavaScript words.
    editor.SendScintilla(Sci::SCI_SETKEYWORDS, 0UL, kHtmlKeywords);
    editor.SendScintilla(Sci::SCI_SETKEYWORDS, 1UL, kJavaScriptKeywords);
    // The default style must come before the per-style colours, or STYLECLEARALL would wipe them.
    applyDefaultStyle(editor);
    for (const StyleColour& c : kLexerColours) setStyleColours(editor, c.style, c.foreground, 0xFFFFFF);
    editor.SendScintilla(Sci::SCI_STYLESETBOLD, kJavaScriptKeywordStyle, 1L);
    // The line-number margin gets white numbers on its own background, unlike the text styles.
    setStyleColours(editor, kLineNumberStyle, 0xFFFFFF, 0x316AC5);
    applyMargins(editor);
    applyFolding(editor);
}
