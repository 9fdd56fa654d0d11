#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Keeps the files an installation deletes or overwrites until the installation
// is complete, so that a failed one can put the old files back. A journal in
// the data folder records every step before it is taken: when the studio is
// killed in the middle, recoverInterrupted() at the next start puts the old
// files back. Destroying the object without rollback() discards what was kept.
class FileTransaction {
public:
    ~FileTransaction();
    // False when there is nowhere to keep files (or an earlier transaction is unfinished).
    bool open();
    // Moves an existing file aside; true when it is gone from `path` (or never
    // was), false when it cannot be moved or is a folder.
    bool setAside(const QString& path);
    // A file the installation is about to create, removed again by rollback().
    bool creating(const QString& path);
    // Removes the created files and moves every kept file back.
    void rollback();

    // Rolls back a transaction that a killed or crashed studio left unfinished
    // (never one another running studio holds); true when there was one.
    static bool recoverInterrupted();

private:
    void discard();

    QString folder_;  // the kept files and the journal
    QList<QPair<QString, QString>> kept_;  // original path, kept copy
    QStringList created_;
    int lock_ = -1;  // held on the folder's owner file while the transaction is open
};
