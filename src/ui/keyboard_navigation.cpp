#include "ui/keyboard_navigation.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcutEvent>

#include <algorithm>

namespace {

const char kFocusStopProperty[] = "quorvaneFocusStop";

bool takesKeyboardFocus(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// The first control of `area` in the order Tab visits them, or null.
QWidget* firstControl(QWidget* area) {
    for (QWidget* widget = area->nextInFocusChain(); widget && widget != area;
         widget = widget->nextInFocusChain())
        if (area->isAncestorOf(widget) && takesKeyboardFocus(widget)) return widget;
    return nullptr;
}

// A view takes the focus itself or, when it only frames another widget (the
// design engine's view in its area), through the first it holds.
QWidget* focusTarget(QWidget* view) {
    if (view->focusPolicy() != Qt::NoFocus) return view;
    QWidget* inner = firstControl(view);
    return inner ? inner : view;
}

bool holdsFocus(const QWidget* region) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == region || region->isAncestorOf(focus));
}

}  // namespace

int NextPaneIndex(int current, int count, bool backwards) {
    if (count <= 0) return -1;
    if (current < 0) return backwards ? count - 1 : 0;
    return (current + (backwards ? count - 1 : 1)) % count;
}

KeyboardNavigation::KeyboardNavigation(QMainWindow& window, QMdiArea& pages, QList<QDockWidget*> panes)
    : QObject(&window), window_(window), pages_(pages), panes_(std::move(panes)) {
    connect(&pages_, &QMdiArea::subWindowActivated, this, &KeyboardNavigation::OnPageActivated);
    qApp->installEventFilter(this);
}

void KeyboardNavigation::MarkFocusStop(QWidget& view, int order) { view.setProperty(kFocusStopProperty, order); }

QList<KeyboardNavigation::Stop> KeyboardNavigation::Stops() const {
    QList<Stop> stops;
    if (QMdiSubWindow* page = pages_.currentSubWindow(); page && page->widget()) {
        QList<QWidget*> views;
        for (QWidget* widget : page->widget()->findChildren<QWidget*>())
            if (widget->property(kFocusStopProperty).isValid() && widget->isVisible()) views << widget;
        std::stable_sort(views.begin(), views.end(), [](const QWidget* a, const QWidget* b) {
            return a->property(kFocusStopProperty).toInt() < b->property(kFocusStopProperty).toInt();
        });
        for (QWidget* view : views) stops.append(Stop{focusTarget(view), view});
    }
    for (QDockWidget* pane : panes_)
        if (pane->isVisible())
            if (QWidget* first = firstControl(pane->widget())) stops.append(Stop{first, pane});
    return stops;
}

QList<QWidget*> KeyboardNavigation::FocusStops() const {
    QList<QWidget*> targets;
    for (const Stop& stop : Stops()) targets << stop.target;
    return targets;
}

void KeyboardNavigation::MoveFocus(bool backwards) {
    const QList<Stop> stops = Stops();
    int current = -1;
    for (int i = 0; i < stops.size() && current < 0; ++i)
        if (holdsFocus(stops[i].region)) current = i;
    const int next = NextPaneIndex(current, int(stops.size()), backwards);
    if (next >= 0) stops[next].target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

// Only a switch to another page moves the focus: the window coming back to
// the front re-activates the page it had, and the focus stays where it was.
void KeyboardNavigation::OnPageActivated(QMdiSubWindow* page) {
    if (!page || page == activePage_) return;
    activePage_ = page;
    FocusActivePage();
}

void KeyboardNavigation::FocusActivePage() {
    QMdiSubWindow* page = pages_.currentSubWindow();
    const QList<Stop> stops = Stops();
    if (page && !stops.isEmpty() && page->isAncestorOf(stops.first().region))
        stops.first().target->setFocus(Qt::OtherFocusReason);
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut && watched->isWidgetType()) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (OpenMenuForMnemonic(static_cast<QWidget*>(watched), shortcut->key())) return true;
    }
    return QObject::eventFilter(watched, event);
}

// A docked pane is part of the main window, so a plug-in's "&Spacing" competes
// with the menu bar's "&Site" for Alt+S; the menu bar wins.
bool KeyboardNavigation::OpenMenuForMnemonic(QWidget* receiver, const QKeySequence& key) {
    const bool inDockedPane = std::any_of(panes_.begin(), panes_.end(), [receiver](QDockWidget* pane) {
        return !pane->isFloating() && pane->isAncestorOf(receiver);
    });
    if (!inDockedPane) return false;
    for (QAction* menu : window_.menuBar()->actions())
        if (menu->isVisible() && menu->isEnabled() && QKeySequence::mnemonic(menu->text()) == key) {
            window_.menuBar()->setActiveAction(menu);
            return true;
        }
    return false;
}
