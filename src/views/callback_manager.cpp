/*
 * Serves the design engine's callbacks from the editor pages: a static table of plain functions is
 * installed as the CCallbacks vtable, and each function casts the CCallbacks pointer back to its
 * CCallbackManager to reach the page template. Most slots act on the active page and do nothing,
 * or read 0, without one. Texts go out as pointers into the manager's own byte arrays.
 */
#include "views/callback_manager.h"

#include <QMetaObject>

#include "document/kestrova_doc.h"
#include "document/text_update.h"
#include "ui/main_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"

namespace {

// The cast holds because the engine calls back with the CCallbacks object that this manager itself
// is.
CCallbackManager& self(CCallbacks* callbacks) { return *static_cast<CCallbackManager*>(callbacks); }

CKestrovaDoc* activePage(CCallbacks* callbacks) { return self(callbacks).pages().ActiveDocument(); }

CKestrovaView* activeEditor(CCallbacks* callbacks) { return ViewOf(activePage(callbacks)); }

// Sets one of the active page's flags; nothing without an active page.
void setFlag(CCallbacks* callbacks, bool CKestrovaDoc::*flag, int value) {
    // Any nonzero value sets the flag, zero clears it.
    if (CKestrovaDoc* page = activePage(callbacks)) page->*flag = value != 0;
}

unsigned char flagOf(CCallbacks* callbacks, bool CKestrovaDoc::*flag) {
    CKestrovaDoc* page = activePage(callbacks);
    return page && page->*flag ? 1 : 0;
}

}  // namespace

// The order must match the member order of CCallbacksVtbl, since aggregate initialization fills
// the slots by position.
const CCallbacksVtbl CCallbackManager::kTable = {
    &CCallbackManager::Activate,          &CCallbackManager::SetPageHtml,
    &CCallbackManager::GotoPosition,      &CCallbackManager::SetPosition,
    &CCallbackManager::FocusEditor,       &CCallbackManager::GetPreviewText,
    &CCallbackManager::GetEditorText,     &CCallbackManager::GetPreviewCurrent,
    &CCallbackManager::SetPreviewCurrent, &CCallbackManager::GetDesignEngineMark,
    &CCallbackManager::SetDesignEngineMark, &CCallbackManager::GetDesignInSync,
    &CCallbackManager::SetDesignInSync,   &CCallbackManager::GetPagePath,
};

CCallbackManager::CCallbackManager(CZDKMultiDocTemplate& pages) : CCallbacks{&kTable}, pages_(pages) {}

// The engine's window took the focus: the main window becomes the active one,
// after the engine's own handling is over.
void CCallbackManager::Activate(CCallbacks* callbacks, void*) {
    // Queued so activateWindow runs from the event loop after the engine's call has returned.
    QMetaObject::invokeMethod(self(callbacks).pages().frame(), &QWidget::activateWindow,
                              Qt::QueuedConnection);
}

void CCallbackManager::SetPageHtml(CCallbacks* callbacks, const char* html) {
    CZDKMultiDocTemplate& pages = self(callbacks).pages();
    // Ignored outside design edit mode or when the engine passes null.
    if (!pages.designEditMode() || !html) return;
    TextUpdateCounter::Scope update(pages.textUpdates());
    if (CKestrovaDoc* page = pages.ActiveDocument()) {
        page->SaveCaretPosition();
        pages.ReplaceActivePageText(QByteArray(html), false);
        // The page text now matches what the engine sent, so all three flags are set.
        page->PreviewCurrent = page->DesignEngineMark = page->DesignInSync = true;
        page->RestoreCaretPosition();
    }
}

void CCallbackManager::GotoPosition(CCallbacks* callbacks, int position) {
    if (CKestrovaView* editor = activeEditor(callbacks); editor && position >= 0) editor->GotoPosition(position);
}

void CCallbackManager::SetPosition(CCallbacks* callbacks, int position, int anchor) {
    CKestrovaView* editor = activeEditor(callbacks);
    if (!editor || position < 0) return;
    // A nonzero anchor moves only the selection anchor; otherwise SCI_SETCURRENTPOS moves the
    // caret and leaves the anchor, selecting the text between.
    editor->SendScintilla(anchor ? QsciScintillaBase::SCI_SETANCHOR
                                 : QsciScintillaBase::SCI_SETCURRENTPOS,
                          static_cast<unsigned long>(position));
}

void CCallbackManager::FocusEditor(CCallbacks* callbacks) {
    if (CKestrovaView* editor = activeEditor(callbacks)) editor->setFocus();
}

void CCallbackManager::GetPreviewText(CCallbacks* callbacks, const char** text) {
    CCallbackManager& me = self(callbacks);
    // Cleared first, so with no active page the engine gets an empty string rather than an older
    // text.
    me.previewText_.clear();
    if (CKestrovaDoc* page = activePage(callbacks)) page->GetPreviewText(me.previewText_);
    if (text) *text = me.previewText_.constData();
}

void CCallbackManager::GetEditorText(CCallbacks* callbacks, const char** text, int first,
                                     int count) {
    CCallbackManager& me = self(callbacks);
    if (CKestrovaDoc* page = activePage(callbacks)) {
        me.editorText_ = page->GetEditorText();
        // A slice is taken only when both first and count differ from -1; first 5 and count 3 of
        // "abcdefghij" give "fgh". With no active page the last text handed out is given again.
        if (first != -1 && count != -1) me.editorText_ = me.editorText_.mid(first, count);
    }
    if (text) *text = me.editorText_.constData();
}

unsigned char CCallbackManager::GetPreviewCurrent(CCallbacks* callbacks) {
    return flagOf(callbacks, &CKestrovaDoc::PreviewCurrent);
}

void CCallbackManager::SetPreviewCurrent(CCallbacks* callbacks, int value) {
    setFlag(callbacks, &CKestrovaDoc::PreviewCurrent, value);
}

unsigned char CCallbackManager::GetDesignEngineMark(CCallbacks* callbacks) {
    return flagOf(callbacks, &CKestrovaDoc::DesignEngineMark);
}

void CCallbackManager::SetDesignEngineMark(CCallbacks* callbacks, int value) {
    setFlag(callbacks, &CKestrovaDoc::DesignEngineMark, value);
}

unsigned char CCallbackManager::GetDesignInSync(CCallbacks* callbacks) {
    return flagOf(callbacks, &CKestrovaDoc::DesignInSync);
}

void CCallbackManager::SetDesignInSync(CCallbacks* callbacks, int value) {
    setFlag(callbacks, &CKestrovaDoc::DesignInSync, value);
}

void CCallbackManager::GetPagePath(CCallbacks* callbacks, const char** path) {
    CCallbackManager& me = self(callbacks);
    // With no active page the previous path is handed out again.
    if (CKestrovaDoc* page = activePage(callbacks)) me.pagePath_ = page->GetPathName().toUtf8();
    if (path) *path = me.pagePath_.constData();
}
