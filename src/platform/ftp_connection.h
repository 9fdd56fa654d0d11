#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ftp_listing.h"
#include "platform/internet_session.h"
#include "platform/trusted_certificate.h"

class QIODevice;

// Where and how to log in. Credentials travel to the library as its user name
// and password options only, never inside an address.
struct FtpTarget {
    QString server;
    uint16_t port = 21;
    QString login;
    QString password;
    bool passive = false;
    // Explicit TLS ("AUTH TLS") for the control and data connections, with no
    // fallback to plain FTP.
    bool requireTls = false;
    // A certificate the user trusted although no authority vouches for it.
    TrustedCertificate trusted;

    bool operator==(const FtpTarget&) const = default;
};

// What went wrong, as far as callers decide on it.
enum class FtpFailure {
    None,
    FolderRefused,    // the server would not change into the folder
    FileRefused,      // the server would not open the file
    CommandRefused,   // the server refused a command (e.g. creating an existing folder)
    Cancelled,
    Certificate,      // the server's certificate is not trusted
    Other,
};

// Why the last operation failed.
struct FtpError {
    FtpFailure failure = FtpFailure::None;
    int code = 0;                 // the library's error number, 0 when none
    QString message;              // the error's own text
    bool serverRefused = false;   // the server answered with a refusal text
    QString peerFingerprint;      // SHA-256 of the server's certificate, when seen
    QDateTime peerExpires;        // when that certificate expires (UTC)
};

// One FTP control connection (a libcurl handle that keeps its connection
// between operations). Used by one thread at a time. Paths are server paths
// with '/'; relative ones are taken from the current folder.
class FtpConnection {
public:
    FtpConnection(InternetSession session, FtpTarget target);
    ~FtpConnection();
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // Logs in and learns the login folder.
    bool Open();
    bool isOpen() const { return open_; }
    const FtpTarget& target() const { return target_; }
    InternetSession& session() { return session_; }

    QString GetCurrentDirectory() const { return current_; }
    // Changes into `path` when the server lets us.
    bool SetCurrentDirectory(const QString& path);
    // Takes `path` as the current folder without asking the server: for a folder
    // just made or just left. Requests name their folders in full, so nothing on
    // the server depends on it.
    void AssumeCurrentDirectory(const QString& path) { current_ = AbsolutePath(path); }
    // Asks the server where we are; false when the connection is gone.
    bool Ping();
    bool CreateDirectory(const QString& path);
    // The entries of `folder` (MLSD, or "LIST -a" where the server lacks it, so
    // that names beginning with a dot are listed too). Names that are not plain
    // names are left out.
    bool List(const QString& folder, std::vector<FtpEntry>& entries);
    // Changes into `folder` and lists it, in one request.
    bool EnterAndList(const QString& folder, std::vector<FtpEntry>& entries);
    // The last-write time of one server file (MDTM), UTC.
    bool ModifiedTime(const QString& path, QDateTime& time);
    // The size of one server file in bytes (SIZE).
    bool FileSize(const QString& path, qint64& size);
    bool DeleteFile(const QString& path);

    // Sends `source` to `path` in chunks of 4096 bytes; stops when `cancel` is set.
    // The file travels under a temporary name (see IsTemporaryUploadName) and
    // takes its own only when complete, so that a copy cut short by a crash is
    // never taken for the file; a failed upload removes its temporary copy while
    // the server still answers, and the next synchronisation removes what a
    // crash left.
    // `progress` hears the bytes sent so far after each chunk.
    bool Upload(QIODevice& source, const QString& path, const std::atomic<bool>* cancel,
                const std::function<void(qint64)>& progress = {});
    // True for the names Upload sends files under before they are complete.
    static bool IsTemporaryUploadName(const QString& name);
    // Receives `path` into `sink`; `progress` hears the byte count after each chunk.
    bool Download(const QString& path, QIODevice& sink, const std::atomic<bool>* cancel,
                  const std::function<void(qint64)>& progress = {});

    // Ends any request under way within a tenth of a second once `abort` is
    // set, and fails every later one (null: none). Another thread sets it.
    void SetAbort(const std::atomic<bool>* abort) { abort_ = abort; }
    bool aborted() const { return abort_ && abort_->load(); }

    // The server's last response line, without line breaks.
    QString LastResponse() const { return lastResponse_; }
    const FtpError& lastError() const { return error_; }

    // LIST times are read in this zone (seconds east of UTC); MLSD times are UTC.
    void SetListTimeZone(int utcOffsetSeconds) { listUtcOffset_ = utcOffsetSeconds; }

    // "/a/b" for `path` taken from the current folder (".." and "." resolved).
    QString AbsolutePath(const QString& path) const;

    // False when the server's listings come from LIST, whose times are not to the second.
    bool listTimesExact() const { return !mlsdRefused_; }

    // For the library's callbacks.
    struct Transfer;
    void reportStatus(InternetStatus status) const;
    void noteResponse(const QByteArray& text);
    // True when the user trusted the certificate `fingerprint` for this server.
    bool trusts(const QString& fingerprint) const { return target_.trusted.covers(target_.server, fingerprint); }

private:
    // Runs one request on `absolutePath` (empty: the login folder, without
    // changing folder); `configure` adds the request's own options.
    bool perform(const QString& absolutePath, bool folder, const std::function<void(void*)>& configure);
    bool performOnce(const QString& absolutePath, bool folder, const std::function<void(void*)>& configure);
    // True when the last request failed as a data connection refused for not
    // resuming the control connection's TLS session fails.
    bool mayBeReuseRefusal() const;
    // Drives the prepared request to its end; the library's result code.
    int run();
    bool refuseControlCharacter();
    // After a refused request: false when `absolutePath` is no folder the server
    // lets us into, with that refusal as the error; else the request's error stays.
    bool FolderExists(const QString& absolutePath);
    // Deletes a server file a failed request left behind, keeping that request's error.
    void RemoveLeftover(const QString& absolutePath);
    // The error and response of a failed request, kept across the requests that follow it.
    struct Failure {
        FtpError error;
        QString response;
    };
    Failure failure() const { return {error_, lastResponse_}; }
    void restore(const Failure& saved) {
        error_ = saved.error;
        lastResponse_ = saved.response;
    }
    bool listWith(const char* command, const QString& folder, QByteArray& data);
    // Sends `commands` after the login, changing no folder, and keeps the
    // reply to the one that begins with `replyOf`.
    bool sendCommands(const QList<QByteArray>& commands, const QByteArray& replyOf = {});
    // Sends `command` with `path` in full and gives the value of its "213" reply.
    bool askAboutFile(const char* command, const QString& path, QByteArray& answer);
    QByteArray address(const QString& absolutePath, bool folder) const;

    InternetSession session_;
    FtpTarget target_;
    void* handle_;
    void* requests_;  // the multi handle that keeps the connection between requests
    bool open_ = false;
    bool mlsdRefused_ = false;
    bool listOptionRefused_ = false;
    // TLS 1.2 at most: the server refused to resume a TLS 1.3 session on a data connection.
    bool tlsCapped_ = false;
    const std::atomic<bool>* abort_ = nullptr;
    int listUtcOffset_ = 0;
    QString current_ = QStringLiteral("/");
    QString lastResponse_;
    FtpError error_;
    std::unique_ptr<Transfer> transfer_;
};
