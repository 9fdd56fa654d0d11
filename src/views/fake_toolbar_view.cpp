/*
 * Builds the design-view page: a strip with a refresh button and a hidden, checkable edit-mode
 * button above a framed area a page is drawn into. CZDPreviewHTML can cover that area with a
 * centred notice label, made on first use and resized with the frame's contents. The buttons'
 * clicks and toggles are passed on as the view's own signals.
 */
#include "views/fake_toolbar_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/keyboard_navigation.h"

namespace {

// Tool strip command identifiers.
enum : int { kRefreshButton = 32778, kEditModeButton = 32779 };

// The object name carries the command number so each button can be found by name; the tooltip
// doubles as the accessible name, and StrongFocus lets the keyboard reach the auto-raised buttons.
QToolButton* makeButton(QWidget* parent, int command, const QIcon& icon, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("Button%1").arg(command));
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

CZDPreviewHTML::CZDPreviewHTML(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Toolbar"));
    setAccessibleName(QStringLiteral("Design view"));
    KeyboardNavigation::MarkFocusStop(*this, 2);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void CZDPreviewHTML::ShowNotice(const QString& text) {
    // The notice label is made on the first call and reused after.
    if (!notice_) {
        notice_ = new QLabel(this);
        notice_->setObjectName(QStringLiteral("DesignNotice"));
        notice_->setAlignment(Qt::AlignCenter);
        notice_->setWordWrap(true);
        notice_->setMargin(12);
        notice_->setBackgroundRole(QPalette::Base);
        notice_->setAutoFillBackground(true);
    }
    notice_->setText(text);
    notice_->setAccessibleName(text);
    // Sized to the contents rect so the frame's border stays visible; raised so it covers what the
    // engine drew.
    notice_->setGeometry(contentsRect());
    notice_->raise();
    notice_->show();
}

void CZDPreviewHTML::HideNotice() {
    if (notice_) notice_->hide();
}

QString CZDPreviewHTML::Notice() const {
    // Empty both before any notice was shown and while it is hidden.
    return notice_ && !notice_->isHidden() ? notice_->text() : QString();
}

void CZDPreviewHTML::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Keeps a shown or hidden notice covering the whole area after each resize.
    if (notice_) notice_->setGeometry(contentsRect());
}

CFakeToolbarView::CFakeToolbarView(int editMode, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ToolbarView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createToolStrip(editMode));
    browserArea_ = new CZDPreviewHTML(this);
    // Stretch 1 gives the browser area all the height the strip does not use.
    layout->addWidget(browserArea_, 1);
}

QWidget* CFakeToolbarView::createToolStrip(int editMode) {
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("ToolbarDlg"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(2);
    refreshButton_ = makeButton(strip, kRefreshButton, style()->standardIcon(QStyle::SP_BrowserReload),
                                QStringLiteral("Refresh design view"));
    editModeButton_ = makeButton(
        strip, kEditModeButton,
        QIcon::fromTheme(QStringLiteral("document-edit"),
                         style()->standardIcon(QStyle::SP_FileDialogDetailedView)),
        QStringLiteral("Edit in design view"));
    editModeButton_->setCheckable(true);
    // Set before the toggled signal is connected below, so the starting state emits no
    // editModeToggled.
    editModeButton_->setChecked(editMode != 0);
    editModeButton_->hide();
    row->addWidget(refreshButton_);
    row->addWidget(editModeButton_);
    row->addStretch(1);
    connect(refreshButton_, &QToolButton::clicked, this, &CFakeToolbarView::refreshRequested);
    connect(editModeButton_, &QToolButton::toggled, this, &CFakeToolbarView::editModeToggled);
    return strip;
}

bool CFakeToolbarView::editModeChecked() const { return editModeButton_->isChecked(); }
