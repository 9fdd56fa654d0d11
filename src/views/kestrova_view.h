#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

class CFindReplaceDlg;

// The code editor of a page: Scintilla with the HTML lexer, the studio's
// colours, line numbers and folding. The text it holds is UTF-8 and is the
// authoritative text of the page.
class CKestrovaView : public QsciScintilla {
    Q_OBJECT
public:
    explicit CKestrovaView(QWidget* parent = nullptr);
    ~CKestrovaView() override;

    // The configuration applied once when the page window is built.
    void OnInitialUpdate();
    // "Automatic Wrapping" changed.
    void ApplyWordWrap(bool wrap);

    // The whole text as bytes, zero bytes included.
    QByteArray EditorText() const;
    qsizetype EditorLength() const;
    // Replaces the whole text (undoable).
    void SetEditorText(const QByteArray& text);
    void EmptyUndoBuffer();
    bool EditorModified() const;
    void SetSavePoint();
    void SetEditorReadOnly(bool readOnly);
    int CurrentPosition() const;
    void GotoPosition(int position);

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
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnModified(int position, int type);
    void OnModifyAttemptReadOnly();
    void OnMarginClick(int position, int modifiers, int margin);
    void ShowFindDialog(bool replace);

    CFindReplaceDlg* findDialog_ = nullptr;
};
