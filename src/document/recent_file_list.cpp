#include "document/recent_file_list.h"

#include "core/settings_store.h"
#include "platform/registry_hive.h"

namespace {
QString entryName(int index) { return QStringLiteral("File%1").arg(index + 1); }
}  // namespace

void RecentFileList::Load() {
    entries_.clear();
    RegistryHive& hive = RegistryHive::instance();
    for (int i = 0; i < kSize; ++i) {
        const auto stored = hive.readString(sectionPath(kRecentFileSection), entryName(i));
        if (stored && !stored->isEmpty()) entries_ << QString::fromUtf8(*stored);
    }
}

void RecentFileList::Add(const QString& path) {
    entries_.removeAll(path);
    entries_.prepend(path);
    while (entries_.size() > kSize) entries_.removeLast();
    Write();
}

void RecentFileList::Remove(const QString& path) {
    if (entries_.removeAll(path) > 0) Write();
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
