#pragma once

#include <QMainWindow>
#include <QMap>
#include <functional>

class QAction;
class QDockWidget;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class CZDKExtTabMDIWindow;
class FirstRunPage;
class KeyboardNavigation;

// The studio's main window: menu bar, tool bar, Plugins bar, status bar and the
// area that holds the page windows. Commands are QActions found by their
// command identifier; the subsystems attach their handlers to them.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);

    // The action of a command, or null when the frame has none.
    QAction* action(int command) const { return actions_.value(command); }
    // The action of a command, made with `text` when the frame has none yet.
    QAction* makeAction(int command, const QString& text);
    void setHandler(int command, std::function<void()> handler);

    // Menu 129 while a page window is open, menu 128 otherwise.
    void showPageMenu(bool pageOpen);
    bool showsPageMenu() const { return pageMenu_; }

    QMdiArea* mdiArea() const { return mdiArea_; }
    // The page tabs over the page area.
    CZDKExtTabMDIWindow* documentTabs() const { return documentTabs_; }
    QToolBar* pluginsBar() const { return pluginsBar_; }
    // What the page area shows while no page is open.
    FirstRunPage* firstRunPage() const { return firstRunPage_; }
    QToolBar* standardBar() const { return standardBar_; }
    QMenu* menuNamed(const QString& title) const;
    // Timer 1: the deferred refresh after edits. It stops itself when it fires.
    QTimer* refreshTimer() const { return refreshTimer_; }

    // The plug-in panes: 0 "Menu Structure", 1 "Menu Settings", then the panes
    // plug-ins asked for by name, in the order they were first asked for.
    static constexpr int kPluginPaneCount = 2;
    QDockWidget* pluginPane(int index) const;
    // The pane's content window, the parent of a plug-in's windows; the pane is
    // shown. Null for an index out of range.
    QWidget* ShowPluginPaneContent(int index);
    // The same for the pane captioned `name`, made on the first request; it is
    // hidden with the others when the plug-in closes, and kept for the next.
    QWidget* ShowNamedPluginPaneContent(const QString& name);
    void HidePluginPanes();
    // Titles the panes after the running plug-in (`pluginName` empty: none).
    void RefreshPaneCaptions(const QString& pluginName);

    // Bars, panes and the window placement, kept in the hive between runs.
    void saveLayout() const;
    // False when nothing was saved yet (the first run's layout stays).
    bool restoreLayout();
    // Shows the window as it was last time, or maximized on a first run.
    void showWithLayout();

signals:
    // The menu with page commands came or went: a page is open or none is.
    void pageMenuShown(bool pageOpen);
    // The window became active or inactive (for the design engine).
    void activationChanged(bool active, bool minimized);
    // Local files dropped on the window, to be opened.
    void filesDropped(const QStringList& paths);
    // Timer 1 fired.
    void refreshDue();
    // Asked before the window closes; a handler that clears `accept` keeps it open.
    void closeRequested(bool* accept);
    // The Preferences dialog is asked for, on the category at `startPosition`
    // (-1: the one last used).
    void preferencesRequested(int startPosition);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void buildPluginPanes();
    void buildFirstRunPage();
    QDockWidget* makePluginPane(const QString& caption, const QString& objectName);
    void buildPaneKeys();
    void updateBarChecks();
    bool isPageOnly(const QAction* command) const;
    QAction* toolBarTwin(QAction* command);

    QMap<int, QAction*> actions_;
    QList<QPair<QAction*, int>> menuItems_;  // item, the menus (128/129) that hold it
    QMdiArea* mdiArea_ = nullptr;
    CZDKExtTabMDIWindow* documentTabs_ = nullptr;
    QToolBar* standardBar_ = nullptr;
    QToolBar* pluginsBar_ = nullptr;
    QList<QDockWidget*> pluginPanes_;
    QTimer* refreshTimer_ = nullptr;
    KeyboardNavigation* navigation_ = nullptr;  // a child of the window
    FirstRunPage* firstRunPage_ = nullptr;
    bool pageMenu_ = false;
};
