#include "views/doc_template.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "ui/main_frame.h"
#include "views/kestrova_view.h"
#include "views/page_window.h"

namespace {
CZDKMultiDocTemplate* studioTemplate = nullptr;
}  // namespace

CZDKMultiDocTemplate::CZDKMultiDocTemplate(CMainFrame* frame) : frame_(frame) {
    studioTemplate = this;
    recentFiles_.Load();
    connect(frame_->mdiArea(), &QMdiArea::subWindowActivated, this, [this] { UpdatePageMenu(); });
}

CZDKMultiDocTemplate::~CZDKMultiDocTemplate() {
    if (studioTemplate == this) studioTemplate = nullptr;
}

CZDKMultiDocTemplate* CZDKMultiDocTemplate::instance() { return studioTemplate; }

bool CZDKMultiDocTemplate::IsRestoring() { return studioTemplate && studioTemplate->Restoring; }

void CZDKMultiDocTemplate::AddToRecentFiles(const QString& path) {
    if (!studioTemplate) return;
    studioTemplate->recentFiles_.Add(path);
    emit studioTemplate->recentFilesChanged();
}

void CZDKMultiDocTemplate::RemoveFromRecentFiles(const QString& path) {
    recentFiles_.Remove(path);
    emit recentFilesChanged();
}

QList<CPageWindow*> CZDKMultiDocTemplate::PageWindows() const {
    QList<CPageWindow*> windows;
    for (QMdiSubWindow* window : frame_->mdiArea()->subWindowList())
        if (auto* page = qobject_cast<CPageWindow*>(window); page && IsOpen(page)) windows << page;
    return windows;
}

// A closed window lingers until its deferred deletion; it no longer counts.
bool CZDKMultiDocTemplate::IsOpen(const CPageWindow* window) { return !window->isHidden(); }

CPageWindow* CZDKMultiDocTemplate::ActivePageWindow() const {
    auto* window = qobject_cast<CPageWindow*>(frame_->mdiArea()->currentSubWindow());
    return window && IsOpen(window) ? window : nullptr;
}

CKestrovaDoc* CZDKMultiDocTemplate::ActiveDocument() const {
    CPageWindow* window = ActivePageWindow();
    return window ? window->document() : nullptr;
}

CPageWindow* CZDKMultiDocTemplate::CreatePageWindow() {
    auto* window = new CPageWindow;
    frame_->mdiArea()->addSubWindow(window);
    connect(window, &CPageWindow::closed, this, &CZDKMultiDocTemplate::UpdatePageMenu);
    return window;
}

void CZDKMultiDocTemplate::ShowPageWindow(CPageWindow* window) {
    if (theApp() && theApp()->settings().childMaximized.value() != 0)
        window->showMaximized();
    else
        window->show();
    frame_->mdiArea()->setActiveSubWindow(window);
    window->view()->setFocus();
    UpdatePageMenu();
}

void CZDKMultiDocTemplate::UpdatePageMenu() { frame_->showPageMenu(!PageWindows().isEmpty()); }

CKestrovaDoc* CZDKMultiDocTemplate::NewDocument() {
    CPageWindow* window = CreatePageWindow();
    CKestrovaDoc* document = window->document();
    document->SetTitle(QStringLiteral("Page%1").arg(++untitledCount_));
    if (!document->OnNewDocument()) {
        delete window;
        return nullptr;
    }
    ShowPageWindow(window);
    return document;
}

CKestrovaDoc* CZDKMultiDocTemplate::OpenDocumentFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (CPageWindow* window : PageWindows()) {
        if (window->document()->GetPathName() == absolute) {
            frame_->mdiArea()->setActiveSubWindow(window);
            return window->document();
        }
    }
    CKestrovaDoc* active = ActiveDocument();
    if (active && !active->IsModified() && active->IsEditorEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool loaded = active->OnOpenDocument(absolute);
        QApplication::restoreOverrideCursor();
        return loaded ? active : nullptr;
    }
    CPageWindow* window = CreatePageWindow();
    if (!window->document()->OnOpenDocument(absolute)) {
        delete window;
        UpdatePageMenu();
        return nullptr;
    }
    ShowPageWindow(window);
    return window->document();
}

bool CZDKMultiDocTemplate::SaveAllModified() {
    for (CPageWindow* window : PageWindows()) {
        frame_->mdiArea()->setActiveSubWindow(window);
        if (!window->document()->SaveModified()) return false;
    }
    return true;
}

void CZDKMultiDocTemplate::ApplyWordWrap(bool wrap) {
    for (CPageWindow* window : PageWindows()) window->view()->ApplyWordWrap(wrap);
}
