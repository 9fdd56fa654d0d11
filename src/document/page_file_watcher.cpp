/*
 * Keeps one QFileSystemWatcher in step with the pages handed to Add: it watches each page's
 * folder, and the page's file while that file exists. A notice about a file or folder goes to
 * Check, which has only the pages whose file or folder matches compare themselves with the disk.
 * Update then rebuilds the watched set from the pages' current paths. Pages are held through
 * QPointer, so a destroyed page drops out at the next Update.
 */
#include "document/page_file_watcher.h"

#include <QFileInfo>
#include <QSet>

#include "document/kestrova_doc.h"

PageFileWatcher::PageFileWatcher() {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &PageFileWatcher::Check);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PageFileWatcher::Check);
}

void PageFileWatcher::Add(CKestrovaDoc* page) {
    pages_ << page;
    connect(page, &CKestrovaDoc::pathNameChanged, this, &PageFileWatcher::Update);
    // Queued, so Update runs after the destructor, when this page's pointer already reads null and
    // removeAll(nullptr) drops it.
    connect(page, &QObject::destroyed, this, &PageFileWatcher::Update, Qt::QueuedConnection);
    Update();
}

void PageFileWatcher::CheckAll() { Check({}); }

// Empty `changedPath`: every page.
void PageFileWatcher::Check(const QString& changedPath) {
    // Loops over a copy, so a change to pages_ during CheckDiskFile does not disturb the loop.
    for (const QPointer<CKestrovaDoc>& page : QList(pages_)) {
        if (!page || page->GetPathName().isEmpty()) continue;
        const QString path = page->GetPathName();
        // A folder notice reaches its pages too: "/site/a.html" is checked for "/site", which
        // covers a file replaced by a rename.
        if (changedPath.isEmpty() || changedPath == path || changedPath == QFileInfo(path).absolutePath())
            page->CheckDiskFile();
    }
    Update();
}

void PageFileWatcher::Update() {
    pages_.removeAll(nullptr);
    QSet<QString> wanted;
    for (const QPointer<CKestrovaDoc>& page : pages_) {
        const QString path = page->GetPathName();
        if (path.isEmpty()) continue;
        wanted << QFileInfo(path).absolutePath();
        if (QFileInfo::exists(path)) wanted << path;
    }
    QStringList unwanted;
    // remove is true for a path already watched, so wanted ends up holding only the paths still to
    // add.
    for (const QString& path : watcher_.files() + watcher_.directories())
        if (!wanted.remove(path)) unwanted << path;
    if (!unwanted.isEmpty()) watcher_.removePaths(unwanted);
    for (const QString& path : std::as_const(wanted))
        if (QFileInfo::exists(path)) watcher_.addPath(path);
}
