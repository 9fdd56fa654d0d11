/*
 * Takes a file's identity from stat (device, inode, size, nanosecond modification time) and, for
 * regular files up to kHashedSize, a SHA-1 of its bytes. Bytes already read can be passed in to
 * save a second read. differsFrom compares sizes first, then hashes when both sides have one, and
 * otherwise the stat fields.
 */
#include "document/file_identity.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace {

QByteArray hashOf(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }

}  // namespace

std::optional<FileIdentity> FileIdentity::Of(const QString& path, const QByteArray* read) {
    struct stat info {};
    // Any stat failure counts as no file.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    FileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    // For example, 3 seconds and 5 nanoseconds give 3000000005.
    identity.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // What was read is what the page holds, even when the file changed since.
    if (read) identity.size = read->size();
    // Directories and other non-regular files, and files over 1 MiB, keep an empty hash.
    if (!S_ISREG(info.st_mode) || identity.size > kHashedSize) return identity;
    if (read) {
        identity.hash = hashOf(*read);
    } else {
        QFile file(path);
        // Reads at most one byte past the limit; a failed open leaves the hash empty.
        if (file.open(QIODevice::ReadOnly)) identity.hash = hashOf(file.read(kHashedSize + 1));
    }
    return identity;
}

bool FileIdentity::differsFrom(const FileIdentity& other) const {
    if (size != other.size) return true;
    // When both sides are hashed, the bytes alone decide.
    if (!hash.isEmpty() && !other.hash.isEmpty()) return hash != other.hash;
    // Without both hashes, any change of device, inode or time counts.
    return device != other.device || inode != other.inode || modifiedNs != other.modifiedNs;
}
