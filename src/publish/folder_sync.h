#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <memory>

class PublishUi;
class QFile;
class SyncProgress;

// The entries of a local folder in name order, hidden ones included, "." and ".." left out.
QFileInfoList LocalEntries(const QString& folder);
// The last-write time of an open file in milliseconds since the epoch, read
// without a turn through local time; -1 when unknown.
qint64 ModifiedMsecsSinceEpoch(const QFile& file);
// Adds the number of entries below `folder`, at every depth, to `counter`.
bool CountEntries(const QString& folder, int* counter);
// A progress window that has counted the entries of `folder` and is ready to
// step once per entry; null when none could be made.
std::unique_ptr<SyncProgress> OpenProgressFor(PublishUi& ui, const QString& folder);

// Copies every file of `source` (at every depth) that is missing from
// `destination` or later than its copy there, creating folders as needed.
// A destination that lies inside the source is never copied into itself.
bool CopyNewerFiles(const QString& source, const QString& destination, SyncProgress* window);
// CopyNewerFiles with the destination created and, when asked, a progress window.
bool SyncFolders(PublishUi& ui, const QString& source, const QString& destination, bool showProgress);
