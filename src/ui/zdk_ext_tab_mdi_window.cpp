#include "ui/zdk_ext_tab_mdi_window.h"

#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

#include "ui/accessibility.h"

namespace {

// Marks a window whose tab has been selected before.
const char* const kSelectedBefore = "zdTabSelectedBefore";
// Marks a window that has left the area.
const char* const kClosing = "zdTabClosing";

bool selectedBefore(const QMdiSubWindow* window) {
    return window && window->property(kSelectedBefore).toBool();
}

// A switch between two tabs that stay: not to a new window's tab, nor away
// from a window that is closing.
bool isTabChange(const QMdiSubWindow* from, const QMdiSubWindow* to) {
    return selectedBefore(from) && !from->isHidden() && !from->property(kClosing).toBool() &&
           selectedBefore(to);
}

QString tabStyleSheet() {
    return QStringLiteral(
               "QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, "
               "stop:1 %2); color: palette(button-text); border: 1px solid; "
               "border-color: palette(button) palette(dark) palette(dark) palette(button); "
               "padding: 3px 8px; }"
               "QTabBar::tab:selected { background: %1; }")
        .arg(QLatin1String(CZDKExtTabMDIWindow::kLightColour),
             QLatin1String(CZDKExtTabMDIWindow::kDarkColour));
}

}  // namespace

CZDKExtTabMDIWindow::CZDKExtTabMDIWindow(QMdiArea* area) : QObject(area), area_(area) {
    if (QTabBar* bar = tabBar()) {
        bar->setStyleSheet(tabStyleSheet());
        bar->setAccessibleName(QStringLiteral("Page tabs"));
        bar->hide();
    }
    viewport_ = area_->viewport();
    viewport_->installEventFilter(this);
    for (QMdiSubWindow* window : area_->subWindowList()) Track(window);
    connect(area_, &QMdiArea::subWindowActivated, this, &CZDKExtTabMDIWindow::OnActivated);
}

QTabBar* CZDKExtTabMDIWindow::tabBar() const {
    return area_->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
}

bool CZDKExtTabMDIWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool childEvent =
        event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved;
    // Compared, not asked for: the area may already be half destroyed here.
    if (watched == viewport_ && childEvent) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (event->type() == QEvent::ChildAdded) {
            Track(qobject_cast<QMdiSubWindow*>(child));
        } else {
            // A closing window leaves here before the area activates the next one.
            if (auto* window = qobject_cast<QMdiSubWindow*>(child)) window->setProperty(kClosing, true);
            CheckLastClosed();
        }
    }
    return QObject::eventFilter(watched, event);
}

// A page window has its tab from the moment it is in the area: one opened
// before the main window shows (named on the command line) is not activated
// until the user picks it.
void CZDKExtTabMDIWindow::Track(QMdiSubWindow* window) {
    if (!window) return;
    connect(window, &QMdiSubWindow::aboutToActivate, this, &CZDKExtTabMDIWindow::OnAboutToActivate,
            Qt::UniqueConnection);
    hadWindows_ = true;
    if (QTabBar* bar = tabBar()) bar->show();
}

// The area still names the old page as active while the new one is about to be.
void CZDKExtTabMDIWindow::OnAboutToActivate() {
    auto* window = qobject_cast<QMdiSubWindow*>(sender());
    if (window != current_ && isTabChange(current_, window)) emit beforePageSwitch(current_, window);
}

void CZDKExtTabMDIWindow::OnActivated(QMdiSubWindow* window) {
    if (!window) {
        CheckLastClosed();
        return;
    }
    if (window == current_) return;
    const bool tabChange = isTabChange(current_, window);
    AnnouncePageSwitch(current_, window);
    current_ = window;
    window->setProperty(kSelectedBefore, true);
    if (tabChange) emit afterPageSwitch(window);
    emit pageActivated(window);
}

bool CZDKExtTabMDIWindow::HasOpenWindows() const {
    for (QMdiSubWindow* window : area_->subWindowList())
        if (!window->isHidden() && !window->property(kClosing).toBool()) return true;
    return false;
}

void CZDKExtTabMDIWindow::CheckLastClosed() {
    if (!hadWindows_ || HasOpenWindows()) return;
    hadWindows_ = false;
    current_ = nullptr;
    if (QTabBar* bar = tabBar()) bar->hide();
    emit lastPageWindowClosed();
}
