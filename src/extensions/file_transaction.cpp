#include "extensions/file_transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/folder_utils.h"
#include "platform/environment.h"

namespace {

QString transactionFolder() { return Environment::dataFolder() + QStringLiteral(".install-journal/"); }
QString journalPath() { return transactionFolder() + QStringLiteral("journal"); }

// The studio whose installation the folder holds keeps a lock on its owner
// file until the folder is gone, so that another studio never takes a running
// installation for an interrupted one. -1 when another studio holds the folder
// or it cannot be made.
int takeOwnership() {
    const QString folder = transactionFolder();
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return -1;
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("owner")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One line per step, on disk before the step is taken.
bool record(const QByteArray& line) {
    QFile journal(journalPath());
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = line + '\n';
    return journal.write(bytes) == bytes.size() && journal.flush() && ::fsync(journal.handle()) == 0;
}

void putBack(const QString& original, const QString& kept) {
    CreateFolderPath(original.left(original.lastIndexOf('/')));
    QFile::remove(original);
    QFile::rename(kept, original);
}

// Undoes the recorded steps, latest first; steps never taken undo to nothing.
void undo(const QByteArray& journal) {
    const QList<QByteArray> lines = journal.split('\n');
    const QString data = Environment::dataFolder();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        const QString path = QString::fromUtf8(fields.value(1));
        if (!path.startsWith(data)) continue;  // the journal names only data-folder files
        if (fields[0] == "created" && fields.size() == 2) QFile::remove(path);
        const QString kept = QString::fromUtf8(fields.value(2));
        if (fields[0] == "kept" && fields.size() == 3 && kept.startsWith(transactionFolder()) &&
            QFileInfo::exists(kept))
            putBack(path, kept);
    }
}

}  // namespace

FileTransaction::~FileTransaction() { discard(); }

bool FileTransaction::open() {
    recoverInterrupted();
    lock_ = takeOwnership();
    if (lock_ < 0) return false;
    folder_ = transactionFolder();
    if (!record("begin")) {
        discard();
        return false;
    }
    return true;
}

bool FileTransaction::setAside(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    // Only files are ever replaced: a folder in the way stays where it is.
    if (info.isDir() && !info.isSymLink()) return false;
    // A file this installation wrote itself is simply replaced.
    if (created_.contains(path)) return QFile::remove(path);
    const QString kept = folder_ + QString::number(kept_.size());
    if (!record("kept\t" + path.toUtf8() + '\t' + kept.toUtf8()) || !QFile::rename(path, kept)) return false;
    kept_.append({path, kept});
    return true;
}

bool FileTransaction::creating(const QString& path) {
    if (!record("created\t" + path.toUtf8())) return false;
    created_.append(path);
    return true;
}

void FileTransaction::rollback() {
    for (const QString& path : created_) QFile::remove(path);
    created_.clear();
    for (const auto& [original, kept] : kept_) putBack(original, kept);
    kept_.clear();
    discard();
}

void FileTransaction::discard() {
    if (folder_.isEmpty()) return;
    QFile::remove(journalPath());  // first: from here on the transaction is over
    QDir(folder_).removeRecursively();
    folder_.clear();
    ::close(lock_);
    lock_ = -1;
}

// A folder without a journal is what a studio ended while removing it left:
// its transaction was over, and the folder just goes.
bool FileTransaction::recoverInterrupted() {
    if (!QFileInfo::exists(transactionFolder())) return false;
    const int lock = takeOwnership();
    if (lock < 0) return false;
    QFile journal(journalPath());
    const bool interrupted = journal.open(QIODevice::ReadOnly);
    if (interrupted) undo(journal.readAll());
    journal.close();
    QFile::remove(journalPath());
    QDir(transactionFolder()).removeRecursively();
    ::close(lock);
    if (interrupted) PruneEmptyFolders(Environment::dataFolder());
    return interrupted;
}
