#include "views/doc_template.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>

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
        if (auto* page = qobject_cast<CPageWindow*>(window)) windows << page;
    return windows;
}

CPageWindow* CZDKMultiDocTemplate::ActivePageWindow() const {
    return qobject_cast<CPageWindow*>(frame_->mdiArea()->activeSubWindow());
}

CKestrovaDoc* CZDKMultiDocTemplate::ActiveDocument() const {
    CPageWindow* window = ActivePageWindow();
    return window ? window->document() : nullptr;
}

CPageWindow* CZDKMultiDocTemplate::CreatePageWindow() {
    auto* window = new CPageWindow;
    frame_->mdiArea()->addSubWindow(window);
    connect(window, &QObject::destroyed, this, [this] { UpdatePageMenu(); });
    return window;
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
    window->show();
    window->view()->setFocus();
    UpdatePageMenu();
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
    window->show();
    window->view()->setFocus();
    UpdatePageMenu();
    return window->document();
}

bool CZDKMultiDocTemplate::SaveAllModified() {
    for (CPageWindow* window : PageWindows()) {
        frame_->mdiArea()->setActiveSubWindow(window);
        if (!window->document()->SaveModified()) return false;
    }
    return true;
}
