#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Qt's own interface of a page area lists the page windows only, so the tab
// strip above them never shows; a plain widget interface lists every child.
QAccessibleInterface* pageAreaInterface(const QString&, QObject* object) {
    auto* area = qobject_cast<QMdiArea*>(object);
    if (!area || area->viewMode() != QMdiArea::TabbedView) return nullptr;
    return new QAccessibleWidget(area, QAccessible::Client);
}

// Names widgets Qt makes without one, as each is first polished.
class AccessibleNamer : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) NameIfUnnamed(qobject_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    // The item view whose item `widget` edits in place (F2), or null.
    static const QAbstractItemView* itemViewEditing(const QWidget* widget) {
        if (!qobject_cast<const QLineEdit*>(widget)) return nullptr;
        const QWidget* viewport = widget->parentWidget();
        const auto* view = viewport ? qobject_cast<const QAbstractItemView*>(viewport->parentWidget()) : nullptr;
        return view && view->viewport() == viewport ? view : nullptr;
    }

    static void NameIfUnnamed(QWidget* widget) {
        if (!widget || !widget->accessibleName().isEmpty()) return;
        if (auto* bar = qobject_cast<QScrollBar*>(widget))
            bar->setAccessibleName(bar->orientation() == Qt::Horizontal
                                       ? QStringLiteral("Horizontal scroll bar")
                                       : QStringLiteral("Vertical scroll bar"));
        else if (qobject_cast<QToolButton*>(widget) &&
                 widget->objectName() == QLatin1String("qt_toolbar_ext_button"))
            widget->setAccessibleName(QStringLiteral("More buttons"));
        else if (const QAbstractItemView* view = itemViewEditing(widget))
            widget->setAccessibleName(view->accessibleName().isEmpty()
                                          ? QStringLiteral("Item text")
                                          : view->accessibleName() + QStringLiteral(": item text"));
        else if (QWidget* parent = widget->parentWidget();
                 parent && parent->focusProxy() == widget && !parent->accessibleName().isEmpty())
            // The inner widget a view hands its focus to (the design engine's
            // drawing surface) is that view to the user.
            widget->setAccessibleName(parent->accessibleName());
    }
};

}  // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    QAccessible::installFactory(pageAreaInterface);
    // Owned by the application whose events it filters.
    auto* namer = new AccessibleNamer;
    namer->setParent(qApp);
    qApp->installEventFilter(namer);
}
