#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QDockWidget;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

// The keyboard's ways through the main window that Qt does not give by itself:
// - F6 and Shift+F6 visit the active page's views (its code editor, then its
//   design view) and the first control of each open plug-in pane, in a cycle;
// - a page made active (Ctrl+Tab, a tab, the Window menu) takes the focus into
//   its code editor, so assistive technology hears of the switch;
// - Alt+letter opens the menu bar's menu even when a control in a docked
//   plug-in pane carries the same mnemonic.
class KeyboardNavigation : public QObject {
    Q_OBJECT
public:
    KeyboardNavigation(QMainWindow& window, QMdiArea& pages, QList<QDockWidget*> panes);

    // Marks a view of a page window as a stop of F6, visited in ascending
    // `order` within the page.
    static void MarkFocusStop(QWidget& view, int order);
    // The widgets F6 visits now, in order.
    QList<QWidget*> FocusStops() const;
    void MoveFocus(bool backwards);
    // The focus goes to the active page's first view, when a page is open.
    void FocusActivePage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Stop {
        QWidget* target;  // what takes the focus
        QWidget* region;  // the focus anywhere inside means "here"
    };
    QList<Stop> Stops() const;
    void OnPageActivated(QMdiSubWindow* page);
    bool OpenMenuForMnemonic(QWidget* receiver, const QKeySequence& key);

    QMainWindow& window_;
    QMdiArea& pages_;
    QList<QDockWidget*> panes_;
    QPointer<QMdiSubWindow> activePage_;
};

// The stop after (or before) `current` among `count`, wrapping around; the
// first (or last) when no stop has the focus; -1 when there are none.
int NextPaneIndex(int current, int count, bool backwards);
