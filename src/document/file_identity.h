#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What tells one state of a file from another: where it lives (device and
// inode: a file replaced by a rename is another file), its size and
// modification time, and for small files a hash of the bytes, so that a change
// within one tick of the clock that keeps the size is seen too.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray hash;  // of files up to kHashedSize, else empty

    static constexpr qint64 kHashedSize = 1 << 20;

    // The file's identity now; none when there is no file at `path`. `read`,
    // when given, holds the bytes just read from it, so they are not read again.
    static std::optional<FileIdentity> Of(const QString& path, const QByteArray* read = nullptr);

    // Another program changed the file: other bytes or, for a file too large
    // to hash, another file or another time. A small file whose bytes are the
    // same counts as unchanged, whatever its time or inode.
    bool differsFrom(const FileIdentity& other) const;
};
