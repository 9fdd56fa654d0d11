#include "publish/listing_prefetch.h"

#include <QCoreApplication>

ListingPrefetch::ListingPrefetch(const FtpTarget& target, int timeoutMs, QStringList folders, int connections)
    : folders_(std::move(folders)) {
    // The walk lists the first folder itself while these connections log in.
    const int count = std::min<int>(connections, static_cast<int>(folders_.size()) - 1);
    for (int i = 0; i < count; ++i) threads_.emplace_back([this, target, timeoutMs] { Fetch(target, timeoutMs); });
}

ListingPrefetch::~ListingPrefetch() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
}

void ListingPrefetch::Fetch(const FtpTarget& target, int timeoutMs) {
    InternetSession session;
    session.SetTimeouts(timeoutMs);
    FtpConnection connection(std::move(session), target);
    bool usable = connection.Open();
    // Every folder taken is answered, listed or not, so that no wait for it is left open.
    for (qsizetype index = next_++; index < folders_.size() && !stop_; index = next_++) {
        const QString& folder = folders_[index];
        std::vector<FtpEntry> entries;
        std::optional<std::vector<FtpEntry>> result;
        if (usable && connection.List(folder, entries)) {
            // LIST times are not to the second; such folders are left to the walk's own checks.
            if (connection.listTimesExact()) result = std::move(entries);
        } else if (usable) {
            // A missing folder leaves the connection as good as it was; anything else may not.
            usable = connection.lastError().failure == FtpFailure::FolderRefused;
        }
        QMetaObject::invokeMethod(this, [this, folder, result] { Arrived(folder, result); }, Qt::QueuedConnection);
    }
}

void ListingPrefetch::Arrived(const QString& folder, std::optional<std::vector<FtpEntry>> entries) {
    arrived_[folder] = std::move(entries);
}

bool ListingPrefetch::Take(const QString& folder, std::vector<FtpEntry>& entries) {
    qsizetype index = folders_.indexOf(folder);
    if (index < 0) return false;
    // Nobody has started on it yet (at the start, while the connections log
    // in): the caller lists it sooner itself, and no thread takes it up.
    if (next_.compare_exchange_strong(index, index + 1)) return false;
    // Every folder asked for is answered, listed or not.
    while (!arrived_.contains(folder))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto found = arrived_.find(folder);
    if (found == arrived_.end() || !found->second) return false;
    entries = std::move(*found->second);
    arrived_.erase(found);
    return true;
}
