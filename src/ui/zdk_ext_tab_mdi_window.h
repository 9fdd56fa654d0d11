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
    // Another page tab is about to be selected; `from` is null for the first page.
    void beforePageSwitch(QMdiSubWindow* from, QMdiSubWindow* to);
    // `to` is now the active page window.
    void afterPageSwitch(QMdiSubWindow* to);
    // Emitted right after afterPageSwitch: the page window's own steps hang
    // here (the design engine follows the new page), after the notifications.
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

    QMdiArea* area_;
    QPointer<QMdiSubWindow> current_;
    bool hadWindows_ = false;
};
