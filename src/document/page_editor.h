#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// The code editor of a page as its document sees it. The text is UTF-8 and is
// the authoritative text of the page. The window that shows the editor
// implements it and tells the document about edits (OnTextModified,
// OnEditorUpdate).
class PageEditor {
public:
    virtual ~PageEditor() = default;

    // The whole text as bytes, zero bytes included.
    virtual QByteArray EditorText() const = 0;
    virtual qsizetype EditorLength() const = 0;
    // The whole text where the editor keeps it, valid until the next change.
    virtual QByteArrayView EditorBytes() const = 0;
    // Replaces the whole text (undoable).
    virtual void SetEditorText(const QByteArray& text) = 0;
    // Replaces the whole text with a page just read: no undo step, and the
    // change is told once, after the text is in.
    virtual void LoadEditorText(const QByteArray& text) = 0;
    // The same with the page's text in pieces, for a page too large to hold
    // twice: `feed` hands each piece, in order, to the function it is given.
    // `sizeHint` is about the size of the whole text.
    using PieceFeed = std::function<void(const std::function<void(const QByteArray&)>&)>;
    virtual void LoadEditorPieces(qsizetype sizeHint, const PieceFeed& feed) = 0;
    virtual void EmptyUndoBuffer() = 0;
    virtual bool EditorModified() const = 0;
    virtual void SetSavePoint() = 0;
    virtual void SetEditorReadOnly(bool readOnly) = 0;
    virtual int CurrentPosition() const = 0;
    virtual void GotoPosition(int position) = 0;
};
