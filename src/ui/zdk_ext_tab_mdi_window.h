#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QTabBar;

// The page tabs of the main window's page area: their colours, the moments a
// page switch happens, and the strip hiding itself when the last page goes.
// Plug-in notifications hang on its signals.
class CZDKExtTabMDIWindow : public QObject {
    Q_OBJECT
public:
    explicit CZDKExtTabMDIWindow(QMdiArea* area);

    QTabBar* tabBar() const;
    // Light and dark tab colours.
    static constexpr const char* kLightColour = "#DDE6F7";
    static constexpr const char* kDarkColour = "#8AA8E4";

signals:
    // The selection is about to move from one existing page tab to another
    // (not to the tab of a page window just made).
    void beforePageSwitch(QMdiSubWindow* from, QMdiSubWindow* to);
    // It has: `to` is now the active page window.
    void afterPageSwitch(QMdiSubWindow* to);
    // Any page window became the active one, a new one too; emitted after
    // afterPageSwitch. The design engine follows the page here.
    void pageActivated(QMdiSubWindow* to);
    // The last page tab went away.
    void lastPageWindowClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Track(QMdiSubWindow* window);
    void OnAboutToActivate();
    void OnActivated(QMdiSubWindow* window);
    void CheckLastClosed();
    bool HasOpenWindows() const;

    QObject* viewport_ = nullptr;
    QMdiArea* area_;
    QPointer<QMdiSubWindow> current_;
    bool hadWindows_ = false;
};
