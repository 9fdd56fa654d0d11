#pragma once

#include <QString>
#include <optional>

// Where a manifest's file entry goes, relative to the per-user data folder
// ("Plugins/Menu/menu.so"), from its `source` (a path inside the package, with
// '\') and its `destination`. The first segment of a destination stands for the
// data folder; a remainder without any '.' names a folder that receives the file
// under its own name. Nothing is refused that stays inside the data folder;
// a destination that is absolute, names a drive, climbs with "..", holds a
// control character, or leaves nothing after its first segment gives no path.
std::optional<QString> ResolveManifestDestination(const QString& source, const QString& destination);

// The file name of a source: the part after its last separator.
QString ManifestSourceFileName(const QString& source);
