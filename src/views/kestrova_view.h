#pragma once

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QByteArray>
#include <QEvent>
#include <QTimer>

class QKeyEvent;

#include "document/page_editor.h"

class CFindReplaceDlg;

// The code editor of a page: Scintilla with the HTML lexer, the studio's
// colours, line numbers and folding. The text it holds is UTF-8 and is the
// authoritative text of the page.
class CKestrovaView : public QsciScintilla, public PageEditor, public QAccessible::ActivationObserver {
    Q_OBJECT
public:
    explicit CKestrovaView(QWidget* parent = nullptr);
    ~CKestrovaView() override;

    // The configuration applied once when the page window is built; `wrap` is
    // "Automatic Wrapping".
    void OnInitialUpdate(bool wrap);
    // "Automatic Wrapping" changed.
    void ApplyWordWrap(bool wrap);

    // The whole text as bytes, zero bytes included.
    QByteArray EditorText() const override;
    qsizetype EditorLength() const override;
    QByteArrayView EditorBytes() const override;
    // Replaces the whole text (undoable).
    void SetEditorText(const QByteArray& text) override;
    void LoadEditorText(const QByteArray& text) override;
    void LoadEditorPieces(qsizetype sizeHint, const PieceFeed& feed) override;
    void EmptyUndoBuffer() override;
    bool EditorModified() const override;
    void SetSavePoint() override;
    void SetEditorReadOnly(bool readOnly) override;
    int CurrentPosition() const override;
    void GotoPosition(int position) override;

    // How long the caret blinks after the last key, click or focus; then it
    // stays lit, so an editor left alone draws nothing. Tests shorten it; 0 or
    // less restores the default.
    static void SetCaretBlinkDuration(int milliseconds);

    // The Edit menu's find commands.
    void OnEditFind();
    void OnEditReplace();
    void OnEditRepeat();

signals:
    // Text is inserted or deleted: an edit tells it as it begins, while the
    // text is still the old one; a page read in once it is in. QsciScintilla's
    // textChanged and linesChanged are not sent: the editor does not ask for
    // the notifications they come from.
    void textModified();
    // An undo or redo is changing the text (sent as it begins, like textModified).
    void undoneOrRedone();
    // The text came back to the state it was saved in, or left it.
    void savePointChanged();
    // The caret, selection or text changed.
    void editorUpdated();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AppendUnwrapped(const QByteArray& text);
    // All of Scintilla's notifications of changes while assistive technology
    // listens, else only those the editor needs.
    void AskForModificationEvents(bool accessible);
    void accessibilityActiveChanged(bool active) override;
    void OnModified(int type);
    void OnModifyAttemptReadOnly();
    void OnMarginClick(int position, int modifiers, int margin);
    void ShowFindDialog(bool replace);
    void NoteUserActivity(QEvent::Type type);
    // Whether `key` is the shortcut of one of the window's commands.
    bool IsWindowCommandKey(const QKeyEvent& key) const;

    CFindReplaceDlg* findDialog_ = nullptr;
    QTimer caretRest_;
    long blinkPeriod_ = 0;
    bool readOnlyKept_ = false;  // the user said No during the current edit
};

class CKestrovaDoc;
// The code editor of `page` (null for none).
CKestrovaView* ViewOf(const CKestrovaDoc* page);
