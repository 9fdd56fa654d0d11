/*
 * Makes tabbed page areas, their tab strips and helper widgets that Qt leaves unnamed reachable by
 * assistive technology. Three factories replace Qt's interfaces. A tabbed page area gets a plain
 * widget interface, so its tab bar is listed among its children. A named tab bar lists one light
 * interface per tab before its child widgets. A page window is named after its title and is
 * reported off the screen while a maximized current page covers it. An application-wide event
 * filter names scroll bars, tool bar overflow buttons, tab close buttons, in-place item editors
 * and focus proxies as each is polished. AnnouncePageSwitch then tells readers which pages changed
 * place.
 */
#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

namespace {

// Qt's own interface of a page area lists the page windows only, so the tab
// strip above them never shows; a plain widget interface lists every child.
QAccessibleInterface* pageAreaInterface(const QString&, QObject* object) {
    auto* area = qobject_cast<QMdiArea*>(object);
    // Returning null for any other object, or for an area in subwindow view, leaves Qt's own
    // interface in use.
    if (!area || area->viewMode() != QMdiArea::TabbedView) return nullptr;
    return new QAccessibleWidget(area, QAccessible::Client);
}

// One tab of a tab bar.
class TabInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The tab is known only by its index, so after tabs are moved the interface speaks for
    // whatever tab now sits at that index.
    TabInterface(QTabBar* bar, int index) : bar_(bar), index_(index) {}

    // The QPointer turns null when the bar is destroyed, and a closed tab leaves the index past
    // the count; every accessor checks this first.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    // Only NamedTabBarInterface makes these tabs, so this is normally that named bar's interface.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        if (kind == QAccessible::Name) {
            const QString name = bar_->accessibleTabName(index_);
            // A name set with setAccessibleTabName wins; otherwise mnemonic ampersands are
            // stripped, so "&Design" is read as "Design".
            return name.isEmpty() ? QString(bar_->tabText(index_)).remove(QLatin1Char('&')) : name;
        }
        return kind == QAccessible::Description ? bar_->tabToolTip(index_) : QString();
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        state.selectable = true;
        state.selected = index_ == bar_->currentIndex();
        state.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        // A tab scrolled out of the bar's visible strip does not meet the bar's rectangle and
        // counts as offscreen.
        state.offscreen = !bar_->rect().intersects(bar_->tabRect(index_));
        state.disabled = !bar_->isEnabled() || !bar_->isTabEnabled(index_);
        return state;
    }

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect tab = bar_->tabRect(index_);
        // Readers expect screen coordinates, so only the top-left corner is mapped; the size stays
        // as it is.
        return QRect(bar_->mapToGlobal(tab.topLeft()), tab.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // Any other action name, a dead bar or a disabled tab does nothing.
        if (action == pressAction() && isValid() && bar_->isTabEnabled(index_)) bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

// A tab bar the program has named is called by that name (Qt's own interface
// names it after its current tab); its tabs come first among its children,
// then its buttons (close and scroll).
class NamedTabBarInterface : public QAccessibleWidget {
public:
    explicit NamedTabBarInterface(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~NamedTabBarInterface() override {
        // Each tab interface was registered with Qt by this object, so it deletes them when the
        // bar's interface goes.
        for (QAccessible::Id id : std::as_const(tabs_)) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? widget()->accessibleName() : QAccessibleWidget::text(kind);
    }
    // Tabs come before widget children: with 3 tabs and 2 scroll buttons, indices 0 to 2 are tabs
    // and 3 to 4 the buttons.
    int childCount() const override { return tabCount() + QAccessibleWidget::childCount(); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0) return nullptr;
        if (index >= tabCount()) return QAccessibleWidget::child(index - tabCount());
        // The cache grows on demand, with 0 marking a slot not yet made; asking for child 4 of an
        // empty cache resizes it to 5.
        if (index >= tabs_.size()) tabs_.resize(index + 1, 0);
        // Made once per index and kept by Qt's registry under its id; the member is mutable
        // because child() is const.
        if (!tabs_[index]) tabs_[index] = QAccessible::registerAccessibleInterface(new TabInterface(bar(), index));
        return QAccessible::accessibleInterface(tabs_[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const qsizetype tab = child ? tabs_.indexOf(QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child))) : -1;
        // A cached tab whose index is past the current count belongs to a closed tab and is not a
        // child any more.
        if (tab >= 0) return tab < tabCount() ? int(tab) : -1;
        const int other = QAccessibleWidget::indexOfChild(child);
        // Widget children are shifted by the tab count, so the second button with 3 tabs is index
        // 4.
        return other < 0 ? -1 : tabCount() + other;
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }
    int tabCount() const { return bar()->count(); }

    mutable QList<QAccessible::Id> tabs_;
};

QAccessibleInterface* namedTabBarInterface(const QString&, QObject* object) {
    auto* bar = qobject_cast<QTabBar*>(object);
    // Unnamed tab bars keep Qt's interface.
    return bar && !bar->accessibleName().isEmpty() ? new NamedTabBarInterface(bar) : nullptr;
}

// Whether `window` is a page behind the current page, which fills the area.
bool IsBehindCurrentPage(const QMdiSubWindow* window) {
    const QMdiArea* area = window->mdiArea();
    const QMdiSubWindow* current = area ? area->currentSubWindow() : nullptr;
    // False when the window has no area, when it is itself current, when the current page is not
    // maximized or when this one is minimized.
    return current && current != window && current->isMaximized() && !window->isMinimized();
}

// A page window of a tabbed page area, named after its page. While the
// current page fills the area, the pages behind it are off the screen for a
// reader, though Qt keeps their windows visible.
class PageWindowInterface : public QAccessibleWidget {
public:
    explicit PageWindowInterface(QMdiSubWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty()) return QAccessibleWidget::text(kind);
        // The window's title is returned by value, so removing the "[*]" modified mark only
        // changes the name read out, for example "index.html[*]" gives "index.html".
        return widget()->windowTitle().remove(QStringLiteral("[*]"));
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        // Qt's own offscreen flag is kept; being covered only adds to it.
        state.offscreen = state.offscreen || IsBehindCurrentPage(static_cast<QMdiSubWindow*>(widget()));
        return state;
    }
};

