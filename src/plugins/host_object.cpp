#include "plugins/host_object.h"

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "platform/environment.h"
#include "sites/manage_sites_dlg.h"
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

namespace {

CKestrovaDoc* activePage() { return theApp()->GetActiveDocument(); }

}  // namespace

int CHost::GetVersion(IHost*) { return 2; }

const char* CHost::GetSiteRoot(IHost* host) {
    self(host)->siteRoot_ = theApp()->GetCurrentSiteRoot().toUtf8();
    return self(host)->siteRoot_.constData();
}

// A page never saved is given the path it would have in the current site, and
// remembers it so that its links can be rewritten when it is first saved.
const char* CHost::GetPagePath(IHost* host) {
    QByteArray& path = self(host)->pagePath_;
    path.clear();
    if (CKestrovaDoc* page = activePage()) {
        QString name = page->GetPathName();
        QString title = page->GetTitle();
        if (title.endsWith(CKestrovaDoc::ModifiedMarker)) title.chop(CKestrovaDoc::ModifiedMarker.size());
        if (name.isEmpty() && !title.isEmpty()) {
            const QString root = theApp()->GetCurrentSiteRoot();
            name = (root.isEmpty() ? QStringLiteral("/") : Environment::withSlash(root)) + title +
                   theApp()->GetDefaultExtension();
            page->ProvisionalPath = name;
        }
        path = name.toUtf8();
    }
    return path.constData();
}

int CHost::Reserved3(IHost*) { return 0; }

const char* CHost::Reserved4(IHost*, MMValue) { return ""; }

const char* CHost::GetPageText(IHost* host) {
    CKestrovaDoc* page = activePage();
    self(host)->pageText_ = page ? page->GetEditorText() : QByteArray();
    return self(host)->pageText_.constData();
}

void CHost::SetPageText(IHost*, const char* text) {
    if (text) theApp()->ReplaceActivePageText(QByteArray(text), true);
}

void CHost::GetSelection(IHost*, int* start, int* end) {
    CKestrovaDoc* page = activePage();
    if (!page || !page->GetView()) return;
    CKestrovaView* editor = page->GetView();
    if (start) *start = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    if (end) *end = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
}

void CHost::SetSelection(IHost*, int anchor, int caret) {
    CKestrovaDoc* page = activePage();
    if (page && page->GetView()) page->GetView()->SendScintilla(QsciScintillaBase::SCI_SETSEL, anchor, caret);
}

void CHost::ShowManageSites(IHost*) { ::ShowManageSites(theMainFrame()); }

IHostContainers* CHost::GetContainers(IHost* host) { return self(host)->containers(); }

void CHost::Reserved11(IHost*) {}

void CHost::SetNotifySink(IHost*, IPluginNotify* sink) {
    theApp()->pluginSession().PluginNotifySink = sink;
}

const char* CHost::GetProductCode(IHost*) { return "ZD"; }

void CHost::Release(IHost*, int) {}

int CHost::GetContainersVersion(IHostContainers*) { return 1; }

void* CHost::GetPreviewWindow(IHostContainers*) {
    CZDKMultiDocTemplate* pages = CZDKMultiDocTemplate::instance();
    CChildFrame* active = pages ? pages->ActivePageWindow() : nullptr;
    QWidget* window = active ? active->menuPreviewPage() : nullptr;
    theApp()->pluginSession().handedOut(window);
    return window;
}

void* CHost::PaneContent(int index) {
    CMainFrame* frame = theMainFrame();
    QWidget* content = frame ? frame->ShowPluginPaneContent(index) : nullptr;
    theApp()->pluginSession().handedOut(content);
    return content;
}

void* CHost::GetStructurePane(IHostContainers*) { return PaneContent(0); }

void* CHost::GetSettingsPane(IHostContainers*) { return PaneContent(1); }
