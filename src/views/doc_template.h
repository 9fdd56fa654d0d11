#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "document/page_file_watcher.h"
#include "document/page_host.h"
#include "document/recent_file_list.h"

class CKestrovaDoc;
class CMainFrame;
class CChildFrame;
class CZDKSites;
class DesignEngineBinding;

// What the page windows share, owned by the application object.
struct PageServices {
    CZDKSettings& settings;
    const CZDKSites& sites;
    PageEvents& events;
    TextUpdateCounter& textUpdates;
    // The design view's edit mode, one for all pages.
    int& designEditMode;
    DesignEngineBinding& designEngine;
};

// Creates, opens and lists the page documents with their windows in the main
// frame, keeps the recent-file list and switches the frame's menu between the
// one without pages and the page menu. It must go before its frame does.
class CZDKMultiDocTemplate : public QObject, public PageHost {
    Q_OBJECT
public:
    CZDKMultiDocTemplate(CMainFrame* frame, const PageServices& services);
    ~CZDKMultiDocTemplate() override;

    bool Restoring = false;

    CZDKSettings& settings() const override { return services_.settings; }
    QString currentSiteRoot() const override;
    PageEvents& pageEvents() const override { return services_.events; }
    TextUpdateCounter& textUpdates() const override { return services_.textUpdates; }
    QTimer* refreshTimer() const override;
    void repaintFrame() const override;
    bool isRestoring() const override { return Restoring; }
    void addToRecentFiles(const QString& path) override;
    int& designEditMode() const { return services_.designEditMode; }
    DesignEngineBinding& designEngine() const { return services_.designEngine; }
    CMainFrame* frame() const { return frame_; }

    // Opens `path` (activating the page when it is open already, reusing an
    // unmodified empty active page); null when it cannot be read, or when the
    // user declines to open a large page (`declined` is then set).
    CKestrovaDoc* OpenDocumentFile(const QString& path, bool* declined = nullptr);
    CKestrovaDoc* NewDocument();
    QList<CChildFrame*> PageWindows() const;
    // The page window the user works in: the one last activated or shown while
    // it is open, else the most recently active open one.
    CChildFrame* ActivePageWindow() const;
    CKestrovaDoc* ActiveDocument() const;
    // Puts `text` into the active page as the program's own change (line breaks
    // made LF), refreshing its preview when asked.
    void ReplaceActivePageText(const QByteArray& text, bool refresh);
    // Offers every modified page for saving; false when the user cancels.
    bool SaveAllModified();
    // "Automatic Wrapping" changed: every open editor follows.
    void ApplyWordWrap(bool wrap);
    const RecentFileList& RecentFiles() const { return recentFiles_; }
    void RemoveFromRecentFiles(const QString& path);
    // Every open page looks at its file again for changes by other programs.
    void CheckPageFiles() { fileWatcher_.CheckAll(); }

signals:
    void recentFilesChanged();

private:
    // Asks before a page above the large-page size is opened; true to go on.
    bool ConfirmLargePage(const QString& path) const;
    // A large page just read keeps its window's design view off.
    void FitWindowToPage(CChildFrame* window);
    CChildFrame* CreatePageWindow();
    void MakeActive(CChildFrame* window);
    static bool IsOpen(const CChildFrame* window);
    void ShowPageWindow(CChildFrame* window);
    void UpdatePageMenu();
    void UpdateDesignCheck();

    CMainFrame* frame_;
    PageServices services_;
    // QMdiArea has no current window while the main window is inactive or not
    // yet shown (a page opened from the command line), so the template keeps
    // its own record of the page in use.
    QPointer<CChildFrame> active_;
    RecentFileList recentFiles_;
    int untitledCount_ = 0;
    PageFileWatcher fileWatcher_;
};
