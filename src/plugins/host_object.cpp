#include "plugins/host_object.h"

#include "document/kestrova_doc.h"
#include "platform/environment.h"
#include "plugins/plugin_session.h"
#include "plugins/plugin_studio.h"
#include "ui/main_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"
#include "views/child_frame.h"

const IHostVtbl CHost::kHostTable = {
    &CHost::GetVersion,    &CHost::GetSiteRoot,     &CHost::GetPagePath,   &CHost::Reserved3,
    &CHost::Reserved4,     &CHost::GetPageText,     &CHost::SetPageText,   &CHost::GetSelection,
    &CHost::SetSelection,  &CHost::ShowManageSites, &CHost::GetContainers, &CHost::Reserved11,
    &CHost::SetNotifySink, &CHost::GetProductCode,  &CHost::Release,
};

const IHostContainersVtbl CHost::kContainersTable = {
    &CHost::GetContainersVersion,
    &CHost::GetPreviewWindow,
    &CHost::GetStructurePane,
    &CHost::GetSettingsPane,
};

CHost::CHost() : IHost{&kHostTable}, containers_{&kContainersTable} {}

CHost* CHost::instance() {
    static CHost host;
    return &host;
}

CKestrovaDoc* CHost::ActivePage() {
    CZDKMultiDocTemplate* pages = studio() ? studio()->docTemplate() : nullptr;
    return pages ? pages->ActiveDocument() : nullptr;
}

int CHost::GetVersion(IHost*) { return 2; }

const char* CHost::GetSiteRoot(IHost* host) {
    self(host)->siteRoot_ = studio() ? studio()->GetCurrentSiteRoot().toUtf8() : QByteArray();
    return self(host)->siteRoot_.constData();
}

// A page never saved is given the path it would have in the current site, and
// remembers it so that its links can be rewritten when it is first saved.
const char* CHost::GetPagePath(IHost* host) {
    QByteArray& path = self(host)->pagePath_;
    path.clear();
    if (CKestrovaDoc* page = ActivePage()) {
        QString name = page->GetPathName();
        QString title = page->GetTitle();
        if (title.endsWith(CKestrovaDoc::ModifiedMarker)) title.chop(CKestrovaDoc::ModifiedMarker.size());
        if (name.isEmpty() && !title.isEmpty()) {
            const QString root = studio()->GetCurrentSiteRoot();
            name = (root.isEmpty() ? QStringLiteral("/") : Environment::withSlash(root)) + title +
                   studio()->GetDefaultExtension();
            page->ProvisionalPath = name;
        }
        path = name.toUtf8();
    }
    return path.constData();
}

int CHost::Reserved3(IHost*) { return 0; }

const char* CHost::Reserved4(IHost*, MMValue) { return ""; }

const char* CHost::GetPageText(IHost* host) {
    CKestrovaDoc* page = ActivePage();
    self(host)->pageText_ = page ? page->GetEditorText() : QByteArray();
    return self(host)->pageText_.constData();
}

void CHost::SetPageText(IHost*, const char* text) {
    CZDKMultiDocTemplate* pages = studio() ? studio()->docTemplate() : nullptr;
    if (text && pages) pages->ReplaceActivePageText(QByteArray(text), true);
}

void CHost::GetSelection(IHost*, int* start, int* end) {
    CKestrovaDoc* page = ActivePage();
    CKestrovaView* editor = ViewOf(page);
    if (!editor) return;
    if (start) *start = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    if (end) *end = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
}

void CHost::SetSelection(IHost*, int anchor, int caret) {
    CKestrovaDoc* page = ActivePage();
    if (CKestrovaView* editor = ViewOf(page))
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, anchor, caret);
}

void CHost::ShowManageSites(IHost*) {
    if (studio()) studio()->ShowManageSites();
}

IHostContainers* CHost::GetContainers(IHost* host) { return self(host)->containers(); }

void CHost::Reserved11(IHost*) {}

void CHost::SetNotifySink(IHost*, IPluginNotify* sink) {
    if (studio()) studio()->pluginSession().PluginNotifySink = sink;
}

const char* CHost::GetProductCode(IHost*) { return "ZD"; }

void CHost::Release(IHost*, int) {}

int CHost::GetContainersVersion(IHostContainers*) { return 1; }

void* CHost::GetPreviewWindow(IHostContainers*) {
    if (!studio()) return nullptr;
    CZDKMultiDocTemplate* pages = studio()->docTemplate();
    CChildFrame* active = pages ? pages->ActivePageWindow() : nullptr;
    QWidget* window = active ? active->menuPreviewPage() : nullptr;
    studio()->pluginSession().handedOut(window);
    return window;
}

void* CHost::PaneContent(int index) {
    if (!studio()) return nullptr;
    CMainFrame* frame = studio()->mainWindow();
    QWidget* content = frame ? frame->ShowPluginPaneContent(index) : nullptr;
    studio()->pluginSession().handedOut(content);
    return content;
}

void* CHost::GetStructurePane(IHostContainers*) { return PaneContent(0); }

void* CHost::GetSettingsPane(IHostContainers*) { return PaneContent(1); }
