/*
 * Keeps up to kSize recent paths in memory, mirrored to the values File1 to File4 of the
 * recent-file section. Add and Remove both go through Update, which reloads the stored list inside
 * a registry batch, applies the change and writes it back only when the change reports that it
 * altered something.
 */
#include "document/recent_file_list.h"

#include "core/settings_store.h"
#include "platform/registry_hive.h"

namespace {
// Index 0 gives "File1".
QString entryName(int index) { return QStringLiteral("File%1").arg(index + 1); }
}  // namespace

void RecentFileList::Load() {
    entries_.clear();
    RegistryHive& hive = RegistryHive::instance();
    for (int i = 0; i < kSize; ++i) {
        const auto stored = hive.readString(sectionPath(kRecentFileSection), entryName(i));
        // Missing or empty values are skipped, so gaps close up on load.
        if (stored && !stored->isEmpty()) entries_ << QString::fromUtf8(*stored);
    }
}

// Another running studio may have changed the list: the change applies to the
// list as stored now, read and written under the settings lock.
void RecentFileList::Update(const std::function<bool(QStringList&)>& change) {
    RegistryBatch batch(RegistryHive::instance());
    Load();
    if (change(entries_)) Write();
    batch.commit();
}

void RecentFileList::Add(const QString& path) {
    Update([&](QStringList& entries) {
        // Removing first keeps the path from appearing twice after the prepend.
        entries.removeAll(path);
        entries.prepend(path);
        while (entries.size() > kSize) entries.removeLast();
        return true;
    });
}

void RecentFileList::Remove(const QString& path) {
    // False when the path was absent, so nothing is written.
    Update([&](QStringList& entries) { return entries.removeAll(path) > 0; });
}

void RecentFileList::Write() const {
    RegistryHive& hive = RegistryHive::instance();
    const QString key = sectionPath(kRecentFileSection);
    for (int i = 0; i < kSize; ++i) {
        if (i < entries_.size())
            hive.writeString(key, entryName(i), entries_[i].toUtf8());
        else
            hive.deleteValue(key, entryName(i));
    }
}
