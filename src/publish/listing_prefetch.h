#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ftp_connection.h"

// Lists server folders ahead of the walk that needs them, several at once, on
// connections of its own: the walk then finds most listings waiting instead
// of asking for each in turn. Used by the walk's thread; its own threads share
// the folder counter, the stop flag and one promise per folder with it.
class ListingPrefetch {
public:
    // Starts listing `folders` (absolute server paths), in their order, on
    // `connections` connections that log in with `target`; `abort` ends the
    // requests under way and every wait.
    ListingPrefetch(const FtpTarget& target, int timeoutMs, QStringList folders, int connections,
                    const std::atomic<bool>* abort);
    // Stops after the listings under way.
    ~ListingPrefetch();
    ListingPrefetch(const ListingPrefetch&) = delete;
    ListingPrefetch& operator=(const ListingPrefetch&) = delete;

    // The listing of `folder`, waiting for it. False when it is none of the
    // folders asked for, no thread has started on it yet, the wait was
    // aborted, or it could not be listed here (missing, refused): the caller
    // lists it itself.
    bool Take(const QString& folder, std::vector<FtpEntry>& entries);

private:
    using Listing = std::optional<std::vector<FtpEntry>>;
    void Fetch(const FtpTarget& target, int timeoutMs);

    const QStringList folders_;
    const std::atomic<bool>* abort_;
    std::vector<std::promise<Listing>> promises_;
    std::vector<std::future<Listing>> listings_;
    std::atomic<qsizetype> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};
