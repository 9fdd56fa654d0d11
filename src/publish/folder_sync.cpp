#include "publish/folder_sync.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/folder_utils.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "publish/publish_ui.h"

QFileInfoList LocalEntries(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
}

namespace {

// A linked folder could lead back up the tree; its files are reached where they really are.
bool isWalkableFolder(const QFileInfo& item) { return item.isDir() && !item.isSymLink(); }

}  // namespace

bool CountEntries(const QString& folder, int* counter) {
    if (folder.isEmpty() || !counter) return false;
    for (const QFileInfo& item : LocalEntries(folder)) {
        ++*counter;
        if (isWalkableFolder(item)) CountEntries(item.filePath(), counter);
    }
    return true;
}

qint64 ModifiedMsecsSinceEpoch(const QFile& file) {
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0) return -1;
    return qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

std::unique_ptr<SyncProgress> OpenProgressFor(PublishUi& ui, const QString& folder) {
    std::unique_ptr<SyncProgress> window = ui.OpenProgress();
    if (!window) return nullptr;
    window->SetText(QStringLiteral("Acquiring info..."));
    window->SetRange(1);
    window->SetStep(1);
    int count = 0;
    CountEntries(folder, &count);
    window->SetText(QStringLiteral("Synchronizing..."));
    window->SetRange(count);
    return window;
}

namespace {

// Replaces `destination` with a copy of `source` in one step and gives it the
// source's last-write time, as a file copy of the system does.
bool copyOver(const QString& source, const QString& destination) {
    QFile input(source);
    QSaveFile output(destination);
    if (!input.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly)) return false;
    char buffer[64 * 1024];
    for (qint64 read; (read = input.read(buffer, sizeof buffer)) > 0;)
        if (output.write(buffer, read) != read) return false;
    if (input.error() != QFileDevice::NoError || !output.commit()) return false;
    QFile copy(destination);
    return copy.open(QIODevice::ReadWrite) &&
           copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
}

bool failWith(const char* text) {
    showMessage(QString::fromLatin1(text));
    return false;
}

// A folder held open, so that its entries are reached by name without walking
// the whole path again for each.
class OpenFolder {
public:
    OpenFolder(int parent, const char* name)
        : fd_(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_;
};

struct FolderEntry {
    QByteArray name;
    unsigned char type;  // DT_DIR, DT_REG, DT_LNK, ... as the folder read tells
};

// The entries of an open folder in name order, hidden ones included, "." and ".." left out.
std::vector<FolderEntry> readEntries(const OpenFolder& folder) {
    std::vector<FolderEntry> entries;
    const int copy = ::dup(folder.fd());
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0) ::close(copy);
        return entries;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        entries.push_back({QByteArray(entry->d_name), entry->d_type});
    }
    ::closedir(listing);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

// The last-write time of a file in milliseconds; kMissing when there is none,
// kUnreadable when what is there gives no time to compare (no access, or a
// folder in the way of a file). The time comes from the folder entry itself:
// opening each file only to read its time would triple the calls per file.
constexpr qint64 kMissing = -1;
constexpr qint64 kUnreadable = -2;

