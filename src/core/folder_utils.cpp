#include "core/folder_utils.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

QString withSlash(const QString& path) {
    return path.endsWith('/') ? path : path + '/';
}

// Entries of a folder without "." and "..", links not followed into.
QFileInfoList entriesOf(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
}

bool isRealFolder(const QFileInfo& entry) {
    return entry.isDir() && !entry.isSymLink();
}

// An existing folder is fine; anything else in the way, or a failed creation, is not.
bool ensureFolder(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) return S_ISDIR(st.st_mode);
    return ::mkdir(path.constData(), 0777) == 0 || errno == EEXIST;
}

}  // namespace

bool CreateFolderPath(const QString& path) {
    if (path.isEmpty()) return false;
    const QString full = withSlash(path);
    // Each leading part that ends at a '/', shortest first; the root needs no making.
    for (qsizetype end = full.indexOf('/', 1); end != -1; end = full.indexOf('/', end + 1)) {
        if (!ensureFolder(QFile::encodeName(full.left(end)))) return false;
    }
    return true;
}

void DeleteFolderContents(const QString& path) {
    for (const QFileInfo& entry : entriesOf(withSlash(path))) {
        if (isRealFolder(entry)) {
            DeleteFolderContents(entry.filePath());
            QDir().rmdir(entry.filePath());
        } else {
            QFile::remove(entry.filePath());
        }
    }
}

void DeleteFolder(const QString& path) {
    if (path.isEmpty()) return;
    DeleteFolderContents(path);
    QDir().rmdir(path);
}

bool PruneEmptyFolders(const QString& path) {
    bool holdsNoFile = true;
    for (const QFileInfo& entry : entriesOf(withSlash(path))) {
        if (isRealFolder(entry)) {
            if (PruneEmptyFolders(entry.filePath()))
                QDir().rmdir(entry.filePath());
            else
                holdsNoFile = false;
        } else {
            holdsNoFile = false;
        }
    }
    return holdsNoFile;
}
