/*
 * Implements the host interface a plug-in calls through two static function tables. Each slot
 * recovers this object from the interface pointer it receives and works on the studio's current
 * site, active page and panes. Texts are returned from byte arrays kept here, so a returned
 * pointer stays valid only until the same slot is called again. Each window handed out is
 * recorded, and its children and layout are deleted when the session announces that the module is
 * unloading.
 */
#include "plugins/host_object.h"

#include <QLayout>

#include "document/kestrova_doc.h"
#include "platform/environment.h"
#include "pluginrt/plugin_session.h"
#include "plugins/plugin_studio.h"
#include "ui/main_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"
#include "views/child_frame.h"

// Aggregate initialisation fills the table by position, so the order here is the slot order the
// plug-in sees; the Reserved entries keep their positions occupied.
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
    &CHost::GetNamedPane,
};

CHost::CHost(PluginStudio& studio)
    : IHost{&kHostTable}, studio_(studio), containers_{{&kContainersTable}, this} {
    connect(&studio.pluginSession(), &PluginSession::moduleUnloading, this,
            &CHost::DeleteWhatThePluginLeft);
}

CKestrovaDoc* CHost::ActivePage() const {
    CZDKMultiDocTemplate* pages = studio_.docTemplate();
    return pages ? pages->ActiveDocument() : nullptr;
}

QWidget* CHost::Lend(QWidget* window) {
    // A window lent twice is recorded only once; QPointer lets a window deleted in the meantime be
    // skipped at unload.
    if (window && !lent_.contains(window)) lent_.append(window);
    return window;
}

// Widgets whose code lives in the module cannot outlive it.
void CHost::DeleteWhatThePluginLeft() {
    for (const QPointer<QWidget>& window : std::as_const(lent_)) {
        if (!window) continue;
        // Only the direct children are deleted, which takes their descendants with them; the lent
        // window itself is kept.
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
        delete window->layout();
    }
    lent_.clear();
}

int CHost::GetVersion(IHost*) { return 2; }

const char* CHost::GetSiteRoot(IHost* host) {
    CHost& me = self(host);
    me.siteRoot_ = me.studio_.GetCurrentSiteRoot().toUtf8();
    return me.siteRoot_.constData();
}

// A page never saved is given the path it would have in the current site, and
// remembers it so that its links can be rewritten when it is first saved.
const char* CHost::GetPagePath(IHost* host) {
    CHost& me = self(host);
    QByteArray& path = me.pagePath_;
    // Cleared first, so that with no active page the plug-in gets an empty text rather than the
    // previous page's path.
    path.clear();
    if (CKestrovaDoc* page = me.ActivePage()) {
        QString name = page->GetPathName();
        QString title = page->GetTitle();
        // The modified marker is dropped, so that an edited page does not carry it into its file
        // name.
        if (title.endsWith(CKestrovaDoc::ModifiedMarker)) title.chop(CKestrovaDoc::ModifiedMarker.size());
        if (name.isEmpty() && !title.isEmpty()) {
            const QString root = me.studio_.GetCurrentSiteRoot();
            // With no site root the page goes under "/". Example: title "index" and extension
            // ".html" give "/index.html".
            name = (root.isEmpty() ? QStringLiteral("/") : Environment::withSlash(root)) + title +
                   me.studio_.GetDefaultExtension();
            page->ProvisionalPath = name;
        }
        path = name.toUtf8();
    }
    return path.constData();
}

int CHost::Reserved3(IHost*) { return 0; }

const char* CHost::Reserved4(IHost*, MMValue) { return ""; }

const char* CHost::GetPageText(IHost* host) {
    CHost& me = self(host);
    CKestrovaDoc* page = me.ActivePage();
    // With no active page the plug-in gets an empty string rather than a null pointer.
    me.pageText_ = page ? page->GetEditorText() : QByteArray();
    return me.pageText_.constData();
}

void CHost::SetPageText(IHost* host, const char* text) {
    CZDKMultiDocTemplate* pages = self(host).studio_.docTemplate();
    if (text && pages) pages->ReplaceActivePageText(QByteArray(text), true);
}

void CHost::GetSelection(IHost* host, int* start, int* end) {
    CKestrovaView* editor = ViewOf(self(host).ActivePage());
    if (!editor) return;
    if (start) *start = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    if (end) *end = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
}

void CHost::SetSelection(IHost* host, int anchor, int caret) {
    if (CKestrovaView* editor = ViewOf(self(host).ActivePage()))
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, anchor, caret);
}

void CHost::ShowManageSites(IHost* host) { self(host).studio_.ShowManageSites(); }

IHostContainers* CHost::GetContainers(IHost* host) { return self(host).containers(); }

void CHost::Reserved11(IHost*) {}

void CHost::SetNotifySink(IHost* host, IPluginNotify* sink) {
    // Kept in the session, where FreeModule tells the sink OnDetach before the module goes.
    self(host).studio_.pluginSession().PluginNotifySink = sink;
}

const char* CHost::GetProductCode(IHost*) { return "ZD"; }

void CHost::Release(IHost*, int) {}

int CHost::GetContainersVersion(IHostContainers*) { return 2; }

void* CHost::GetPreviewWindow(IHostContainers* containers) {
    CHost& me = self(containers);
    CZDKMultiDocTemplate* pages = me.studio_.docTemplate();
    CChildFrame* active = pages ? pages->ActivePageWindow() : nullptr;
    // Every window returned passes through Lend, so that its plug-in children are deleted at
    // unload; a null window is returned without being recorded.
    return me.Lend(active ? active->menuPreviewPage() : nullptr);
}

void* CHost::PaneContent(int index) {
    CMainFrame* frame = studio_.mainWindow();
    return Lend(frame ? frame->ShowPluginPaneContent(index) : nullptr);
}

void* CHost::GetStructurePane(IHostContainers* containers) { return self(containers).PaneContent(0); }

void* CHost::GetSettingsPane(IHostContainers* containers) { return self(containers).PaneContent(1); }

void* CHost::GetNamedPane(IHostContainers* containers, const char* name) {
    CHost& me = self(containers);
    CMainFrame* frame = me.studio_.mainWindow();
    // A null name is taken as empty, and an empty or blank caption returns null without showing
    // any pane.
    const QString caption = QString::fromUtf8(name ? name : "").simplified();
    return frame && !caption.isEmpty() ? me.Lend(frame->ShowNamedPluginPaneContent(caption)) : nullptr;
}
