/*
 * Places the page windows of a QMdiArea for Cascade and Arrange Icons; both take visible windows
 * through pagesWhere and fit them into the viewport rectangle.
 */
#include "ui/page_arrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

namespace {

QList<QMdiSubWindow*> pagesWhere(const QMdiArea& area, QMdiArea::WindowOrder order, bool minimized) {
    QList<QMdiSubWindow*> pages;
    for (QMdiSubWindow* window : area.subWindowList(order))
        if (!window->isHidden() && window->isMinimized() == minimized) pages << window;
    return pages;
}

int titleBarHeight(const QMdiSubWindow& window) {
    QStyleOptionTitleBar option;
    option.initFrom(&window);
    return window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window);
}

}  // namespace

void CascadePages(QMdiArea& area) {
    const QList<QMdiSubWindow*> pages = pagesWhere(area, QMdiArea::StackingOrder, false);
    if (pages.isEmpty()) return;
    const QRect room = area.viewport()->rect();
    // Each step is one title bar height, at least 8 pixels, so every lower page leaves the title
    // above it visible.
    const int step = std::max(titleBarHeight(*pages.first()), 8);
    const QSize least = room.size() * 2 / 3;
    // Example: a 900x600 room with step 20 keeps 600x400, so min(300, 200) / 20 = 10 steps; an
    // eleventh page wraps to the top left through i % (steps + 1).
    const int mostSteps = std::min(room.width() - least.width(), room.height() - least.height()) / step;
    const int steps = std::clamp(int(pages.size()) - 1, 0, std::max(mostSteps, 0));
    const QSize size(room.width() - steps * step, room.height() - steps * step);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QMdiSubWindow* page = pages[i];
        if (page->isMaximized()) page->showNormal();
        const int offset = int(i % (steps + 1)) * step;
        page->setGeometry(QRect(room.topLeft() + QPoint(offset, offset), size));
        // Raising each page in stacking order leaves the page that was topmost on top again.
        page->raise();
    }
}

void ArrangePageIcons(QMdiArea& area) {
    const QRect room = area.viewport()->rect();
    int left = room.left();
    int bottom = room.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* icon : pagesWhere(area, QMdiArea::CreationOrder, true)) {
        const QSize size = icon->size();
        // A row breaks when an icon would pass the right edge, except for a row's first icon, so
        // one wider than the room is still placed; each new row sits above the last by its tallest
        // icon.
        if (left > room.left() && left + size.width() > room.right() + 1) {
            bottom -= rowHeight;
            left = room.left();
            rowHeight = 0;
        }
        icon->move(left, bottom - size.height());
        left += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}
