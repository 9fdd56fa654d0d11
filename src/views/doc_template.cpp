/*
 * Manages the page windows in the main frame's MDI area. It creates, places and shows them, opens
 * and creates documents in them, and keeps the page menu and the Design action in step. The active
 * page is remembered in active_ from activation signals; when that window is closed, the most
 * recently activated open window is used instead. IsOpen skips closed windows that are still
 * awaiting deletion. Tab switches become page events. Every new document is added to the file
 * watcher, and the watcher checks all files when the application becomes active again.
 */
#include "views/doc_template.h"

#include <QApplication>
#include <QFileInfo>
#include <QAction>
#include <QMdiArea>

#include "core/settings_store.h"
#include "document/kestrova_doc.h"
#include "document/line_breaks.h"
#include "document/text_update.h"
#include "document/page_events.h"
#include "platform/prompts.h"
#include "sites/sites.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"
#include "ui/window_menu.h"
#include "ui/zdk_ext_tab_mdi_window.h"
#include "views/kestrova_view.h"
#include "views/child_frame.h"

CZDKMultiDocTemplate::CZDKMultiDocTemplate(CMainFrame* frame, const PageServices& services)
    : frame_(frame), services_(services) {
    recentFiles_.Load();
    connect(frame_->mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // Activation of nothing or of a non-page window keeps the last page as active_.
        if (auto* page = qobject_cast<CChildFrame*>(window)) active_ = page;
        UpdatePageMenu();
    });
    if (auto* windowList = frame_->findChild<WindowListMenu*>())
        windowList->setActiveWindow([this] { return ActivePageWindow(); });
    CZDKExtTabMDIWindow* tabs = frame_->documentTabs();
    PageEvents* events = &services_.events;
    connect(tabs, &CZDKExtTabMDIWindow::beforePageSwitch, events, &PageEvents::tabChanging);
    connect(tabs, &CZDKExtTabMDIWindow::afterPageSwitch, events, &PageEvents::tabChanged);
    connect(tabs, &CZDKExtTabMDIWindow::lastPageWindowClosed, events, &PageEvents::lastTabRemoved);
    connect(tabs, &CZDKExtTabMDIWindow::pageActivated, this,
            [](QMdiSubWindow* window) {
                if (auto* page = qobject_cast<CChildFrame*>(window)) page->OnPageSwitch();
            });
    // A file changed where no notice reaches (a network folder) is seen when the user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) fileWatcher_.CheckAll();
    });
}

CZDKMultiDocTemplate::~CZDKMultiDocTemplate() = default;

QString CZDKMultiDocTemplate::currentSiteRoot() const { return services_.sites.GetCurrentSiteRoot(); }

QTimer* CZDKMultiDocTemplate::refreshTimer() const { return frame_->refreshTimer(); }

void CZDKMultiDocTemplate::repaintFrame() const { frame_->update(); }

void CZDKMultiDocTemplate::ReplaceActivePageText(const QByteArray& text, bool refresh) {
    CKestrovaDoc* document = ActiveDocument();
    if (!document || !document->GetView()) return;
    // A copy is taken because NormaliseLineBreaks rewrites its argument, turning every line break
    // into "\n".
    QByteArray copy = text;
    NormaliseLineBreaks(copy, "\n");
    TextUpdateCounter::Scope update(textUpdates());
    document->GetView()->SetEditorText(copy);
    if (refresh) document->RefreshPreview();
}

void CZDKMultiDocTemplate::addToRecentFiles(const QString& path) {
    recentFiles_.Add(path);
    emit recentFilesChanged();
}

void CZDKMultiDocTemplate::RemoveFromRecentFiles(const QString& path) {
    recentFiles_.Remove(path);
    emit recentFilesChanged();
}

QList<CChildFrame*> CZDKMultiDocTemplate::PageWindows() const {
    QList<CChildFrame*> windows;
    for (QMdiSubWindow* window : frame_->mdiArea()->subWindowList())
        if (auto* page = qobject_cast<CChildFrame*>(window); page && IsOpen(page)) windows << page;
    return windows;
}

// A closed window lingers until its deferred deletion; it no longer counts.
bool CZDKMultiDocTemplate::IsOpen(const CChildFrame* window) { return !window->isHidden(); }

CChildFrame* CZDKMultiDocTemplate::ActivePageWindow() const {
    // A remembered window that has been closed falls through to the activation history.
    if (active_ && IsOpen(active_)) return active_;
    const QList<QMdiSubWindow*> history =
        frame_->mdiArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The history lists the most recently activated window last, so it is walked from the end.
    for (auto window = history.rbegin(); window != history.rend(); ++window)
        if (auto* page = qobject_cast<CChildFrame*>(*window); page && IsOpen(page)) return page;
    return nullptr;
}

void CZDKMultiDocTemplate::MakeActive(CChildFrame* window) {
    active_ = window;
    // active_ is set directly, so ActivePageWindow is right even before the activation signal
    // arrives.
    frame_->mdiArea()->setActiveSubWindow(window);
}

CKestrovaDoc* CZDKMultiDocTemplate::ActiveDocument() const {
    CChildFrame* window = ActivePageWindow();
    return window ? window->document() : nullptr;
}

