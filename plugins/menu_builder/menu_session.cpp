/*
 * Runs one Menu Builder session between the host's page and the studio's panes. `open` puts a
 * structure pane, a settings pane and a preview into whichever host containers exist. It connects
 * pane changes to `updatePreview` and the settings pane's write request to `write`, then calls
 * `sync`. Both panes hold `menu_` by reference and edit it in place, so `loadFromPage` replacing
 * `menu_` as a whole is why `showMenu` reloads them. `write` stores a fingerprint of what it put
 * in the page, so the next `sync` of that same page keeps edits not yet written.
 */
#include "menu_session.h"

#include <QTextBrowser>
#include <QVBoxLayout>

#include "menu_markup.h"
#include "menu_regions.h"
#include "settings_pane.h"
#include "structure_pane.h"

namespace {

// Puts `child` into `container`, giving the container a layout when it has none.
template <typename Widget>
Widget* place(void* container, Widget* child) {
    // Only the first child placed in a container creates its layout; later children stack below
    // the earlier ones.
    auto* parent = static_cast<QWidget*>(container);
    if (!parent->layout()) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Callers create the child without a parent; reparenting here makes the host's container its
    // owner.
    child->setParent(parent);
    parent->layout()->addWidget(child);
    child->show();
    return child;
}

// The menu shown when no page has supplied one yet: a single item linking to index.html.
Menu starterMenu() {
    Menu menu;
    menu.items = {MenuItem{QStringLiteral("Home"), QStringLiteral("index.html"), {}, {}}};
    return menu;
}

}  // namespace

MenuSession::MenuSession(IHost* host, IWebViews* webViews)
    : host_(host), webViews_(webViews), menu_(starterMenu()) {}

// The `QPointer` members become null if the host already destroyed its containers, and deleting
// null does nothing.
MenuSession::~MenuSession() {
    delete structure_;
    delete settings_;
    delete preview_;
}

void MenuSession::open() {
    IHostContainers* containers = host_->vtbl->GetContainers(host_);
    // A container the host does not offer leaves that member null; every later use checks for null
    // first.
    if (void* pane = containers->vtbl->GetStructurePane(containers)) {
        structure_ = place(pane, new StructurePane(menu_, nullptr));
        connect(structure_, &StructurePane::changed, this, &MenuSession::updatePreview);
    }
    if (void* pane = containers->vtbl->GetSettingsPane(containers)) {
        settings_ = place(pane, new SettingsPane(menu_, nullptr));
        connect(settings_, &SettingsPane::changed, this, &MenuSession::updatePreview);
        connect(settings_, &SettingsPane::writeRequested, this, &MenuSession::write);
    }
    // `sync` runs only after the panes exist, so they show the page's menu rather than the starter
    // menu.
    if (void* page = containers->vtbl->GetPreviewWindow(containers)) makePreview(page);
    sync();
}

void MenuSession::makePreview(void* page) {
    // When there is no web view factory, or it returns no view, `webViews_` is cleared, so
    // `updatePreview` uses the `QTextBrowser` branch for the rest of the session.
    void* webView = webViews_ ? webViews_->vtbl->CreateView(webViews_, page) : nullptr;
    if (!webView) webViews_ = nullptr;
    preview_ = place(page, webView ? static_cast<QWidget*>(webView) : new QTextBrowser(nullptr));
    preview_->setAccessibleName(QStringLiteral("Menu preview"));
}

void MenuSession::sync() {
    loadFromPage();
    showMenu();
}

// Edits in the panes not yet written survive a sync that finds the same page
// with the same menu in it (a save, a preview in a browser).
void MenuSession::loadFromPage() {
    const QByteArray text(host_->vtbl->GetPageText(host_));
    const QString path = QString::fromUtf8(host_->vtbl->GetPagePath(host_));
    int start = 0, end = 0;
    host_->vtbl->GetSelection(host_, &start, &end);
    const std::optional<Menu> menu = loadMenu(text, start);
    // The fingerprint is the name's bytes followed by the encoded menu; it is empty when the page
    // has no readable menu.
    const QByteArray stored = menu ? menu->name.toUtf8() + encodeMenu(*menu) : QByteArray();
    // The path and the fingerprint must both match for `menu_` to be kept; another page holding an
    // identical menu still reloads.
    if (path == pagePath_ && stored == pageMenu_) return;
    pagePath_ = path;
    pageMenu_ = stored;
    // An old note described where a write went on a page state that no longer holds.
    if (settings_) settings_->setNote({});
    nameInPage_ = menu ? menu->name : QString();
    // A page without a menu leaves `menu_` as it was, while the empty `nameInPage_` makes the next
    // write insert rather than replace.
    if (menu) menu_ = *menu;
}

void MenuSession::showMenu() {
    if (structure_) {
        // The structure pane's Browse button uses these to make links relative to the page.
        structure_->setLocation(QString::fromUtf8(host_->vtbl->GetSiteRoot(host_)),
                                QString::fromUtf8(host_->vtbl->GetPagePath(host_)));
        structure_->reload();
    }
    if (settings_) {
        settings_->reload();
        settings_->setInPage(!nameInPage_.isEmpty());
    }
    updatePreview();
}

void MenuSession::write() {
    const QByteArray text(host_->vtbl->GetPageText(host_));
    int start = 0, end = 0;
    host_->vtbl->GetSelection(host_, &start, &end);
    const PageLocation page{QString::fromUtf8(host_->vtbl->GetPagePath(host_)),
                            QString::fromUtf8(host_->vtbl->GetSiteRoot(host_))};
    // An empty `nameInPage_` makes `writeMenu` look for the menu under its own name.
    const PageEdit edit = writeMenu(text, menu_, nameInPage_, start, page);
    // The whole page text is replaced in one host call, and the caret is then moved to just after
    // the menu's markup.
    host_->vtbl->SetPageText(host_, edit.text.constData());
    host_->vtbl->SetSelection(host_, int(edit.caret), int(edit.caret));
    // The next write looks up the region under this name. The fingerprint is built as in
    // `loadFromPage`, with this name, so a sync of the unchanged page compares equal and keeps
    // `menu_`.
    nameInPage_ = markerName(menu_.name);
    Menu written = menu_;
    written.name = nameInPage_;
    pageMenu_ = written.name.toUtf8() + encodeMenu(written);
    if (settings_) {
        settings_->setInPage(true);
        settings_->setNote(edit.note);
    }
}

// Without a web view the preview shows the menu as Qt's rich text can: its
// items, colours and orientation, without the page's script or a browser's layout.
void MenuSession::updatePreview() {
    if (!preview_) return;
    const PageLocation page{QString::fromUtf8(host_->vtbl->GetPagePath(host_)),
                            QString::fromUtf8(host_->vtbl->GetSiteRoot(host_))};
    // A web view receives a whole page to render, while the text browser receives simpler rich
    // text.
    if (webViews_)
        webViews_->vtbl->ShowHtml(webViews_, preview_, menuPreviewPage(menu_, page).toUtf8().constData());
    else if (auto* browser = qobject_cast<QTextBrowser*>(preview_))
        browser->setHtml(menuPlainPreview(menu_, page));
}
