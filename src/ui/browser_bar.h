#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "core/browser_list.h"
#include "core/desktop_browsers.h"

class CMainFrame;
class CZDKSettingValueString;
class QAction;
class QIcon;
class QMenu;

// The browsers in the main window: the tool bar's browser button after the
// "Design" button, with a drop-down of the other browsers, and the File
// menu's "&Preview in Browser" submenu above "E&xit". Choosing a browser runs
// `preview` with its command.
class CBrowserBar : public QObject {
    Q_OBJECT
public:
    CBrowserBar(CMainFrame& frame, const BrowserList& browsers, CZDKSettingValueString& buttonBrowser,
                const QList<DesktopBrowser>& desktopBrowsers, std::function<void(int command)> preview);

    // Makes the browser of `application` the button's: "Selected Button
    // Browser" becomes its executable's file name.
    void SelectButtonBrowser(const QString& application);
    // Places the button for the current list: none without browsers, a
    // drop-down part with more than one.
    void RebuildBrowserButton();

    QAction* button() const { return button_; }
    QMenu* previewMenu() const { return previewMenu_; }
    QMenu* dropDown() const { return dropDown_; }
    // Refills the submenu and the drop-down, as opening them does.
    void FillPreviewMenu();
    void FillDropDown();

private:
    QAction* addBrowserItem(QMenu* menu, int index);
    QIcon browserIcon(const QString& application) const;
    void placeButton();

    CMainFrame& frame_;
    const BrowserList& browsers_;
    CZDKSettingValueString& buttonBrowser_;
    const QList<DesktopBrowser>& desktopBrowsers_;
    std::function<void(int)> preview_;
    QAction* button_ = nullptr;
    QMenu* previewMenu_ = nullptr;
    QMenu* dropDown_ = nullptr;
};