qint64 fileTime(int folder, const char* name) {
    struct stat status {};
    if (::fstatat(folder, name, &status, 0) != 0) return errno == ENOENT ? kMissing : kUnreadable;
    if (S_ISDIR(status.st_mode)) return kUnreadable;
    return qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

// Copies `entry` of the source folder over its namesake in the destination
// unless that one is at least as recent. The paths are only spelled out for a copy.
bool copyNewerFile(const OpenFolder& sourceFolder, const QString& source, const OpenFolder& destinationFolder,
                   const QString& destination, const FolderEntry& entry) {
    const qint64 destinationTime = fileTime(destinationFolder.fd(), entry.name.constData());
    if (destinationTime != kMissing) {
        const qint64 sourceTime = fileTime(sourceFolder.fd(), entry.name.constData());
        if (destinationTime == kUnreadable || sourceTime < 0) return failWith("File Open error");
        if (sourceTime <= destinationTime) return true;
    }
    const QString name = QFile::decodeName(entry.name);
    return copyOver(source + name, destination + name) || failWith("CopyFile error");
}

// What the walk does with an entry: descend into a folder, compare a file
// (a link to a file counts as one), or pass over a linked folder, which could
// lead back up the tree and whose files are reached where they really are.
enum class EntryKind { Folder, File, Skip };

EntryKind kindOf(int folder, const FolderEntry& entry) {
    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
        struct stat status {};
        if (::fstatat(folder, entry.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::File;
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) return EntryKind::Folder;
    if (type != DT_LNK) return EntryKind::File;
    struct stat target {};
    const bool linksToFolder = ::fstatat(folder, entry.name.constData(), &target, 0) == 0 && S_ISDIR(target.st_mode);
    return linksToFolder ? EntryKind::Skip : EntryKind::File;
}

// The identity of a folder, to recognise the destination when the walk meets it.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

FolderId idOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? FolderId{status.st_dev, status.st_ino} : FolderId{};
}

bool copyTree(const OpenFolder& sourceFolder, const QString& source, const OpenFolder& destinationFolder,
              const QString& destination, const FolderId& guard, SyncProgress* window) {
    for (const FolderEntry& entry : readEntries(sourceFolder)) {
        if (window) window->StepIt();
        const EntryKind kind = kindOf(sourceFolder.fd(), entry);
        if (kind == EntryKind::Skip) continue;
        if (kind == EntryKind::File) {
            if (!copyNewerFile(sourceFolder, source, destinationFolder, destination, entry)) return false;
            continue;
        }
        const QString name = QFile::decodeName(entry.name);
        const OpenFolder sourceChild(sourceFolder.fd(), entry.name.constData());
        // The destination itself, met inside the source, is not copied into itself.
        if (sourceChild.isOpen() && idOf(sourceChild.fd()) == guard) continue;
        if (::mkdirat(destinationFolder.fd(), entry.name.constData(), 0777) != 0 && errno != EEXIST) return false;
        const OpenFolder destinationChild(destinationFolder.fd(), entry.name.constData());
        if (!destinationChild.isOpen()) return false;
        // A folder that cannot be read has nothing to copy, as an empty one.
        if (sourceChild.isOpen() &&
            !copyTree(sourceChild, source + name + u'/', destinationChild, destination + name + u'/', guard, window))
            return false;
    }
    return true;
}

}  // namespace

bool CopyNewerFiles(const QString& source, const QString& destination, SyncProgress* window) {
    if (source.isEmpty() || destination.isEmpty() || !CreateFolderPath(destination)) return false;
    const QString from = Environment::withSlash(source);
    const QString to = Environment::withSlash(destination);
    const OpenFolder sourceFolder(AT_FDCWD, QFile::encodeName(from).constData());
    const OpenFolder destinationFolder(AT_FDCWD, QFile::encodeName(to).constData());
    if (!destinationFolder.isOpen()) return false;
    // A source that cannot be read has nothing to copy, as an empty one.
    if (!sourceFolder.isOpen()) return true;
    const FolderId guard = idOf(destinationFolder.fd());
    if (idOf(sourceFolder.fd()) == guard) return true;
    return copyTree(sourceFolder, from, destinationFolder, to, guard, window);
}

bool SyncFolders(PublishUi& ui, const QString& source, const QString& destination, bool showProgress) {
    if (source.isEmpty() || destination.isEmpty()) return false;
    if (Environment::withSlash(source) == Environment::withSlash(destination)) return true;
    if (!CreateFolderPath(destination)) return false;
    const std::unique_ptr<SyncProgress> window = showProgress ? OpenProgressFor(ui, source) : nullptr;
    return CopyNewerFiles(source, destination, window.get());
}
