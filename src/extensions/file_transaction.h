#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Keeps the files an installation deletes or overwrites in a private folder
// until the installation is complete, so that a failed one can put the old
// files back. Destroying the object without rollback() discards what was kept.
class FileTransaction {
public:
    // False when there is nowhere to keep files.
    bool open();
    // Moves an existing file aside; true when it is gone from `path` (or never
    // was), false when it cannot be moved or is a folder.
    bool setAside(const QString& path);
    // A file the installation has created, removed again by rollback().
    void created(const QString& path);
    // Removes the created files and moves every kept file back.
    void rollback();

private:
    std::unique_ptr<QTemporaryDir> backup_;
    QList<QPair<QString, QString>> kept_;  // original path, kept copy
    QStringList created_;
};
