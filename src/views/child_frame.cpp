/*
 * Builds one page window: a disk-change bar stacked above a splitter that holds the page's code
 * editor and its preview container, with the CKestrovaDoc the window creates for them. The
 * constructor routes the editor's signals into the document. It routes the document's title,
 * preview and disk-state signals into the caption, the preview and the bar. It routes the preview
 * page view's refresh and edit-mode signals back to the document and the frame. Row weights and
 * the design state come from the active window or from the layout settings, and StoreLayout writes
 * them back. The rectangle the window has when neither maximized nor minimized is recaptured on
 * every move and resize.
 */
#include "views/child_frame.h"

#include <QCloseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "core/settings_store.h"
#include "document/kestrova_doc.h"
#include "document/page_events.h"
#include "views/design_engine_binding.h"
#include "views/disk_change_bar.h"
#include "views/doc_template.h"
#include "views/fake_toolbar_view.h"
#include "views/kestrova_view.h"
#include "views/preview_container.h"
#include "views/zdk_splitter_wnd.h"

CChildFrame::CChildFrame(CZDKMultiDocTemplate& pages, const CChildFrame* active)
    : pages_(pages),
      document_(new CKestrovaDoc(pages)),
      view_(new CKestrovaView),
      splitter_(new CZDKSplitterWnd),
      preview_(new CZDPreviewContainer(pages.designEngine())),
      diskChangeBar_(new DiskChangeBar) {
    // The window deletes itself after closing; until then the template's IsOpen counts it as
    // closed because it is hidden.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* client = new QWidget;
    auto* rows = new QVBoxLayout(client);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(diskChangeBar_);
    // Stretch factor 1 gives the splitter all spare height, so the bar takes only its own height
    // when it is shown.
    rows->addWidget(splitter_, 1);
    setWidget(client);
    OnCreateClient(active);
    // Runs after OnCreateClient has put the view in the splitter; any nonzero automaticWrapping
    // value turns wrapping on.
    view_->OnInitialUpdate(pages_.settings().automaticWrapping.value() != 0);
    // Parented to the frame so that it is deleted with the window.
    document_->setParent(this);
    document_->SetView(view_);
    // Clears the document's view pointer when the editor is destroyed, so GetView never returns a
    // deleted view; the connection ends if the document goes first.
    connect(view_, &QObject::destroyed, document_, [doc = document_] { doc->SetView(nullptr); });
    connect(view_, &CKestrovaView::textModified, document_, &CKestrovaDoc::OnTextModified);
    connect(view_, &CKestrovaView::undoneOrRedone, &pages_.pageEvents(), &PageEvents::pageUndoneOrRedone);
    connect(view_, &CKestrovaView::savePointChanged, document_, &CKestrovaDoc::UpdateModifiedMarker);
    connect(view_, &CKestrovaView::editorUpdated, document_, &CKestrovaDoc::OnEditorUpdate);
    // Title and path both feed FrameTitle, so a change to either rebuilds the caption.
    connect(document_, &CKestrovaDoc::titleChanged, this, &CChildFrame::OnUpdateFrameTitle);
    connect(document_, &CKestrovaDoc::pathNameChanged, this, &CChildFrame::OnUpdateFrameTitle);
    connect(document_, &CKestrovaDoc::previewTextChanged, preview_,
            &CZDPreviewContainer::ShowPreviewText);
    connect(document_, &CKestrovaDoc::diskFileChanged, diskChangeBar_, &DiskChangeBar::ShowState);
    connect(diskChangeBar_, &DiskChangeBar::reloadRequested, document_, &CKestrovaDoc::ReloadFromDisk);
    // The bar is hidden here rather than through ShowState, since keeping the user's version
    // produces no new disk state.
    connect(diskChangeBar_, &DiskChangeBar::keepMineRequested, this, [this] {
        document_->KeepMine();
        diskChangeBar_->hide();
    });
    CFakeToolbarView* pageView = preview_->pageView();
    connect(pageView, &CFakeToolbarView::refreshRequested, document_, &CKestrovaDoc::ReloadPreview);
    connect(pageView, &CFakeToolbarView::editModeToggled, this, &CChildFrame::OnEditModeToggled);
}

CChildFrame::~CChildFrame() = default;

// The editor is row 0 and the preview row 1; row 0 is the one that stays when the design view is
// hidden.
void CChildFrame::OnCreateClient(const CChildFrame* active) {
    splitter_->addWidget(view_);
    splitter_->addWidget(preview_);
    bool designShown = true;
    if (active) {
        splitter_->CopyWeights(*active->splitter_);
        // A large page's design view is off for that page alone.
        designShown = active->document()->IsLargePage() ? pages_.settings().showDesignView.value() != 0
                                                         : active->IsDesignShown();
    } else {
        const CZDKSettings& settings = pages_.settings();
        // Example: nominator 3 and denominator 5 give weights {3, 2} out of 5; nominator 6 with
        // denominator 5, or a denominator of 0, fails the test below.
        const int first = settings.nominator.value();
        const int total = settings.denominator.value();
        // Hand-edited values that cannot be proportions give two equal rows.
        if (total > 0 && first >= 0 && first <= total)
            splitter_->SetWeights({first, total - first}, total);
        designShown = settings.showDesignView.value() != 0;
    }
    // Pages are created in the edit mode shared by every page window.
    preview_->CreatePages(pages_.designEditMode());
    if (!designShown) splitter_->ShowOnlyRow(0);
}

QWidget* CChildFrame::menuPreviewPage() const { return preview_->GetDesignPageWindow(); }