// A new window takes its rows and design state from the active one and opens
// offset from it.
CChildFrame* CZDKMultiDocTemplate::CreatePageWindow() {
    // Taken before the new window exists, so it is the window the new one copies.
    CChildFrame* active = ActivePageWindow();
    auto* window = new CChildFrame(*this, active);
    frame_->mdiArea()->addSubWindow(window);
    // Placement comes after addSubWindow and is measured against the MDI viewport.
    window->PlaceInArea(active, frame_->mdiArea()->viewport()->size());
    connect(window, &CChildFrame::closed, this, &CZDKMultiDocTemplate::UpdatePageMenu);
    connect(window, &CChildFrame::designShownChanged, this, &CZDKMultiDocTemplate::UpdateDesignCheck);
    fileWatcher_.Add(window->document());
    return window;
}

// The first page window follows "Child maximized"; later ones follow the
// window that was active.
void CZDKMultiDocTemplate::ShowPageWindow(CChildFrame* window) {
    const CChildFrame* previous = ActivePageWindow();
    // When the window is already the active one, the Child maximized setting decides instead.
    const bool maximized = previous && previous != window
                               ? previous->isMaximized()
                               : settings().childMaximized.value() != 0;
    if (maximized)
        window->showMaximized();
    else
        window->show();
    MakeActive(window);
    window->view()->setFocus();
    UpdatePageMenu();
}

void CZDKMultiDocTemplate::UpdatePageMenu() {
    frame_->showPageMenu(!PageWindows().isEmpty());
    UpdateDesignCheck();
}

// "&Design" is checked while the active page window shows its lower row.
void CZDKMultiDocTemplate::UpdateDesignCheck() {
    CChildFrame* window = ActivePageWindow();
    QAction* design = frame_->action(Cmd::ViewDesign);
    if (!design) return;
    // Disabled without a page window and for a large page, whose design view stays off.
    design->setEnabled(window && !window->document()->IsLargePage());
    design->setChecked(window && window->IsDesignShown());
}

CKestrovaDoc* CZDKMultiDocTemplate::NewDocument() {
    CChildFrame* window = CreatePageWindow();
    CKestrovaDoc* document = window->document();
    // The counter rises on every call, so a failed new page also uses up its number.
    document->SetTitle(QStringLiteral("Page%1").arg(++untitledCount_));
    if (!document->OnNewDocument()) {
        delete window;
        return nullptr;
    }
    ShowPageWindow(window);
    return document;
}

CKestrovaDoc* CZDKMultiDocTemplate::OpenDocumentFile(const QString& path, bool* declined) {
    // Paths are compared absolute, so a relative path still finds a file that is already open.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (CChildFrame* window : PageWindows()) {
        if (window->document()->GetPathName() == absolute) {
            MakeActive(window);
            return window->document();
        }
    }
    if (!ConfirmLargePage(absolute)) {
        // declined is set only when the user says no, so a caller can tell that from a load
        // failure.
        if (declined) *declined = true;
        return nullptr;
    }
    CChildFrame* active = ActivePageWindow();
    // An untouched, empty active page is reused instead of a new window being opened.
    if (active && !active->document()->IsModified() && active->document()->IsEditorEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool loaded = active->document()->OnOpenDocument(absolute);
        QApplication::restoreOverrideCursor();
        if (!loaded) return nullptr;
        FitWindowToPage(active);
        return active->document();
    }
    CChildFrame* window = CreatePageWindow();
    if (!window->document()->OnOpenDocument(absolute)) {
        delete window;
        // The deleted window may have changed the menu's state, so the menu is refreshed.
        UpdatePageMenu();
        return nullptr;
    }
    FitWindowToPage(window);
    ShowPageWindow(window);
    return window->document();
}

bool CZDKMultiDocTemplate::ConfirmLargePage(const QString& path) const {
    const QFileInfo file(path);
    const qint64 limit = settings().LargePageBytes();
    // Anything that is not a file, or is within the limit, opens without a question.
    if (!file.isFile() || file.size() <= limit) return true;
    constexpr qint64 kMegabyte = 1024 * 1024;
    const QString question = QStringLiteral(
        "%1\nThis page is %2 MB, larger than %3 MB. It will open without the design view, and "
        "changes to it are kept for recovery after a crash only when you save them.\n"
        "Do you want to open it?");
    return Prompts::current().message(frame_,
                                      question.arg(path)
                                          .arg((file.size() + kMegabyte - 1) / kMegabyte)
                                          .arg(limit / kMegabyte),
                                      {}, Prompts::Icon::Question,
                                      Prompts::Buttons::YesNo) == Prompts::Yes;
}

void CZDKMultiDocTemplate::FitWindowToPage(CChildFrame* window) {
    // Only a large page has its design view forced off.
    if (!window->document()->IsLargePage()) return;
    window->SetDesignShown(false);
    UpdateDesignCheck();
}

// Each modified page is brought into view for its question; afterwards the
// page the user had active is again, since the session record and the exit
// values are taken from it. A cancel leaves the page asked about in view.
bool CZDKMultiDocTemplate::SaveAllModified() {
    const QPointer<CChildFrame> userActive = ActivePageWindow();
    for (CChildFrame* window : PageWindows()) {
        if (!window->document()->IsModified()) continue;
        MakeActive(window);
        // Returning on a cancel leaves the page that was asked about active.
        if (!window->document()->SaveModified()) return false;
    }
    // QPointer turns to null if the user's window was deleted during the questions.
    if (userActive && IsOpen(userActive)) MakeActive(userActive);
    return true;
}

void CZDKMultiDocTemplate::ApplyWordWrap(bool wrap) {
    // Applies to every open page window, not just the active one.
    for (CChildFrame* window : PageWindows()) window->view()->ApplyWordWrap(wrap);
}
