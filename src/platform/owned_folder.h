#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

// A private (0700) folder "<parent>/<prefix>-<pid>-XXXXXX" that its process
// holds a lock on for as long as the object lives, removed with the object.
// A folder whose lock is free belongs to a process that is gone (killed,
// crashed), even when its process id has since been given to another one;
// RemoveLeftOwnedFolders() finds those and removes them.
class OwnedFolder {
public:
    // Null when the folder cannot be made.
    static std::unique_ptr<OwnedFolder> create(const QString& parent, const QString& prefix);
    ~OwnedFolder();
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

    // Without a trailing '/'.
    QString path() const;
    QString filePath(const QString& name) const;
    // Removes the folder now; true when it is gone.
    bool remove();

private:
    OwnedFolder(std::unique_ptr<QTemporaryDir> dir, int lock);

    std::unique_ptr<QTemporaryDir> dir_;
    int lock_;
};

// Removes the folders of `prefix` in `parent` whose owners are gone; the number removed.
int RemoveLeftOwnedFolders(const QString& parent, const QString& prefix);