QAccessibleInterface* pageWindowInterface(const QString&, QObject* object) {
    auto* window = qobject_cast<QMdiSubWindow*>(object);
    // Windows of an area in subwindow view keep Qt's interface.
    if (!window || !window->mdiArea() || window->mdiArea()->viewMode() != QMdiArea::TabbedView) return nullptr;
    return new PageWindowInterface(window);
}

// Names widgets Qt makes without one, as each is first polished.
class AccessibleNamer : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Polish comes before a widget is first shown, so the name is there before a reader meets
        // it; the event always passes on unfiltered.
        if (event->type() == QEvent::Polish) NameIfUnnamed(qobject_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    // The item view whose item `widget` edits in place (F2), or null.
    static const QAbstractItemView* itemViewEditing(const QWidget* widget) {
        if (!qobject_cast<const QLineEdit*>(widget)) return nullptr;
        const QWidget* viewport = widget->parentWidget();
        const auto* view = viewport ? qobject_cast<const QAbstractItemView*>(viewport->parentWidget()) : nullptr;
        // The viewport check keeps out line edits that sit in some other child of a view.
        return view && view->viewport() == viewport ? view : nullptr;
    }

    static void NameIfUnnamed(QWidget* widget) {
        if (!widget || !widget->accessibleName().isEmpty()) return;
        // A name the program set is never replaced. The checks run in order and the first match
        // names the widget. The tab close button is recognised by its class name under a QTabBar.
        // An in-place editor takes its view's name, so a view named "Files" gives "Files: item
        // text". Any other widget copies its parent's name only when it is the parent's focus
        // proxy and the parent has a name.
        if (auto* bar = qobject_cast<QScrollBar*>(widget))
            bar->setAccessibleName(bar->orientation() == Qt::Horizontal
                                       ? QStringLiteral("Horizontal scroll bar")
                                       : QStringLiteral("Vertical scroll bar"));
        else if (qobject_cast<QToolButton*>(widget) &&
                 widget->objectName() == QLatin1String("qt_toolbar_ext_button"))
            widget->setAccessibleName(QStringLiteral("More buttons"));
        else if (qobject_cast<QTabBar*>(widget->parentWidget()) &&
                 qstrcmp(widget->metaObject()->className(), "CloseButton") == 0)
            widget->setAccessibleName(QStringLiteral("Close page"));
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
    // A call before the application exists returns without setting the flag, so a later call still
    // installs.
    if (installed || !qApp) return;
    installed = true;
    QAccessible::installFactory(pageAreaInterface);
    QAccessible::installFactory(namedTabBarInterface);
    QAccessible::installFactory(pageWindowInterface);
    // Owned by the application whose events it filters.
    auto* namer = new AccessibleNamer;
    // Parented to the application, it is deleted along with the application.
    namer->setParent(qApp);
    qApp->installEventFilter(namer);
}

void AnnouncePageSwitch(QMdiSubWindow* from, QMdiSubWindow* to) {
    QAccessible::State changed;
    // The event only says which flag changed; readers fetch the new value through
    // PageWindowInterface::state.
    changed.offscreen = true;
    for (QMdiSubWindow* window : {from, to}) {
        // Null windows are skipped, and nothing is sent while no assistive technology is
        // listening.
        if (!window || !QAccessible::isActive()) continue;
        QAccessibleStateChangeEvent event(window, changed);
        QAccessible::updateAccessibility(&event);
    }
}
