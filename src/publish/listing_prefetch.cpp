#include "publish/listing_prefetch.h"

#include <chrono>

ListingPrefetch::ListingPrefetch(const FtpTarget& target, int timeoutMs, QStringList folders, int connections,
                                 const std::atomic<bool>* abort)
    : folders_(std::move(folders)), abort_(abort), promises_(static_cast<size_t>(folders_.size())) {
    for (auto& promise : promises_) listings_.push_back(promise.get_future());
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
    connection.SetAbort(abort_);
    bool usable = connection.Open();
    // Every folder taken is answered, listed or not, so that no wait for it is left open.
    for (qsizetype index = next_++; index < folders_.size() && !stop_; index = next_++) {
        std::vector<FtpEntry> entries;
        Listing result;
        if (usable && connection.List(folders_[index], entries)) {
            result = std::move(entries);
        } else if (usable) {
            // A missing folder leaves the connection as good as it was; anything else may not.
            usable = connection.lastError().failure == FtpFailure::FolderRefused;
        }
        promises_[static_cast<size_t>(index)].set_value(std::move(result));
    }
}

bool ListingPrefetch::Take(const QString& folder, std::vector<FtpEntry>& entries) {
    const qsizetype index = folders_.indexOf(folder);
    if (index < 0) return false;
    // Nobody has started on it yet (at the start, while the connections log
    // in): the caller lists it sooner itself, and no thread takes it up.
    qsizetype expected = index;
    if (next_.compare_exchange_strong(expected, index + 1)) return false;
    std::future<Listing>& listing = listings_[static_cast<size_t>(index)];
    if (!listing.valid()) return false;
    while (listing.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (abort_ && abort_->load()) return false;
    Listing result = listing.get();
    if (!result) return false;
    entries = std::move(*result);
    return true;
}
