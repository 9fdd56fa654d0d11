#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QEvent>
#include <QTimer>

#include "document/page_editor.h"

class CFindReplaceDlg;

// The code editor of a page: Scintilla with the HTML lexer, the studio's
// colours, line numbers and folding. The text it holds is UTF-8 and is the
// authoritative text of the page.
class CKestrovaView : public QsciScintilla, public PageEditor {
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
    // Text was inserted or deleted.
    void textModified();
    // The caret, selection or text changed.
    void editorUpdated();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AppendUnwrapped(const QByteArray& text);
    void OnModified(int position, int type);
    void OnModifyAttemptReadOnly();
    void OnMarginClick(int position, int modifiers, int margin);
    void ShowFindDialog(bool replace);
    void NoteUserActivity(QEvent::Type type);

    CFindReplaceDlg* findDialog_ = nullptr;
    QTimer caretRest_;
    long blinkPeriod_ = 0;
};

class CKestrovaDoc;
// The code editor of `page` (null for none).
CKestrovaView* ViewOf(const CKestrovaDoc* page);
