#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The unsaved text of one page, as kept for crash recovery.
struct RecoveryRecord {
    QString path;   // the page's file; empty for an untitled page
    QString title;  // what the user knows the page by ("Untitled 2", "index.html")
    int codePage = 0;
    int byteOrderMark = 0;  // the page's ByteOrderMark, as a number
    QByteArray text;        // the editor's text (UTF-8, LF)

    bool operator==(const RecoveryRecord&) const = default;
};

// The records a studio that is no longer running left behind. The session
// stays locked by this process while the object lives, so no other studio
// offers the same pages at the same time.
class AbandonedSession {
  public:
    AbandonedSession(QString folder, int lock);
    ~AbandonedSession();
    AbandonedSession(const AbandonedSession&) = delete;
    AbandonedSession& operator=(const AbandonedSession&) = delete;

    const QString& folder() const { return folder_; }
    const QList<RecoveryRecord>& records() const { return records_; }
    // One line per record that could not be read ("<file>: <reason>").
    const QStringList& problems() const { return problems_; }
    // Removes the session with all its records.
    void discard();

  private:
    void readRecords();

    QString folder_;
    int lock_;
    QList<RecoveryRecord> records_;
    QStringList problems_;
};

// The crash-recovery folder of one running studio: a private folder of its own
// under `root`, locked for the life of the process, holding one record per
// modified page. A clean end removes it; after a crash the lock is gone with
// the process and the next studio finds the records.
//
// Records are written by safe replacement: a crash during a write leaves the
// previous record whole.
class RecoveryStore {
  public:
    explicit RecoveryStore(QString root);
    // Leaves the records in place (as a crash would); remove() them for a clean end.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // Creates and locks this process's folder, removing those that studios
    // killed while setting theirs up left behind; false with the reason otherwise.
    bool open(QString& error);
    bool isOpen() const { return lock_ >= 0; }
    QString folder() const { return folder_; }

    // Writes the record of page `key`, replacing its previous one.
    bool write(int key, const RecoveryRecord& record, QString& error);
    // Forgets the record of page `key`.
    void forget(int key);
    // Removes this process's folder and every record in it (a clean end).
    void remove();

    // Locks and returns the sessions of studios that are no longer running;
    // sessions whose owner still runs are left alone.
    std::vector<std::unique_ptr<AbandonedSession>> claimAbandoned() const;

    // The bytes of a record file, and back; false when `bytes` is not a whole record.
    static QByteArray serialise(const RecoveryRecord& record);
    static bool parse(const QByteArray& bytes, RecoveryRecord& record, QString& error);

  private:
    // One attempt at creating, locking and naming this process's folder: 0,
    // or the errno of the step that failed.
    int setUpSession(QString& error);
    QString recordPath(int key) const;

    QString root_;
    QString folder_;
    int lock_ = -1;
};
