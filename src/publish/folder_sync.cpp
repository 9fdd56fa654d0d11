#include "publish/folder_sync.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "core/folder_utils.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "publish/publish_ui.h"

QFileInfoList LocalEntries(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
}

namespace {

// A linked folder could lead back up the tree; its files are reached where they really are.
bool isWalkableFolder(const QFileInfo& item) { return item.isDir() && !item.isSymLink(); }

}  // namespace

bool CountEntries(const QString& folder, int* counter) {
    if (folder.isEmpty() || !counter) return false;
    for (const QFileInfo& item : LocalEntries(folder)) {
        ++*counter;
        if (isWalkableFolder(item)) CountEntries(item.filePath(), counter);
    }
    return true;
}

std::unique_ptr<SyncProgress> OpenProgressFor(PublishUi& ui, const QString& folder) {
    std::unique_ptr<SyncProgress> window = ui.OpenProgress();
    if (!window) return nullptr;
    window->SetText(QStringLiteral("Acquiring info..."));
    window->SetRange(1);
    window->SetStep(1);
    int count = 0;
    CountEntries(folder, &count);
    window->SetText(QStringLiteral("Synchronizing..."));
    window->SetRange(count);
    return window;
}

namespace {

// Replaces `destination` with a copy of `source` in one step and gives it the
// source's last-write time, as a file copy of the system does.
bool copyOver(const QString& source, const QString& destination) {
    QFile input(source);
    QSaveFile output(destination);
    if (!input.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly)) return false;
    char buffer[64 * 1024];
    for (qint64 read; (read = input.read(buffer, sizeof buffer)) > 0;)
        if (output.write(buffer, read) != read) return false;
    if (input.error() != QFileDevice::NoError || !output.commit()) return false;
    QFile copy(destination);
    return copy.open(QIODevice::ReadWrite) &&
           copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
}

bool failWith(const char* text) {
    showMessage(QString::fromLatin1(text));
    return false;
}

bool copyNewerFile(const QFileInfo& source, const QString& destinationItem) {
    const QFileInfo destination(destinationItem);
    if (destination.exists()) {
        QFile sourceFile(source.filePath());
        QFile destinationFile(destinationItem);
        if (!sourceFile.open(QIODevice::ReadOnly) || !destinationFile.open(QIODevice::ReadOnly))
            return failWith("File Open error");
        const QDateTime sourceTime = source.lastModified();
        const QDateTime destinationTime = destination.lastModified();
        if (!sourceTime.isValid() || !destinationTime.isValid()) return false;
        if (sourceTime <= destinationTime) return true;
    }
    return copyOver(source.filePath(), destinationItem) || failWith("CopyFile error");
}

bool copyTree(const QString& source, const QString& destination, const QString& guard, SyncProgress* window) {
    for (const QFileInfo& item : LocalEntries(source)) {
        const QString destinationItem = destination + item.fileName();
        if (window) window->StepIt();
        if (item.isDir()) {
            // The destination itself, met inside the source, is not copied into itself.
            if (!isWalkableFolder(item) || item.canonicalFilePath() == guard) continue;
            if (!QDir().mkpath(destinationItem)) return false;
            if (!copyTree(item.filePath() + u'/', destinationItem + u'/', guard, window)) return false;
        } else if (!copyNewerFile(item, destinationItem)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CopyNewerFiles(const QString& source, const QString& destination, SyncProgress* window) {
    if (source.isEmpty() || destination.isEmpty() || !CreateFolderPath(destination)) return false;
    const QString from = Environment::withSlash(source);
    const QString to = Environment::withSlash(destination);
    const QString guard = QFileInfo(to).canonicalFilePath();
    if (QFileInfo(from).canonicalFilePath() == guard) return true;
    return copyTree(from, to, guard, window);
}

bool SyncFolders(PublishUi& ui, const QString& source, const QString& destination, bool showProgress) {
    if (source.isEmpty() || destination.isEmpty()) return false;
    if (Environment::withSlash(source) == Environment::withSlash(destination)) return true;
    if (!CreateFolderPath(destination)) return false;
    const std::unique_ptr<SyncProgress> window = showProgress ? OpenProgressFor(ui, source) : nullptr;
    return CopyNewerFiles(source, destination, window.get());
}
