#pragma once

#include <QString>

struct CZDKSettings;
class PageEvents;
class QTimer;
class TextUpdateCounter;

// What a page document needs from the studio around it: the settings, the
// current site, the page event hub, the deferred refresh (timer 1 of the main
// window) and the recent-file list.
class PageHost {
public:
    virtual ~PageHost() = default;

    virtual CZDKSettings& settings() const = 0;
    virtual QString currentSiteRoot() const = 0;
    virtual PageEvents& pageEvents() const = 0;
    virtual TextUpdateCounter& textUpdates() const = 0;
    // Null when there is no main window.
    virtual QTimer* refreshTimer() const = 0;
    // The page's state changed in a way the main window shows.
    virtual void repaintFrame() const = 0;
    // Set while the last session's pages are reopened: failures go unreported.
    virtual bool isRestoring() const = 0;
    virtual void addToRecentFiles(const QString& path) = 0;
};
