#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "core/browser_list.h"
#include "core/desktop_browsers.h"

class CKestrovaDoc;
class CZDKSettingValueString;
class CZDKSites;
class PageEvents;
class QWidget;

// What a preview in a browser works with; everything is owned by the studio.
struct BrowserPreviewServices {
    const BrowserList& browsers;
    // "Selected Button Browser": names the tool bar button's browser.
    const CZDKSettingValueString& buttonBrowser;
    const QList<DesktopBrowser>& desktopBrowsers;
    PageEvents& events;
    CZDKSites& sites;
    std::function<CKestrovaDoc*()> activeDocument;
    // Makes a browser the tool bar button's one.
    std::function<void(const QString& application)> selectButtonBrowser;
    QWidget* messageOwner = nullptr;
};

// The preview commands: F12, Ctrl+F12, the tool bar's browser button and one
// command per browser of the list.
class CBrowserPreview {
public:
    explicit CBrowserPreview(BrowserPreviewServices services) : services_(std::move(services)) {}

    // Previews the active page in the browser of `command`; nothing happens
    // without that browser or without a page.
    void PreviewInBrowser(int command);
    // Publishes `page` to its site's testing server when it has one and starts
    // `application` on the result. A browser that cannot start is reported.
    void LaunchBrowser(const QString& application, const QString& page);
    // The list index `command` previews in, or -1.
    int BrowserOfCommand(int command) const;

private:
    BrowserPreviewServices services_;
};
