#include "views/callback_manager.h"

#include <QMetaObject>
#include <memory>

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "ui/main_frame.h"
#include "views/kestrova_view.h"

namespace {

std::unique_ptr<CCallbackManager>& manager() {
    static std::unique_ptr<CCallbackManager> instance;
    return instance;
}

CKestrovaDoc* activePage() { return theApp() ? theApp()->GetActiveDocument() : nullptr; }

CKestrovaView* activeEditor() {
    CKestrovaDoc* page = activePage();
    return page ? page->GetView() : nullptr;
}

CCallbackManager& self(CCallbacks* callbacks) { return *static_cast<CCallbackManager*>(callbacks); }

// Sets one of the active page's flags; nothing without an active page.
void setFlag(bool CKestrovaDoc::*flag, int value) {
    if (CKestrovaDoc* page = activePage()) page->*flag = value != 0;
}

unsigned char flagOf(bool CKestrovaDoc::*flag) {
    CKestrovaDoc* page = activePage();
    return page && page->*flag ? 1 : 0;
}

}  // namespace

const CCallbacksVtbl CCallbackManager::kTable = {
    &CCallbackManager::Activate,          &CCallbackManager::SetPageHtml,
    &CCallbackManager::GotoPosition,      &CCallbackManager::SetPosition,
    &CCallbackManager::FocusEditor,       &CCallbackManager::GetPreviewText,
    &CCallbackManager::GetEditorText,     &CCallbackManager::GetPreviewCurrent,
    &CCallbackManager::SetPreviewCurrent, &CCallbackManager::GetDesignEngineMark,
    &CCallbackManager::SetDesignEngineMark, &CCallbackManager::GetDesignInSync,
    &CCallbackManager::SetDesignInSync,   &CCallbackManager::GetPagePath,
};

CCallbackManager::CCallbackManager() { vtbl = &kTable; }

CCallbackManager& CCallbackManager::instance() {
    if (!manager()) manager().reset(new CCallbackManager);
    return *manager();
}

void CCallbackManager::destroy() { manager().reset(); }

// The engine's window took the focus: the main window becomes the active one,
// after the engine's own handling is over.
void CCallbackManager::Activate(CCallbacks*, void*) {
    if (!theApp() || !theApp()->mainWindow()) return;
    QMetaObject::invokeMethod(theApp()->mainWindow(), &QWidget::activateWindow, Qt::QueuedConnection);
}

void CCallbackManager::SetPageHtml(CCallbacks*, const char* html) {
    CKestrovaApp* app = theApp();
    if (!app || !app->DesignEditMode || !html) return;
    app->TextUpdateInProgress = true;
    if (CKestrovaDoc* page = activePage()) {
        page->SaveCaretPosition();
        app->ReplaceActivePageText(QByteArray(html), false);
        page->PreviewCurrent = page->DesignEngineMark = page->DesignInSync = true;
        page->RestoreCaretPosition();
    }
    app->TextUpdateInProgress = false;
}

void CCallbackManager::GotoPosition(CCallbacks*, int position) {
    if (CKestrovaView* editor = activeEditor(); editor && position >= 0) editor->GotoPosition(position);
}

void CCallbackManager::SetPosition(CCallbacks*, int position, int anchor) {
    CKestrovaView* editor = activeEditor();
    if (!editor || position < 0) return;
    editor->SendScintilla(anchor ? QsciScintillaBase::SCI_SETANCHOR
                                 : QsciScintillaBase::SCI_SETCURRENTPOS,
                          static_cast<unsigned long>(position));
}

void CCallbackManager::FocusEditor(CCallbacks*) {
    if (CKestrovaView* editor = activeEditor()) editor->setFocus();
}

void CCallbackManager::GetPreviewText(CCallbacks* callbacks, const char** text) {
    CCallbackManager& me = self(callbacks);
    me.previewText_.clear();
    if (CKestrovaDoc* page = activePage()) page->GetPreviewText(me.previewText_);
    if (text) *text = me.previewText_.constData();
}

void CCallbackManager::GetEditorText(CCallbacks* callbacks, const char** text, int first,
                                     int count) {
    CCallbackManager& me = self(callbacks);
    if (CKestrovaDoc* page = activePage()) {
        me.editorText_ = page->GetEditorText();
        if (first != -1 && count != -1) me.editorText_ = me.editorText_.mid(first, count);
    }
    if (text) *text = me.editorText_.constData();
}

unsigned char CCallbackManager::GetPreviewCurrent(CCallbacks*) {
    return flagOf(&CKestrovaDoc::PreviewCurrent);
}

void CCallbackManager::SetPreviewCurrent(CCallbacks*, int value) {
    setFlag(&CKestrovaDoc::PreviewCurrent, value);
}

unsigned char CCallbackManager::GetDesignEngineMark(CCallbacks*) {
    return flagOf(&CKestrovaDoc::DesignEngineMark);
}

void CCallbackManager::SetDesignEngineMark(CCallbacks*, int value) {
    setFlag(&CKestrovaDoc::DesignEngineMark, value);
}

unsigned char CCallbackManager::GetDesignInSync(CCallbacks*) {
    return flagOf(&CKestrovaDoc::DesignInSync);
}

void CCallbackManager::SetDesignInSync(CCallbacks*, int value) {
    setFlag(&CKestrovaDoc::DesignInSync, value);
}

void CCallbackManager::GetPagePath(CCallbacks* callbacks, const char** path) {
    CCallbackManager& me = self(callbacks);
    if (CKestrovaDoc* page = activePage()) me.pagePath_ = page->GetPathName().toUtf8();
    if (path) *path = me.pagePath_.constData();
}
