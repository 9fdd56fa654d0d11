/*
 * Mounts a size-limited tmpfs over a fresh temporary directory, but only when running as root.
 * fillLeaving packs it with a filler file until writes hit ENOSPC, then gives back a chosen amount
 * of space. On destruction the mount is detached.
 */
#include "support/small_tmpfs.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallTmpfs::SmallTmpfs(int kibibytes) {
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("mounting a small file system needs root");
        return;
    }
    // For example, kibibytes 64 gives the options "size=64k,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0755";
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                       options.constData()) == 0;
    if (!mounted_) reason_ = QStringLiteral("cannot mount a tmpfs: %1").arg(std::strerror(errno));
}

SmallTmpfs::~SmallTmpfs() {
    // MNT_DETACH detaches the mount at once even if a test still holds files open in it.
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool SmallTmpfs::fillLeaving(qint64 freeBytes) {
    const int fd = ::open(QFile::encodeName(file(QStringLiteral("filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'f');
    // The loop writes 4 KiB blocks until a write fails, and only a failure with ENOSPC counts as
    // full.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Truncating the filler releases freeBytes. For example, a 1048576-byte filler with freeBytes
    // 8192 shrinks to 1040384 bytes.
    const bool freed = full && ::ftruncate(fd, size - freeBytes) == 0;
    ::close(fd);
    return freed;
}
