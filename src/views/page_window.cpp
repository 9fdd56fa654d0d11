/*
 * Builds a page window with the page's editor view above a row of preview tabs; the window owns
 * its document and retitles itself whenever the document's title changes. Closing first lets the
 * document offer to save, and a refused save keeps the window open. An accepted close emits closed
 * and tells plug-ins, including when the last page window goes.
 */
#include "views/page_window.h"

#include <QCloseEvent>
#include <QSplitter>
#include <QTabWidget>

#include "document/kestrova_doc.h"
#include "plugins/plugin_notifications.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"

CPageWindow::CPageWindow()
    : document_(new CKestrovaDoc), view_(new CKestrovaView), menuPreview_(new QWidget) {
    // The window deletes itself once closed, and with it the document parented to it below.
    setAttribute(Qt::WA_DeleteOnClose);
    // Provisional preview row: the design view is not placed here yet.
    auto* previews = new QTabWidget;
    previews->setAccessibleName(QStringLiteral("Preview"));
    previews->addTab(new QWidget, QStringLiteral("Page View"));
    previews->addTab(menuPreview_, QStringLiteral("Menu Preview"));
    menuPreview_->setAccessibleName(QStringLiteral("Menu Preview"));
    auto* rows = new QSplitter(Qt::Vertical);
    rows->addWidget(view_);
    rows->addWidget(previews);
    rows->setStretchFactor(0, 2);
    rows->setStretchFactor(1, 1);
    setWidget(rows);
    view_->OnInitialUpdate();
    document_->setParent(this);
    document_->SetView(view_);
    connect(document_, &CKestrovaDoc::titleChanged, this, [this](const QString& title) {
        setWindowTitle(title);
        setAccessibleName(title);
    });
}

CPageWindow::~CPageWindow() = default;

void CPageWindow::closeEvent(QCloseEvent* event) {
    if (!document_->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // The base handler may still refuse the close, so the notices go out only for an accepted
    // close.
    if (!event->isAccepted()) return;
    emit closed();
    PluginNotifications::PageWindowClosed();
    // With no template instance the list is empty, so the last-tab notice is sent.
    CZDKMultiDocTemplate* pages = CZDKMultiDocTemplate::instance();
    QList<CPageWindow*> others = pages ? pages->PageWindows() : QList<CPageWindow*>();
    // This window is dropped from the list before counting, in case it is still listed while
    // closing.
    others.removeAll(this);
    if (others.isEmpty()) PluginNotifications::LastTabRemoved();
}
