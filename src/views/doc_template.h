#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "document/recent_file_list.h"

class CKestrovaDoc;
class CMainFrame;
class CChildFrame;

// Creates, opens and lists the page documents with their windows in the main
// frame, keeps the recent-file list and switches the frame's menu between the
// one without pages and the page menu. It must go before its frame does.
class CZDKMultiDocTemplate : public QObject {
    Q_OBJECT
public:
    explicit CZDKMultiDocTemplate(CMainFrame* frame);
    ~CZDKMultiDocTemplate() override;

    // The studio's template, or null before the main frame exists.
    static CZDKMultiDocTemplate* instance();
    // Set while the last session's pages are reopened: failures go unreported.
    static bool IsRestoring();
    static void AddToRecentFiles(const QString& path);

    bool Restoring = false;

    // Opens `path` (activating the page when it is open already, reusing an
    // unmodified empty active page); null when it cannot be read.
    CKestrovaDoc* OpenDocumentFile(const QString& path);
    CKestrovaDoc* NewDocument();
    QList<CChildFrame*> PageWindows() const;
    // The page window the user works in: the one last activated or shown while
    // it is open, else the most recently active open one.
    CChildFrame* ActivePageWindow() const;
    CKestrovaDoc* ActiveDocument() const;
    // Offers every modified page for saving; false when the user cancels.
    bool SaveAllModified();
    // "Automatic Wrapping" changed: every open editor follows.
    void ApplyWordWrap(bool wrap);
    const RecentFileList& RecentFiles() const { return recentFiles_; }
    void RemoveFromRecentFiles(const QString& path);

signals:
    void recentFilesChanged();

private:
    CChildFrame* CreatePageWindow();
    void MakeActive(CChildFrame* window);
    static bool IsOpen(const CChildFrame* window);
    void ShowPageWindow(CChildFrame* window);
    void UpdatePageMenu();
    void UpdateDesignCheck();

    CMainFrame* frame_;
    // QMdiArea has no current window while the main window is inactive or not
    // yet shown (a page opened from the command line), so the template keeps
    // its own record of the page in use.
    QPointer<CChildFrame> active_;
    RecentFileList recentFiles_;
    int untitledCount_ = 0;
};
