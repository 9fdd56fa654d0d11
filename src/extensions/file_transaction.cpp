#include "extensions/file_transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "core/folder_utils.h"
#include "platform/environment.h"

namespace {

QString transactionFolder() { return Environment::dataFolder() + QStringLiteral(".install-journal/"); }
QString journalPath() { return transactionFolder() + QStringLiteral("journal"); }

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

}  // namespace

FileTransaction::~FileTransaction() { discard(); }

bool FileTransaction::open() {
    if (QFileInfo::exists(journalPath()) && !recoverInterrupted()) return false;
    folder_ = transactionFolder();
    if (!QDir().mkpath(folder_) || !QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !record("begin")) {
        folder_.clear();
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
}

// Undoes the recorded steps, latest first; steps never taken undo to nothing.
bool FileTransaction::recoverInterrupted() {
    QFile journal(journalPath());
    if (!journal.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = journal.readAll().split('\n');
    journal.close();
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
    QFile::remove(journalPath());
    QDir(transactionFolder()).removeRecursively();
    PruneEmptyFolders(data);
    return true;
}