// singleRow is -1 while every row is visible; any other value is the one row left showing.
bool CChildFrame::IsDesignShown() const { return splitter_->singleRow() == -1; }

void CChildFrame::SetDesignShown(bool shown) {
    // Returning early means designShownChanged fires only on a real change.
    if (shown == IsDesignShown()) return;
    if (shown)
        splitter_->ShowAllRows();
    else
        splitter_->ShowOnlyRow(0);
    emit designShownChanged(shown);
}

void CChildFrame::GetPaneSizes(int& first, int& second) const {
    // value() gives 0 for a row the splitter has no weight for.
    first = splitter_->weights().value(0);
    second = splitter_->weights().value(1);
}

void CChildFrame::StoreLayout(CZDKSettings& settings) const {
    int first = 0;
    int second = 0;
    GetPaneSizes(first, second);
    // A large page's design state is not stored, since it is forced off for that page and would
    // overwrite the user's choice.
    if (!document_->IsLargePage()) settings.showDesignView.setValue(IsDesignShown() ? 1 : 0);
    settings.nominator.setValue(first);
    // Stored as a proportion: rows of 300 and 200 give 300 over 500.
    settings.denominator.setValue(first + second);
    settings.childMaximized.setValue(isMaximized() ? 1 : 0);
    const QRect rect = normalRect();
    settings.activeChildLeft.setValue(rect.left());
    settings.activeChildTop.setValue(rect.top());
    // Right and bottom are stored one past the last pixel (left plus width), so PlaceInArea gets
    // the width back as right minus left.
    settings.activeChildRight.setValue(rect.left() + rect.width());
    settings.activeChildBottom.setValue(rect.top() + rect.height());
}

// Example: active (10,10) 400x300 with offset 23 gives (33,33) 400x300. With a client 30 wide,
// that left edge of 33 is outside, so the window moves to (0,0) and keeps its size.
QRect CChildFrame::PlaceNewWindow(const QRect& active, int offset, const QRect& saved,
                                  const QSize& client) {
    QRect rect;
    if (!active.isEmpty())
        rect = active.translated(offset, offset);
    else if (saved.width() > 0 && saved.height() > 0)
        rect = saved;
    else
        return {};
    // Only the top-left corner is tested; a window that starts inside but reaches past the client
    // edge keeps its place.
    if (rect.left() >= client.width() || rect.top() >= client.height()) rect.moveTopLeft({0, 0});
    return rect;
}

void CChildFrame::PlaceInArea(const CChildFrame* active, const QSize& client) {
    const CZDKSettings& s = pages_.settings();
    const QRect saved(s.activeChildLeft.value(), s.activeChildTop.value(),
                      s.activeChildRight.value() - s.activeChildLeft.value(),
                      s.activeChildBottom.value() - s.activeChildTop.value());
    // One caption height plus the frame's border, as cascaded windows step.
    const int offset = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this) - 1;
    const QRect rect = PlaceNewWindow(active ? active->normalRect() : QRect(), offset, saved, client);
    // An empty result is invalid, and the MDI area's own placement then stands.
    if (rect.isValid()) SetNormalRect(rect);
}

void CChildFrame::SetNormalRect(const QRect& rect) {
    normalRect_ = rect;
    // While maximized or minimized only the stored rectangle changes; otherwise the move and
    // resize events from setGeometry capture the same rectangle again.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) setGeometry(rect);
}

// With a path and a title, the caption is the path's folder plus the title, so a marker in the
// title follows the full path. A path with no slash is shown as it is. With no path, the extension
// goes before a trailing modified marker: with extension ".htm", Page1 becomes Page1.htm.
QString CChildFrame::FrameTitle(const QString& title, const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf('/');
    if (!title.isEmpty() && slash >= 0) return path.left(slash + 1) + title;
    if (!path.isEmpty()) return path;
    const QString& marker = CKestrovaDoc::ModifiedMarker;
    if (title.endsWith(marker)) return title.left(title.size() - marker.size()) + extension + marker;
    return title + extension;
}

void CChildFrame::OnUpdateFrameTitle() {
    const QString extension = pages_.settings().defaultDocumentExtension.value();
    const QString caption = FrameTitle(document_->GetTitle(), document_->GetPathName(), extension);
    setWindowTitle(caption);
    // The caption also serves as the window's accessible name.
    setAccessibleName(caption);
}

// The edit mode is one for all pages; the engine is told of every change.
void CChildFrame::SetEditMode(int mode) {
    // Stored in the template first, so that windows created later make their pages in this mode.
    pages_.designEditMode() = mode;
    pages_.designEngine().SetEditMode(mode);
}

void CChildFrame::OnEditModeToggled(bool on) { SetEditMode(on ? 1 : 0); }

void CChildFrame::OnPageSwitch() {
    // The page view's own edit-mode state may differ when another window changed the shared mode;
    // it wins here.
    const int pageMode = preview_->pageView()->editModeChecked() ? 1 : 0;
    if (pageMode != pages_.designEditMode()) SetEditMode(pageMode);
    // The engine is pointed at this window's browser area before the preview is refreshed into it.
    pages_.designEngine().SetOutWindow(preview_->GetBrowserAreaWindow());
    document_->RefreshPreview();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // The layout is stored before the save question, so it is stored even when the close is
    // cancelled.
    StoreLayout(pages_.settings());
    if (!document_->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // The base class may refuse the close; closed and pageWindowClosed are sent only when it goes
    // through.
    if (!event->isAccepted()) return;
    emit closed();
    emit pages_.pageEvents().pageWindowClosed();
}

void CChildFrame::CaptureNormalRect() {
    // Only the normal state is captured, so maximizing or minimizing keeps the rectangle to
    // restore.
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
