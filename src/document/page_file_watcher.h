#pragma once

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QPointer>

class CKestrovaDoc;

// Watches the files of the open pages and their folders, so that a page hears
// at once when another program writes its file in place, replaces it by a
// rename (as most editors and version control do) or removes it. The pages
// themselves tell whether their file really changed (CheckDiskFile).
class PageFileWatcher : public QObject {
    Q_OBJECT
public:
    PageFileWatcher();

    // Watches the page's file from now on, following its path as it changes.
    void Add(CKestrovaDoc* page);
    // Every page looks at its file again (the studio was activated: a change
    // may have happened where no notice reaches).
    void CheckAll();

private:
    void Check(const QString& changedPath);
    // Watches what the pages need: a file that came back after a rename is
    // watched again, files no page holds any more are not.
    void Update();

    QFileSystemWatcher watcher_;
    QList<QPointer<CKestrovaDoc>> pages_;
};
