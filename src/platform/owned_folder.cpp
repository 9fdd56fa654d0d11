#include "platform/owned_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kLockFile = QStringLiteral(".owner");

// A folder without a lock file (being made, or made before there was one) is
// judged by its process id alone.
bool ownerIsGone(const QString& folder, qint64 pid) {
    const int fd = ::open(QFile::encodeName(folder + '/' + kLockFile).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace

std::unique_ptr<OwnedFolder> OwnedFolder::create(const QString& parent, const QString& prefix) {
    // QTemporaryDir makes the folder with mode 0700 under a random name.
    auto dir = std::make_unique<QTemporaryDir>(QDir(parent).filePath(
        prefix + '-' + QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
    if (!dir->isValid()) return nullptr;
    const int lock = ::open(QFile::encodeName(dir->filePath(kLockFile)).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (lock >= 0) ::close(lock);
        return nullptr;
    }
    return std::unique_ptr<OwnedFolder>(new OwnedFolder(std::move(dir), lock));
}

OwnedFolder::OwnedFolder(std::unique_ptr<QTemporaryDir> dir, int lock) : dir_(std::move(dir)), lock_(lock) {}

// The folder goes while the lock is still held, so no sweep takes it for left behind half-way.
OwnedFolder::~OwnedFolder() {
    dir_.reset();
    ::close(lock_);
}

QString OwnedFolder::path() const { return dir_->path(); }

QString OwnedFolder::filePath(const QString& name) const { return dir_->filePath(name); }

bool OwnedFolder::remove() { return dir_->remove(); }

int RemoveLeftOwnedFolders(const QString& parent, const QString& prefix) {
    const QDir folder(parent);
    const QString start = prefix + '-';
    int removed = 0;
    for (const QString& name : folder.entryList({start + '*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QStringList parts = name.mid(start.size()).split('-');
        bool isNumber = false;
        const qint64 pid = parts.value(0).toLongLong(&isNumber);
        if (parts.size() == 2 && isNumber && ownerIsGone(folder.filePath(name), pid) &&
            QDir(folder.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}
