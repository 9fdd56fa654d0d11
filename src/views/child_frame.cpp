#include "views/child_frame.h"

#include <QCloseEvent>
#include <QStyle>

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "plugins/plugin_notifications.h"
#include "views/design_engine_binding.h"
#include "views/fake_toolbar_view.h"
#include "views/kestrova_view.h"
#include "views/preview_container.h"
#include "views/zdk_splitter_wnd.h"

namespace {

// The edit mode lives in the application; the engine is told of every change.
void setApplicationEditMode(int mode) {
    if (theApp()) theApp()->DesignEditMode = mode;
    DesignEngineBinding::instance().SetEditMode(mode);
}

int applicationEditMode() { return theApp() ? theApp()->DesignEditMode : 0; }

}  // namespace

CChildFrame::CChildFrame(const CChildFrame* active)
    : document_(new CKestrovaDoc),
      view_(new CKestrovaView),
      splitter_(new CZDKSplitterWnd),
      preview_(new CZDPreviewContainer) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(splitter_);
    OnCreateClient(active);
    view_->OnInitialUpdate();
    document_->setParent(this);
    document_->SetView(view_);
    connect(document_, &CKestrovaDoc::titleChanged, this, &CChildFrame::OnUpdateFrameTitle);
    connect(document_, &CKestrovaDoc::pathNameChanged, this, &CChildFrame::OnUpdateFrameTitle);
    connect(document_, &CKestrovaDoc::previewTextChanged, preview_,
            &CZDPreviewContainer::ShowPreviewText);
    CFakeToolbarView* pageView = preview_->pageView();
    connect(pageView, &CFakeToolbarView::refreshRequested, document_, &CKestrovaDoc::RefreshPreview);
    connect(pageView, &CFakeToolbarView::editModeToggled, this, &CChildFrame::OnEditModeToggled);
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::OnCreateClient(const CChildFrame* active) {
    splitter_->addWidget(view_);
    splitter_->addWidget(preview_);
    bool designShown = true;
    if (active) {
        splitter_->CopyWeights(*active->splitter_);
        designShown = active->IsDesignShown();
    } else if (theApp()) {
        const CZDKSettings& settings = theApp()->settings();
        const int first = settings.nominator.value();
        const int total = settings.denominator.value();
        // Hand-edited values that cannot be proportions give two equal rows.
        if (total > 0 && first >= 0 && first <= total)
            splitter_->SetWeights({first, total - first}, total);
        designShown = settings.showDesignView.value() != 0;
    }
    preview_->CreatePages(applicationEditMode());
    if (!designShown) splitter_->ShowOnlyRow(0);
}

QWidget* CChildFrame::menuPreviewPage() const { return preview_->GetDesignPageWindow(); }

bool CChildFrame::IsDesignShown() const { return splitter_->singleRow() == -1; }

void CChildFrame::SetDesignShown(bool shown) {
    if (shown == IsDesignShown()) return;
    if (shown)
        splitter_->ShowAllRows();
    else
        splitter_->ShowOnlyRow(0);
    emit designShownChanged(shown);
}

void CChildFrame::GetPaneSizes(int& first, int& second) const {
    first = splitter_->weights().value(0);
    second = splitter_->weights().value(1);
}

QRect CChildFrame::PlaceNewWindow(const QRect& active, int offset, const QRect& saved,
                                  const QSize& client) {
    QRect rect;
    if (!active.isEmpty())
        rect = active.translated(offset, offset);
    else if (saved.width() > 0 && saved.height() > 0)
        rect = saved;
    else
        return {};
    if (rect.left() >= client.width() || rect.top() >= client.height()) rect.moveTopLeft({0, 0});
    return rect;
}

void CChildFrame::PlaceInArea(const CChildFrame* active, const QSize& client) {
    QRect saved;
    if (theApp()) {
        const CZDKSettings& s = theApp()->settings();
        saved = QRect(s.activeChildLeft.value(), s.activeChildTop.value(),
                      s.activeChildRight.value() - s.activeChildLeft.value(),
                      s.activeChildBottom.value() - s.activeChildTop.value());
    }
    // One caption height plus the frame's border, as cascaded windows step.
    const int offset = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this) - 1;
    const QRect rect = PlaceNewWindow(active ? active->normalRect() : QRect(), offset, saved, client);
    if (rect.isValid()) SetNormalRect(rect);
}

void CChildFrame::SetNormalRect(const QRect& rect) {
    normalRect_ = rect;
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) setGeometry(rect);
}

QString CChildFrame::FrameTitle(const QString& title, const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf('/');
    if (!title.isEmpty() && slash >= 0) return path.left(slash + 1) + title;
    if (!path.isEmpty()) return path;
    const QString& marker = CKestrovaDoc::ModifiedMarker;
    if (title.endsWith(marker)) return title.left(title.size() - marker.size()) + extension + marker;
    return title + extension;
}

void CChildFrame::OnUpdateFrameTitle() {
    const QString extension = theApp() ? theApp()->GetDefaultExtension() : QString();
    const QString caption = FrameTitle(document_->GetTitle(), document_->GetPathName(), extension);
    setWindowTitle(caption);
    setAccessibleName(caption);
}

void CChildFrame::OnEditModeToggled(bool on) { setApplicationEditMode(on ? 1 : 0); }

void CChildFrame::OnPageSwitch() {
    const int pageMode = preview_->pageView()->editModeChecked() ? 1 : 0;
    if (pageMode != applicationEditMode()) setApplicationEditMode(pageMode);
    DesignEngineBinding::instance().SetOutWindow(preview_->GetBrowserAreaWindow());
    document_->RefreshPreview();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (theApp()) theApp()->SaveChildLayout(this);
    if (!document_->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    emit closed();
    PluginNotifications::PageWindowClosed();
}

void CChildFrame::CaptureNormalRect() {
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) normalRect_ = geometry();
}

void CChildFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    CaptureNormalRect();
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    CaptureNormalRect();
}
