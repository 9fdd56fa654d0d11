#include "platform/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor.h"

namespace {

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The name a replacement carries between getting a name and the rename:
// hidden, in the same folder, and naming the process that made it.
QString replacementPrefix(const QFileInfo& target) {
    return QLatin1Char('.') + target.fileName() + QLatin1Char('.');
}

QByteArray newReplacementName(const QFileInfo& target) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(6, 'x');
    for (char& c : suffix) c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)];
    const QString name = replacementPrefix(target) + QString::number(::getpid()) + QLatin1Char('.') +
                         QString::fromLatin1(suffix);
    return QFile::encodeName(target.absolutePath() + QLatin1Char('/') + name);
}

mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    return 022;
}

bool writeAll(int fd, QByteArrayView bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

// Gives the new file the mode (and group) the finished file should have.
bool applyMode(int fd, const QByteArray& target, FileMode mode) {
    if (mode == FileMode::Private) return ::fchmod(fd, 0600) == 0;
    struct stat old {};
    if (::stat(target.constData(), &old) != 0) return ::fchmod(fd, 0666 & ~currentUmask()) == 0;
    if (::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // not a member of that group: the file keeps the user's
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// The writer holds a lock on its new file until it is renamed into place, so a
// name whose lock is free belongs to a writer that is gone, whatever process
// now has its process id.
int lockedWhileWriting(int fd) {
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Opens a file in the folder that has no name yet; falls back to a named one
// where the file system cannot do that.
int openUnnamed(const QByteArray& folder, QByteArray& named, const QFileInfo& target) {
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) return lockedWhileWriting(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        named = newReplacementName(target);
        const int created = ::open(named.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (created >= 0 || errno != EEXIST) return lockedWhileWriting(created);
    }
    return -1;
}

bool giveName(int fd, QByteArray& named, const QFileInfo& target) {
    if (!named.isEmpty()) return true;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        named = newReplacementName(target);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, named.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) break;
    }
    named.clear();
    return false;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// True when no writer holds the file's lock. A writer that has just created
// its named file may not hold it yet; should its file go, its rename fails and
// the save reports it, so nothing is lost.
bool writerIsGone(const QString& path) {
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

void removeStaleReplacements(const QString& path) {
    const QFileInfo target(path);
    const QString prefix = replacementPrefix(target);
    QDir folder = target.absoluteDir();
    const QStringList names =
        folder.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('.'));
        bool isNumber = false;
        parts.value(0).toLongLong(&isNumber);
        if (parts.size() == 2 && isNumber && parts[1].size() == 6 && writerIsGone(folder.filePath(name)))
            folder.remove(name);
    }
}

bool replaceFile(const QString& path, const QByteArray& bytes, FileMode mode, QString& error) {
    return replaceFile(path, [&](const ByteSink& write) { return write(bytes); }, mode, error);
}

bool replaceFile(const QString& path, const std::function<bool(const ByteSink&)>& writeContents, FileMode mode,
                 QString& error) {
    // A link to a file is followed, so that the file it names is the one replaced.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QFileInfo target(canonical.isEmpty() ? path : canonical);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    removeStaleReplacements(target.absoluteFilePath());

    QByteArray named;
    Descriptor fd(openUnnamed(folder, named, target));
    const ByteSink toFile = [&fd](QByteArrayView piece) { return writeAll(fd.get(), piece); };
    bool ok = fd.get() >= 0 && writeContents(toFile) && applyMode(fd.get(), targetName, mode) &&
              ::fsync(fd.get()) == 0 && giveName(fd.get(), named, target);
    int cause = errno;
    // A second descriptor keeps the lock from the checked close until the rename.
    const Descriptor lockHolder(ok ? ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0) : -1);
    if (fd.get() >= 0 && !fd.close() && ok) {
        ok = false;
        cause = errno;
    }
    if (ok && ::rename(named.constData(), targetName.constData()) != 0) {
        ok = false;
        cause = errno;
    }
    if (ok) {
        syncFolder(folder);
        return true;
    }
    error = errnoText(cause);
    if (!named.isEmpty()) ::unlink(named.constData());
    return false;
}
