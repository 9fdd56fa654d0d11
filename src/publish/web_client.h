#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QString>
#include <map>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ftp_connection.h"

class CTransferManager;
class ListingPrefetch;
class PublishUi;
class SyncProgress;
class QFile;
class QFileInfo;

// The FTP side of one synchronisation: the control connection that looks at
// the server's folders, the transfer manager whose workers send the files,
// and the cancel flag the progress window sets. Lives on the user-interface
// thread for one synchronisation and is not reused after Disconnect.
class WebClient {
public:
    // Stores a certificate the user chose to trust, as TrustedCertificate::ToText.
    using TrustStore = std::function<void(const QString& trusted)>;

    explicit WebClient(PublishUi& ui);
    ~WebClient();

    // Requires explicit TLS for every connection; `trusted` is the certificate
    // the user trusted before (TrustedCertificate::ToText), `store` keeps one the user trusts now.
    void RequireTls(const QString& trusted, TrustStore store);

    // False only when no session can be opened or the host is no address;
    // otherwise true, also when no connection was made (the user was told).
    bool Connect(const QString& hostText, uint16_t port, const QString& login, const QString& password);
    // Talks to the server off the user-interface thread, as every call here
    // does, with the event loop turning.
    bool IsConnected();
    // Makes sure every folder of a '/'-separated server path exists.
    bool CreateRemotePath(const QString& path);
    // Returns when no transfer runs; the event loop keeps running meanwhile,
    // and a cancel request reaches the transfers.
    void WaitForTransfers();
    void Disconnect();

    // Stops by itself after a deadline that grows with the folder's entries and bytes.
    bool SyncFolder(const QString& localFolder, const QString& remoteFolder, bool showProgress);
    // Walks the folder on a thread of its own and queues the uploads it needs.
    bool UploadTree(const QString& localFolder, const QString& remoteFolder, SyncProgress* window);

    // Tests shorten the second that deadlines count in.
    static void SetDeadlineSecondLength(int milliseconds);

    // Where the connections' status texts go (called on the threads that talk to the server).
    void SetStatusSink(InternetSession::StatusSink sink) { statusSink_ = std::move(sink); }

    std::atomic<bool>& cancelEvent() { return cancelEvent_; }
    CTransferManager* transferManager() const { return transferManager_.get(); }
    const QString& serverName() const { return serverName_; }

    int attempts = 5;
    int timeoutSeconds = 5;
    int retryDelaySeconds = 10;
    int transferType = 2;

private:
    bool ParseHost(const QString& hostText, QString& scheme);
    bool MakeRemotePath(const QString& path);
    void DropConnection();
    // Queues `call` to the user-interface thread.
    void PostToUi(std::function<void()> call);
    // Keeps the progress window telling which file travels, how much of all
    // there is to send has gone, and about how long the rest will take.
    QMetaObject::Connection WatchUploads(SyncProgress* window);
    struct UploadTally {
        qint64 queued = 0;  // bytes of the files queued so far
        qint64 sent = 0;
        std::map<int, qint64> sentBy;  // by worker
        QElapsedTimer clock;           // since the first bytes went
        QString Describe(const QString& file) const;
    };
    UploadTally uploads_;
    // The failure with the server's own words when it answered.
    QString DescribeError(const FtpError& error) const;
    void TryToConnect();
    // True when the attempts are to go on at once with the certificate trusted.
    bool OfferTrust(const FtpError& error);
    // UploadTree for a server folder that the walk has just made (`justCreated`) or found.
    bool WalkFolder(const QString& localFolder, const QString& remoteFolder, SyncProgress* window, bool justCreated);
    // Makes `remote` current and lists it (nothing to list when `justCreated`).
    bool EnterFolder(const QString& remote, bool justCreated, std::vector<FtpEntry>& listing);
    bool UploadFile(const QFileInfo& localItem, const QString& remote, const FtpEntry* serverEntry);
    bool ServerCopyIsCurrent(const QFile& local, const QString& remoteItem, const FtpEntry& serverEntry);
    // Deletes what uploads cut short by a crash left in the folder just listed.
    void RemoveLeftovers(const QString& remote, const std::vector<FtpEntry>& listing);

    // Reports what became of the uploads: a failed one fails the synchronisation.
    bool ReportFailedUploads() const;

    PublishUi& ui_;
    int failedUploads_ = 0;
    // Why the server ended the last walk, when it did, or what the walk has to tell.
    FtpError walkError_;
    QString walkMessage_;
    bool deadlinePassed_ = false;
    InternetSession::StatusSink statusSink_;
    QString firstFailure_;
    FtpTarget target_;
    QString hostText_;
    QString serverName_;
    TrustStore trustStore_;
    std::unique_ptr<FtpConnection> connection_;
    // Listings fetched ahead of the walk under way, when there is one.
    ListingPrefetch* prefetch_ = nullptr;
    std::unique_ptr<CTransferManager> transferManager_;
    std::atomic<bool> cancelEvent_{false};
};
