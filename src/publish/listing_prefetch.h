#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ftp_connection.h"

// Lists server folders ahead of the walk that needs them, several at once, on
// connections of its own: the walk then finds most listings waiting instead
// of asking for each in turn. Lives on the user-interface thread; its threads
// share only the folder counter and the stop flag with it and hand each
// listing over by a queued call.
class ListingPrefetch : public QObject {
    Q_OBJECT
public:
    // Starts listing `folders` (absolute server paths), in their order, on
    // `connections` connections that log in with `target`.
    ListingPrefetch(const FtpTarget& target, int timeoutMs, QStringList folders, int connections);
    // Stops after the listings under way.
    ~ListingPrefetch() override;

    // The listing of `folder`, waiting for it with the event loop running.
    // False when it is none of the folders asked for, no thread has started
    // on it yet, or it could not be listed here (missing, refused, a server
    // without MLSD times): the caller lists it itself.
    bool Take(const QString& folder, std::vector<FtpEntry>& entries);

private:
    void Fetch(const FtpTarget& target, int timeoutMs);
    void Arrived(const QString& folder, std::optional<std::vector<FtpEntry>> entries);

    const QStringList folders_;
    std::atomic<qsizetype> next_{0};
    std::atomic<bool> stop_{false};
    // User-interface thread only.
    std::map<QString, std::optional<std::vector<FtpEntry>>> arrived_;
    std::vector<std::thread> threads_;
};
