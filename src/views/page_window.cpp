#include "views/page_window.h"

#include <QCloseEvent>

#include "document/kestrova_doc.h"
#include "views/kestrova_view.h"

CPageWindow::CPageWindow() : document_(new CKestrovaDoc), view_(new CKestrovaView) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view_);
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
    if (event->isAccepted()) emit closed();
}
