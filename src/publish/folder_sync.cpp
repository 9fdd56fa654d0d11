#include "publish/folder_sync.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/folder_utils.h"
#include "platform/descriptor.h"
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

bool copyBytes(int from, int to, off_t length) {
    while (length > 0) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(length), 0);
        if (copied > 0) {
            length -= copied;
            continue;
        }
        if (copied == 0) return true;  // the file became shorter meanwhile
        if (errno == EINTR) continue;
        // File systems that cannot copy between themselves: by hand.
        char buffer[64 * 1024];
        for (ssize_t read; (read = ::read(from, buffer, sizeof buffer)) != 0;) {
            if (read < 0) return errno == EINTR ? copyBytes(from, to, length) : false;
            for (ssize_t written = 0; written < read;) {
                const ssize_t step = ::write(to, buffer + written, static_cast<size_t>(read - written));
                if (step < 0 && errno != EINTR) return false;
                if (step > 0) written += step;
            }
        }
        return true;
    }
    return true;
}

// Replaces `name` in the destination folder with a copy of the source's, in
// one step: the copy is written under a temporary name with the source's mode
// and times, then renamed over the old one. It is made durable by the
// synchronisation's single sync at the end, not file by file.
bool copyOver(int sourceFolder, int destinationFolder, const QByteArray& name) {
    const Descriptor input(::openat(sourceFolder, name.constData(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!input.isOpen() || ::fstat(input.get(), &status) != 0) return false;
    const QByteArray temporary = ".quorvane-copy-" + QByteArray::number(::getpid()) + '-' + name.left(200);
    Descriptor output(::openat(destinationFolder, temporary.constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, status.st_mode & 07777));
    if (!output.isOpen()) return false;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    const bool written = copyBytes(input.get(), output.get(), status.st_size) &&
                         ::fchmod(output.get(), status.st_mode & 07777) == 0 &&
                         ::futimens(output.get(), times) == 0 && output.close();
    if (written && ::renameat(destinationFolder, temporary.constData(), destinationFolder, name.constData()) == 0)
        return true;
    ::unlinkat(destinationFolder, temporary.constData(), 0);
    return false;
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
// unless that one is at least as recent.
bool copyNewerFile(const OpenFolder& sourceFolder, const OpenFolder& destinationFolder, const FolderEntry& entry) {
    const qint64 destinationTime = fileTime(destinationFolder.fd(), entry.name.constData());
    if (destinationTime != kMissing) {
        const qint64 sourceTime = fileTime(sourceFolder.fd(), entry.name.constData());
        if (destinationTime == kUnreadable || sourceTime < 0) return failWith("File Open error");
        if (sourceTime <= destinationTime) return true;
    }
    return copyOver(sourceFolder.fd(), destinationFolder.fd(), entry.name) || failWith("CopyFile error");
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

bool copyTree(const OpenFolder& sourceFolder, const OpenFolder& destinationFolder, const FolderId& guard,
              SyncProgress* window) {
    for (const FolderEntry& entry : readEntries(sourceFolder)) {
        if (window) window->StepIt();
        const EntryKind kind = kindOf(sourceFolder.fd(), entry);
        if (kind == EntryKind::Skip) continue;
        if (kind == EntryKind::File) {
            if (!copyNewerFile(sourceFolder, destinationFolder, entry)) return false;
            continue;
        }
        const OpenFolder sourceChild(sourceFolder.fd(), entry.name.constData());
        // The destination itself, met inside the source, is not copied into itself.
        if (sourceChild.isOpen() && idOf(sourceChild.fd()) == guard) continue;
        if (::mkdirat(destinationFolder.fd(), entry.name.constData(), 0777) != 0 && errno != EEXIST) return false;
        const OpenFolder destinationChild(destinationFolder.fd(), entry.name.constData());
        if (!destinationChild.isOpen()) return false;
        // A folder that cannot be read has nothing to copy, as an empty one.
        if (sourceChild.isOpen() && !copyTree(sourceChild, destinationChild, guard, window)) return false;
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
    const bool copied = copyTree(sourceFolder, destinationFolder, guard, window);
    // One sync of the destination's file system makes every copy durable.
    return ::syncfs(destinationFolder.fd()) == 0 && copied;
}

bool SyncFolders(PublishUi& ui, const QString& source, const QString& destination, bool showProgress) {
    if (source.isEmpty() || destination.isEmpty()) return false;
    if (Environment::withSlash(source) == Environment::withSlash(destination)) return true;
    if (!CreateFolderPath(destination)) return false;
    const std::unique_ptr<SyncProgress> window = showProgress ? OpenProgressFor(ui, source) : nullptr;
    return CopyNewerFiles(source, destination, window.get());
}
