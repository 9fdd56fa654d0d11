#include "extensions/file_transaction.h"

#include <QFile>
#include <QFileInfo>

#include "core/folder_utils.h"
#include "platform/environment.h"

bool FileTransaction::open() {
    backup_ = Environment::makePrivateTempFolder(QStringLiteral("quorvane-keep"));
    return backup_ != nullptr;
}

bool FileTransaction::setAside(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    // Only files are ever replaced: a folder in the way stays where it is.
    if (info.isDir() && !info.isSymLink()) return false;
    // A file this installation wrote itself is simply replaced.
    if (created_.contains(path)) return QFile::remove(path);
    const QString kept = backup_->filePath(QString::number(kept_.size()));
    if (!QFile::rename(path, kept)) return false;
    kept_.append({path, kept});
    return true;
}

void FileTransaction::created(const QString& path) { created_.append(path); }

void FileTransaction::rollback() {
    for (const QString& path : created_) QFile::remove(path);
    created_.clear();
    for (const auto& [original, kept] : kept_) {
        CreateFolderPath(original.left(original.lastIndexOf('/')));
        QFile::remove(original);
        QFile::rename(kept, original);
    }
    kept_.clear();
}
