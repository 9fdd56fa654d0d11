#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

// One entry that the Window menu gains for the open page windows.
struct WindowMenuEntry {
    enum Kind { Separator, Window, Windows } kind;
    QString text;
    int window = -1;  // index of the page window for Kind::Window
    bool checked = false;
};

// The entries after the fixed items: up to nine numbered page windows after a
// separator, then "&Windows...": after its own separator, or in place of the
// "more windows" item when there are ten or more. No page window, no entries.
QVector<WindowMenuEntry> windowMenuEntries(const QStringList& captions, int active);

// Keeps a Window menu's page-window entries up to date each time it opens.
class WindowListMenu : public QObject {
    Q_OBJECT
public:
    // `windowsDialog` is the action of "&Windows..." (command 101).
    WindowListMenu(QMenu* menu, QMdiArea* area, QAction* windowsDialog);

    // The area has no current window while the main window is inactive, so
    // the owner of the page windows says which one is in use.
    void setActiveWindow(std::function<QMdiSubWindow*()> active) { active_ = std::move(active); }

    void rebuild();

private:
    QMenu* menu_;
    QMdiArea* area_;
    QAction* windowsDialog_;
    QList<QAction*> added_;
    std::function<QMdiSubWindow*()> active_;
};
