#include "ui/accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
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
    static void NameIfUnnamed(QWidget* widget) {
        if (!widget || !widget->accessibleName().isEmpty()) return;
        if (auto* bar = qobject_cast<QScrollBar*>(widget))
            bar->setAccessibleName(bar->orientation() == Qt::Horizontal
                                       ? QStringLiteral("Horizontal scroll bar")
                                       : QStringLiteral("Vertical scroll bar"));
        else if (qobject_cast<QToolButton*>(widget) &&
                 widget->objectName() == QLatin1String("qt_toolbar_ext_button"))
            widget->setAccessibleName(QStringLiteral("More buttons"));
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
