#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

// Reading extension packages (.mxp): two signature words (3 and 1), then member
// records one after another, the manifest first. A member record is a name
// length, the name (a relative path with '\'), 20 attribute bytes and chunks,
// each an output size, a stored size and one zlib stream, ended by a chunk
// header of two zeros. All integers are little-endian.

enum class PackageStatus {
    Ok,
    OpenFailed,       // "File Open error"
    ReadFailed,       // "File read error"
    BadFormat,        // "Incorrect format of file?"
    BadManifestName,  // "Invalid name of MXI file"
    FolderFailed,     // "Unable to create temp directory"
    InflateFailed,    // "Error while decompressing file"
    Stopped,          // ended without a message of its own
};

// The message shown for a status; empty for Ok and Stopped.
QString packageStatusMessage(PackageStatus status);

// Where the members of a package go.
class PackageSink {
public:
    virtual ~PackageSink() = default;
    // Called once with the manifest's name, before any member is opened; false
    // when there is nowhere to put the members.
    virtual bool begin(const QString& manifestName) = 0;
    // The output of a member (a checked relative path with '/'), owned by the
    // sink; null ends the reading without a message.
    virtual QIODevice* openMember(const QString& path) = 0;
    virtual void closeMember() = 0;
    // Each chunk header read, with its stored size.
    virtual void advance(quint64 storedBytes) { Q_UNUSED(storedBytes); }
};

// Reads a whole package from its start; one chunk at a time is held in memory.
PackageStatus ReadPackage(QIODevice& package, PackageSink& sink);

// A member name as stored, made a relative path with '/'; empty when it is
// absolute, names a drive, climbs with "..", or has an empty or "." segment.
QString packageMemberPath(const QByteArray& storedName);

// Member names are held in 260 bytes with their terminating zero.
constexpr int kMaxMemberNameLength = 259;
// A manifest is a few kilobytes; one past this is refused, in a package or installed.
constexpr quint64 kMaxManifestSize = 1u << 20;
