#pragma once

#include <QString>

// Small operations on local folder trees shared by the installer and the
// testing-server synchronisation. None shows a message.

// Creates every missing folder along `path`. An empty path fails; folders that
// were created before a failure stay.
bool CreateFolderPath(const QString& path);
// Deletes everything below `path`, depth first; single failures are passed over.
void DeleteFolderContents(const QString& path);
// DeleteFolderContents, then `path` itself. An empty path does nothing.
void DeleteFolder(const QString& path);
// Removes the folders below `path` that hold no file at any depth; true when
// `path` holds no file. No file is deleted and `path` itself stays.
bool PruneEmptyFolders(const QString& path);
