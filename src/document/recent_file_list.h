#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The most recently opened or saved pages, newest first, kept in the section
// "Recent File List" as "File1", "File2", ... and written on every change.
class RecentFileList {
public:
    static constexpr int kSize = 4;

    void Load();
    // Moves `path` to the front, dropping the oldest entry when full.
    void Add(const QString& path);
    void Remove(const QString& path);
    const QStringList& entries() const { return entries_; }

private:
    void Update(const std::function<bool(QStringList&)>& change);
    void Write() const;

    QStringList entries_;
};
