/*
 * Gives each QScintilla editor an accessible interface that reads and edits its text in UTF-16
 * offsets, while Scintilla itself works in UTF-8 byte positions. AccessibleEditor answers every
 * text, caret and selection query by turning offsets into positions with position(), sending the
 * Scintilla message through send(), and turning positions back with offset(). Both conversions
 * first make sure the editor holds a UTF-16 line index, built on first use. editorInterface is the
 * factory Qt calls per object, and InstallEditorAccessibility puts that factory first and drops an
 * interface made earlier, so later queries reach this one.
 */
#include "views/editor_accessibility.h"

#include <Qsci/qsciscintillabase.h>

#include <QAccessibleWidget>
#include <QScrollBar>

namespace {

using Sci = QsciScintillaBase;

constexpr QChar kShownNul = QChar(0x2400);

// Decodes the bytes as UTF-8 and swaps each NUL for the shown symbol; both are one UTF-16 unit, so
// offsets from offset() still index the returned string.
QString shownText(const char* bytes, long length) {
    return QString::fromUtf8(bytes, length).replace(QChar(0), kShownNul);
}

class AccessibleEditor : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface {
  public:
    explicit AccessibleEditor(Sci* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    // Qt reaches the text and editable-text methods only through this cast; any other interface
    // type falls back to the widget's own answer.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Read-only is asked of Scintilla at each query, so a page switched to read-only reports
        // it at once.
        const bool readOnly = send(Sci::SCI_GETREADONLY) != 0;
        state.readOnly = readOnly;
        state.editable = !readOnly;
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        // The accessible value is the whole text, offsets 0 to characterCount().
        if (kind == QAccessible::Value) return text(0, characterCount());
        return QAccessibleWidget::text(kind);
    }

    // Text.
    QString text(int startOffset, int endOffset) const override {
        // Both offsets are clamped by position(); a reversed or empty range yields an empty
        // string.
        const long start = position(startOffset);
        const long end = position(endOffset);
        if (end <= start) return {};
        // The pointer is read for exactly end - start bytes, so the range need not end in a NUL.
        const auto* bytes =
            reinterpret_cast<const char*>(send(Sci::SCI_GETRANGEPOINTER, start, end - start));
        return shownText(bytes, end - start);
    }
    int characterCount() const override { return offset(length()); }
    int cursorPosition() const override { return offset(send(Sci::SCI_GETCURRENTPOS)); }
    void setCursorPosition(int position) override {
        send(Sci::SCI_GOTOPOS, this->position(position));
    }

    // Scintilla keeps at least one selection even when nothing is selected, so an empty selection
    // is reported as none.
    int selectionCount() const override {
        return send(Sci::SCI_GETSELECTIONEMPTY) ? 0 : int(send(Sci::SCI_GETSELECTIONS));
    }
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (index < 0 || index >= selectionCount()) return;
        *startOffset = offset(send(Sci::SCI_GETSELECTIONNSTART, index));
        *endOffset = offset(send(Sci::SCI_GETSELECTIONNEND, index));
    }
    void addSelection(int startOffset, int endOffset) override {
        // The caret goes to the end offset and the anchor to the start; the first selection
        // replaces Scintilla's empty one, later ones are added beside it.
        const long caret = position(endOffset), anchor = position(startOffset);
        send(selectionCount() == 0 ? Sci::SCI_SETSELECTION : Sci::SCI_ADDSELECTION, caret, anchor);
    }
    void removeSelection(int index) override {
        if (index < 0 || index >= selectionCount()) return;
        // The only selection cannot be dropped, so it is collapsed to the caret instead.
        if (send(Sci::SCI_GETSELECTIONS) > 1) {
            send(Sci::SCI_DROPSELECTIONN, index);
        } else {
            const long caret = send(Sci::SCI_GETCURRENTPOS);
            send(Sci::SCI_SETSEL, caret, caret);
        }
    }
    void setSelection(int index, int startOffset, int endOffset) override {
        // With one selection SETSEL sets it and moves the caret; with several, the numbered one
        // gets new ends in place; an out-of-range index changes nothing.
        if (index == 0 && send(Sci::SCI_GETSELECTIONS) == 1) {
            send(Sci::SCI_SETSEL, position(startOffset), position(endOffset));
        } else if (index >= 0 && index < send(Sci::SCI_GETSELECTIONS)) {
            send(Sci::SCI_SETSELECTIONNSTART, index, position(startOffset));
            send(Sci::SCI_SETSELECTIONNEND, index, position(endOffset));
        }
    }

