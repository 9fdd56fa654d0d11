#include "plugins/host_object.h"

#include <Qsci/qsciscintilla.h>

#include "app/kestrova_app.h"
#include "platform/environment.h"
#include "plugins/host_page.h"
#include "sites/manage_sites_dlg.h"
#include "ui/main_frame.h"

PluginHostHooks& PluginHostHooks::instance() {
    static PluginHostHooks hooks;
    return hooks;
}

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

HostPage* CHost::page() {
    const auto& provider = PluginHostHooks::instance().activePage;
    return provider ? provider() : nullptr;
}

QByteArray CHost::NormaliseLineBreaks(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r') {
            out += c;
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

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
    if (HostPage* current = page()) {
        QString name = current->pathName();
        if (name.isEmpty() && !current->title().isEmpty()) {
            const QString root = theApp()->GetCurrentSiteRoot();
            name = (root.isEmpty() ? QStringLiteral("/") : Environment::withSlash(root)) +
                   current->title() + theApp()->GetDefaultExtension();
            current->setProvisionalPath(name);
        }
        path = name.toUtf8();
    }
    return path.constData();
}

int CHost::Reserved3(IHost*) { return 0; }

const char* CHost::Reserved4(IHost*, MMValue) { return ""; }

const char* CHost::GetPageText(IHost* host) {
    QByteArray& text = self(host)->pageText_;
    HostPage* current = page();
    text = current ? current->editor()->text().toUtf8() : QByteArray();
    return text.constData();
}

void CHost::SetPageText(IHost*, const char* text) {
    HostPage* current = page();
    if (!current || !text) return;
    const QByteArray converted = NormaliseLineBreaks(QByteArray(text));
    theApp()->TextUpdateInProgress = true;
    current->editor()->SendScintilla(QsciScintillaBase::SCI_SETTEXT, converted.constData());
    current->refreshPreview();
    theApp()->TextUpdateInProgress = false;
}

void CHost::GetSelection(IHost*, int* start, int* end) {
    HostPage* current = page();
    if (!current) return;
    QsciScintilla* editor = current->editor();
    if (start) *start = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    if (end) *end = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
}

void CHost::SetSelection(IHost*, int anchor, int caret) {
    if (HostPage* current = page())
        current->editor()->SendScintilla(QsciScintillaBase::SCI_SETSEL, anchor, caret);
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
    HostPage* current = page();
    QWidget* window = current ? current->menuPreviewPage() : nullptr;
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
