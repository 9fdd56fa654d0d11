#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/byte_sink.h"

// Replaces a file's contents so that, whatever happens (a full disk, a crash,
// a kill), the file holds either all the old bytes or all the new ones.
//
// The new bytes go to a file of their own in the same folder, which gets a
// name only once every byte, the final flush and the fsync succeeded; a rename
// then puts it in place. The writer holds a lock on the new file until then, so
// a name left by a process killed between the two steps is known by its free
// lock and removed by the next replacement of the same file.
enum class FileMode {
    Private,         // 0600, whatever the file had (settings)
    KeepOrDefault,   // an existing file keeps its mode and, when the user may, its group
};

// False with the real cause in `error` ("No space left on device") when the
// file could not be replaced; the old file is then untouched.
bool replaceFile(const QString& path, const QByteArray& bytes, FileMode mode, QString& error);

// The same with the new bytes made while they are written: `writeContents`
// hands them to the sink piece by piece and returns false once the sink
// refused one. A large file is then never held whole in memory.
bool replaceFile(const QString& path, const std::function<bool(const ByteSink&)>& writeContents, FileMode mode,
                 QString& error);

// Removes the names that replacements of `path` by writers no longer running left behind.
void removeStaleReplacements(const QString& path);