    QRect characterRect(int offset) const override {
        const long at = position(offset);
        // Width is the distance to the next character's x when it is on the same line; at a line
        // end or wrap point it falls back to 1.
        const int x = int(send(Sci::SCI_POINTXFROMPOSITION, 0, at));
        const int y = int(send(Sci::SCI_POINTYFROMPOSITION, 0, at));
        const int height = int(send(Sci::SCI_TEXTHEIGHT, send(Sci::SCI_LINEFROMPOSITION, at)));
        const long next = send(Sci::SCI_POSITIONAFTER, at);
        const int nextX = int(send(Sci::SCI_POINTXFROMPOSITION, 0, next));
        const int width =
            nextX > x && int(send(Sci::SCI_POINTYFROMPOSITION, 0, next)) == y ? nextX - x : 1;
        return QRect(viewport()->mapToGlobal(QPoint(x, y)), QSize(width, height));
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = viewport()->mapFromGlobal(point);
        // A point not close to any character gives -1, passed on as -1.
        const long at = send(Sci::SCI_POSITIONFROMPOINTCLOSE, local.x(), local.y());
        return at < 0 ? -1 : offset(at);
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // The start is given as the primary end, so Scintilla keeps it in view ahead of the end
        // when the range does not fit.
        send(Sci::SCI_SCROLLRANGE, position(endIndex), position(startIndex));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        // No text attributes: one run covering the whole text.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editable text; a read-only editor refuses the change itself.
    void deleteText(int startOffset, int endOffset) override {
        // The length is in bytes, taken between the two converted positions.
        const long start = position(startOffset);
        send(Sci::SCI_DELETERANGE, start, position(endOffset) - start);
    }
    void insertText(int offset, const QString& text) override {
        const QByteArray bytes = text.toUtf8();
        send(Sci::SCI_INSERTTEXT, position(offset), bytes.constData());
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        const QByteArray bytes = text.toUtf8();
        // The target takes an explicit byte length, so the replacement is not cut at an embedded
        // NUL.
        send(Sci::SCI_SETTARGETRANGE, position(startOffset), position(endOffset));
        send(Sci::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
    }

  private:
    Sci* editor() const { return static_cast<Sci*>(widget()); }
    QWidget* viewport() const { return editor()->viewport(); }

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const {
        return editor()->SendScintilla(message, wParam, lParam);
    }
    long send(unsigned int message, unsigned long wParam, const char* lParam) const {
        return editor()->SendScintilla(message, wParam, lParam);
    }
    long length() const { return send(Sci::SCI_GETLENGTH); }

    // Offsets and positions convert per line through Scintilla's UTF-16 line
    // index. Qt makes this interface for every editor, listened to or not, and
    // the index costs a pass over each text the editor takes (most of loading
    // a large page), so it is made only when a client first asks.
    void indexLines() const {
        // The flag check keeps each call from asking Scintilla to allocate the index again.
        if (!(send(Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16))
            send(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
    }

    // UTF-16 offset of a byte position, and back, through the line index.
    int offset(long position) const {
        // UTF-16 index of the line's start plus the code units from there to the position; e.g. a
        // line starting at index 10 with "éa" before the position (3 bytes) gives 10 + 2 = 12.
        indexLines();
        const long line = send(Sci::SCI_LINEFROMPOSITION, position);
        const long lineStart = send(Sci::SCI_POSITIONFROMLINE, line);
        return int(send(Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16) +
                   send(Sci::SCI_COUNTCODEUNITS, lineStart, position));
    }
    long position(int offset) const {
        indexLines();
        // Offsets at or past either end clamp to 0 or the length; otherwise the line holding the
        // offset is found and the remaining units counted from its start, e.g. offset 12 on that
        // line moves 2 units, landing 3 bytes in.
        if (offset <= 0) return 0;
        if (offset >= characterCount()) return length();
        const long line =
            send(Sci::SCI_LINEFROMINDEXPOSITION, offset, Sci::SC_LINECHARACTERINDEX_UTF16);
        const long lineOffset =
            send(Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
        return send(Sci::SCI_POSITIONRELATIVECODEUNITS, send(Sci::SCI_POSITIONFROMLINE, line),
                    offset - lineOffset);
    }
};

// The class name is ignored; any object that is not a QsciScintillaBase gets nullptr, so Qt asks
// its other factories.
QAccessibleInterface* editorInterface(const QString&, QObject* object) {
    auto* editor = qobject_cast<Sci*>(object);
    return editor ? new AccessibleEditor(editor) : nullptr;
}

}  // namespace

// Each call removes and reinstalls the same factory, so it stays in Qt's list once however many
// editors call it.
void InstallEditorAccessibility(QsciScintillaBase* editor) {
    // Qt asks the most recently installed factory first: moving ours to the end
    // keeps it ahead of QScintilla's, whichever came first.
    QAccessible::removeFactory(editorInterface);
    QAccessible::installFactory(editorInterface);
    // An interface QScintilla made for the editor before (Qt makes one for any
    // accessibility event, listened to or not) is replaced by ours: besides
    // answering in other units, it counts the characters up to the caret at
    // each caret move or repaint, a tenth of a second at the end of a large page.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(editor);
    // Our own interface is kept; after deletion the next query goes back to the factories and gets
    // an AccessibleEditor.
    if (current && !dynamic_cast<AccessibleEditor*>(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}
