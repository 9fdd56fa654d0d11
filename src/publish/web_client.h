#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ftp_connection.h"

class CTransferManager;
class ListingPrefetch;
class PublishUi;
class SyncProgress;
class QFileInfo;

// The FTP side of one synchronisation: the control connection that looks at
// the server's folders, the transfer manager whose workers send the files,
// and the cancel flag the progress window sets. Lives on the user-interface
// thread for one synchronisation and is not reused after Disconnect.
class WebClient {
public:
    // Stores a certificate fingerprint the user chose to trust.
    using TrustStore = std::function<void(const QString& fingerprint)>;

    explicit WebClient(PublishUi& ui);
    ~WebClient();

    // Requires explicit TLS for every connection; `trusted` is a fingerprint
    // the user trusted before, `store` keeps one the user trusts now.
    void RequireTls(const QString& trusted, TrustStore store);

    // False only when no session can be opened or the host is no address;
    // otherwise true, also when no connection was made (the user was told).
    bool Connect(const QString& hostText, uint16_t port, const QString& login, const QString& password);
    bool IsConnected();
    // Makes sure every folder of a '/'-separated server path exists.
    bool CreateRemotePath(const QString& path);
    // Returns when no transfer runs; the event loop keeps running meanwhile,
    // and a cancel request reaches the transfers.
    void WaitForTransfers();
    void Disconnect();

    bool SyncFolder(const QString& localFolder, const QString& remoteFolder, bool showProgress);
    bool UploadTree(const QString& localFolder, const QString& remoteFolder, SyncProgress* window);

    std::atomic<bool>& cancelEvent() { return cancelEvent_; }
    CTransferManager* transferManager() const { return transferManager_.get(); }
    const QString& serverName() const { return serverName_; }

    int attempts = 5;
    int timeoutSeconds = 5;
    int retryDelaySeconds = 10;
    int transferType = 2;

private:
    bool ParseHost(const QString& hostText, QString& scheme);
    void TryToConnect();
    // True when the attempts are to go on at once with the certificate trusted.
    bool OfferTrust(const FtpError& error);
    // UploadTree for a server folder that the walk has just made (`justCreated`) or found.
    bool WalkFolder(const QString& localFolder, const QString& remoteFolder, SyncProgress* window, bool justCreated);
    // Makes `remote` current and lists it (nothing to list when `justCreated`).
    bool EnterFolder(const QString& remote, bool justCreated, std::vector<FtpEntry>& listing);
    bool UploadFile(const QString& localItem, const QString& name, const QString& remote,
                    const FtpEntry* serverEntry);
    bool ServerCopyIsCurrent(qint64 localModifiedMs, const QString& remoteItem, const FtpEntry& serverEntry);

    // Reports what became of the uploads: a failed one fails the synchronisation.
    bool ReportFailedUploads() const;

    PublishUi& ui_;
    int failedUploads_ = 0;
    // Why the server ended the last walk, when it did.
    FtpError walkError_;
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
