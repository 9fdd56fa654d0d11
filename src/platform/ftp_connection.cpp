#include "platform/ftp_connection.h"

#include <QIODevice>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrl>
#include <utility>

#include "platform/curl_library.h"
#include "platform/internet_session.h"

namespace {

constexpr qsizetype kChunkSize = 4096;
// Stops a request that cannot be made again (its source cannot be rewound).
const std::atomic<bool> kCancelled{true};
// A listing larger than this is not a folder we should walk.
constexpr qsizetype kListingLimit = 64 * 1024 * 1024;

bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

QString fingerprintOf(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || !Curl().x509_digest(certificate, Curl().evp_sha256(), digest, &length)) return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex(':').toUpper());
}

}  // namespace

struct FtpConnection::Transfer {
    explicit Transfer(FtpConnection& connection) : owner(connection) {}

    FtpConnection& owner;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray body;
    QIODevice* source = nullptr;
    QIODevice* sink = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(qint64)> progress;
    qint64 bytesMoved = 0;  // received or sent by the request so far
    QString seenFingerprint;
    QDateTime seenExpires;
    // The command whose reply the request keeps in `reply` ("MDTM "), and
    // whether that command has gone out and its reply is still to come.
    QByteArray asked;
    bool replyDue = false;
    QByteArray reply;

    // The request's own cancel flag, or the connection's.
    bool cancelled() const { return (cancel && cancel->load()) || owner.aborted(); }
};

namespace {

using Transfer = FtpConnection::Transfer;

int tlsTrustIndex() {
    static const int index =
        Curl().get_ex_new_index(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

QDateTime expiryOf(X509* certificate) {
    tm time{};
    if (!certificate || !Curl().asn1_time_to_tm(Curl().x509_get0_not_after(certificate), &time)) return {};
    return QDateTime(QDate(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday),
                     QTime(time.tm_hour, time.tm_min, time.tm_sec), Qt::UTC);
}

// Verifies the server's chain and name as usual, remembers the leaf's
// fingerprint and expiry for the question and the refusal message, and
// accepts a leaf the user trusted for this server by that fingerprint.
int verifyPeer(int preverified, X509_STORE_CTX* store) {
    const CurlLibrary& curl = Curl();
    auto* ssl = static_cast<SSL*>(curl.store_ctx_get_ex_data(store, curl.ssl_store_ctx_index()));
    auto* transfer =
        ssl ? static_cast<Transfer*>(curl.ssl_ctx_get_ex_data(curl.ssl_get_ssl_ctx(ssl), tlsTrustIndex()))
            : nullptr;
    if (!transfer) return preverified;
    X509* leaf = curl.store_ctx_get0_cert(store);
    transfer->seenFingerprint = fingerprintOf(leaf);
    transfer->seenExpires = expiryOf(leaf);
    if (preverified) return 1;
    if (!transfer->owner.trusts(transfer->seenFingerprint)) return 0;
    curl.store_ctx_set_error(store, X509_V_OK);
    return 1;
}

// The server's name is checked with its chain, so that a certificate the user
// trusted passes whatever names it carries, and any other must match the name.
CURLcode installVerification(CURL*, void* context, void* data) {
    auto* sslContext = static_cast<SSL_CTX*>(context);
    const QByteArray server = static_cast<Transfer*>(data)->owner.target().server.toUtf8();
    X509_VERIFY_PARAM* parameters = Curl().ssl_ctx_get0_param(sslContext);
    if (Curl().verify_param_set1_ip_asc(parameters, server.constData()) != 1 &&
        Curl().verify_param_set1_host(parameters, server.constData(), 0) != 1)
        return CURLE_SSL_CERTPROBLEM;
    Curl().ssl_ctx_set_ex_data(sslContext, tlsTrustIndex(), data);
    Curl().ssl_ctx_set_verify(sslContext, SSL_VERIFY_PEER, verifyPeer);
    return CURLE_OK;
}

size_t receiveData(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->sink) {
        if (transfer->sink->write(data, static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) return 0;
        transfer->bytesMoved += static_cast<qint64>(bytes);
        if (transfer->progress) transfer->progress(transfer->bytesMoved);
        return bytes;
    }
    if (transfer->body.size() + static_cast<qsizetype>(bytes) > kListingLimit) return 0;
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

size_t sendData(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->cancelled()) return CURL_READFUNC_ABORT;
    const qint64 wanted = std::min<qint64>(kChunkSize, static_cast<qint64>(size * count));
    const qint64 read = transfer->source->read(buffer, wanted);
    if (read < 0) return CURL_READFUNC_ABORT;
    transfer->bytesMoved += read;
    if (transfer->progress) transfer->progress(transfer->bytesMoved);
    return static_cast<size_t>(read);
}

int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled() ? 1 : 0;
}

int resolverStarting(void*, void*, void* user) {
    static_cast<Transfer*>(user)->owner.reportStatus(InternetStatus::ResolvingName);
    return 0;
}

// The library's trace becomes status notifications and the last response
// line. Outgoing commands are never kept: one of them carries the password.
int trace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    FtpConnection& owner = transfer->owner;
    const QByteArray text(data, static_cast<qsizetype>(size));
    switch (type) {
        case CURLINFO_TEXT:
            if (text.startsWith("  Trying ") || text.startsWith("Trying ")) {
                owner.reportStatus(InternetStatus::NameResolved);
                owner.reportStatus(InternetStatus::ConnectingToServer);
            } else if (text.startsWith("Connected to ")) {
                owner.reportStatus(InternetStatus::ConnectedToServer);
            } else if (text.startsWith("Closing connection")) {
                owner.reportStatus(InternetStatus::ClosingConnection);
                owner.reportStatus(InternetStatus::ConnectionClosed);
            }
            break;
        case CURLINFO_HEADER_OUT:
            if (!transfer->asked.isEmpty() && text.startsWith(transfer->asked)) transfer->replyDue = true;
            owner.reportStatus(InternetStatus::SendingRequest);
            owner.reportStatus(InternetStatus::RequestSent);
            break;
        case CURLINFO_HEADER_IN:
            owner.reportStatus(InternetStatus::ReceivingResponse);
            owner.noteResponse(text);
            // The final line of a reply: three digits and a space.
            if (transfer->replyDue && text.size() > 3 && text[3] == ' ') {
                transfer->reply = text.trimmed();
                transfer->replyDue = false;
            }
            owner.reportStatus(InternetStatus::ResponseReceived);
            break;
        default:
            break;
    }
    return 0;
}

bool refusedByServer(CURLcode code) {
    switch (code) {
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_QUOTE_ERROR:
        case CURLE_UPLOAD_FAILED:
        case CURLE_LOGIN_DENIED:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_USE_SSL_FAILED:
            return true;
        default:
            return false;
    }
}

FtpFailure failureOf(CURLcode code) {
    switch (code) {
        case CURLE_REMOTE_ACCESS_DENIED: return FtpFailure::FolderRefused;
        case CURLE_UPLOAD_FAILED:
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_FTP_COULDNT_RETR_FILE: return FtpFailure::FileRefused;
        case CURLE_QUOTE_ERROR: return FtpFailure::CommandRefused;
        case CURLE_ABORTED_BY_CALLBACK: return FtpFailure::Cancelled;
        case CURLE_PEER_FAILED_VERIFICATION: return FtpFailure::Certificate;
        default: return FtpFailure::Other;
    }
}

}  // namespace

FtpConnection::FtpConnection(InternetSession session, FtpTarget target)
    : session_(std::move(session)), target_(std::move(target)),
      handle_(LoadCurlLibrary() ? Curl().easy_init() : nullptr),
      requests_(handle_ ? Curl().multi_init() : nullptr),
      transfer_(std::make_unique<Transfer>(*this)) {
    reportStatus(InternetStatus::HandleCreated);
}

FtpConnection::~FtpConnection() {
    reportStatus(InternetStatus::HandleClosing);
    auto* requests = static_cast<CURLM*>(requests_);
    if (handle_ && requests) {
        // The goodbye is sent when the connection cache closes, with the time-outs of
        // the handle added last: a server busy with a transfer we cut off may never answer.
        Curl().easy_reset(handle_);
        Curl().easy_setopt(handle_, CURLOPT_SERVER_RESPONSE_TIMEOUT, 1L);
        Curl().easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        Curl().multi_add_handle(requests, handle_);
        Curl().multi_remove_handle(requests, handle_);
    }
    if (handle_) Curl().easy_cleanup(handle_);
    if (requests) Curl().multi_cleanup(requests);
}

void FtpConnection::reportStatus(InternetStatus status) const {
    const bool aboutName = status == InternetStatus::ResolvingName || status == InternetStatus::NameResolved;
    session_.ReportStatus(status, aboutName ? target_.server : QString());
}

void FtpConnection::noteResponse(const QByteArray& text) {
    const QList<QByteArray> lines = text.trimmed().split('\n');
    lastResponse_ = QString::fromUtf8(lines.last()).remove(QLatin1Char('\r')).left(1024);
}

QString FtpConnection::AbsolutePath(const QString& path) const {
    QStringList parts;
    const QString full = path.startsWith(u'/') ? path : current_ + u'/' + path;
    for (const QString& part : full.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << part;
    }
    return u'/' + parts.join(u'/');
}

QByteArray FtpConnection::address(const QString& absolutePath, bool folder) const {
    const QString host = target_.server.contains(u':') ? u'[' + target_.server + u']' : target_.server;
    QByteArray url = "ftp://" + QUrl::toPercentEncoding(host, "[]:") + ':' +
                     QByteArray::number(target_.port) + '/';
    if (absolutePath.isEmpty()) return url;
    url += "%2F";
    QList<QByteArray> segments;
    for (const QString& part : absolutePath.split(u'/', Qt::SkipEmptyParts))
        segments << QUrl::toPercentEncoding(part);
    url += segments.join('/');
    if (folder && !segments.isEmpty()) url += '/';
    return url;
}

bool FtpConnection::refuseControlCharacter() {
    error_ = FtpError();
    error_.failure = FtpFailure::Other;
    error_.code = CURLE_URL_MALFORMAT;
    error_.message = QStringLiteral("A name holds a control character");
    return false;
}

// vsftpd requires each data connection to resume the control connection's
// TLS session ("522 SSL connection failed: session reuse required"), which
// fails under TLS 1.3: the request is made again on a TLS 1.2 connection, and
// where the server still refuses, on a fresh TLS 1.2 connection, never on a
// plain one. The server hangs up the data connection as it refuses it: an
// upload under way may fail to send before that reply is read.
bool FtpConnection::perform(const QString& absolutePath, bool folder,
                            const std::function<void(void*)>& configure) {
    if (performOnce(absolutePath, folder, configure)) return true;
    for (int retry = 0; retry < 2 && target_.requireTls && mayBeReuseRefusal() && !aborted(); ++retry) {
        const bool fresh = tlsCapped_;
        tlsCapped_ = true;
        const bool done = performOnce(absolutePath, folder, [&](void* handle) {
            configure(handle);
            if (fresh) Curl().easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
            if (transfer_->source && !transfer_->source->seek(0)) transfer_->cancel = &kCancelled;
        });
        if (done) return true;
    }
    return false;
}

bool FtpConnection::mayBeReuseRefusal() const {
    return lastResponse_.startsWith(QLatin1String("522")) || error_.code == CURLE_SEND_ERROR ||
           error_.code == CURLE_RECV_ERROR;
}

bool FtpConnection::performOnce(const QString& absolutePath, bool folder,
                                const std::function<void(void*)>& configure) {
    error_ = FtpError();
    if (!handle_) {
        QString why;
        LoadCurlLibrary(&why);
        error_.failure = FtpFailure::Other;
        error_.message = QStringLiteral("The internet library could not be started");
        if (!why.isEmpty()) error_.message += QStringLiteral(" (%1)").arg(why);
        return false;
    }
    if (hasControlCharacter(absolutePath)) return refuseControlCharacter();
    Transfer& transfer = *transfer_;
    transfer.body.clear();
    transfer.source = nullptr;
    transfer.sink = nullptr;
    transfer.cancel = nullptr;
    transfer.progress = nullptr;
    transfer.bytesMoved = 0;
    transfer.asked.clear();
    transfer.replyDue = false;
    transfer.reply.clear();
    transfer.errorBuffer[0] = '\0';
    transfer.seenFingerprint.clear();
    transfer.seenExpires = QDateTime();

    // Reset keeps the live connection, so the next operation reuses its login.
    Curl().easy_reset(handle_);
    const QByteArray url = address(absolutePath, folder);
    const QByteArray user = target_.login.toUtf8();
    const QByteArray password = target_.password.toUtf8();
    Curl().easy_setopt(handle_, CURLOPT_URL, url.constData());
    Curl().easy_setopt(handle_, CURLOPT_USERNAME, user.constData());
    Curl().easy_setopt(handle_, CURLOPT_PASSWORD, password.constData());
    Curl().easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(handle_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    if (!target_.passive) Curl().easy_setopt(handle_, CURLOPT_FTPPORT, "-");
    if (const int timeout = session_.timeoutMs(); timeout > 0) {
        const long seconds = std::max(1L, static_cast<long>((timeout + 999) / 1000));
        Curl().easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout));
        Curl().easy_setopt(handle_, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
        // A data connection that goes quiet for as long is as dead as a silent server.
        Curl().easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl().easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, seconds);
    }
    if (target_.requireTls) {
        Curl().easy_setopt(handle_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        Curl().easy_setopt(handle_, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        Curl().easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
        // installVerification checks the name instead, with the chain.
        Curl().easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 0L);
        // A connection of another TLS version is a new one: the library reuses none of the other kind.
        if (tlsCapped_)
            Curl().easy_setopt(handle_, CURLOPT_SSLVERSION,
                               static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
        Curl().easy_setopt(handle_, CURLOPT_SSL_CTX_FUNCTION, installVerification);
        Curl().easy_setopt(handle_, CURLOPT_SSL_CTX_DATA, &transfer);
    }
    Curl().easy_setopt(handle_, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    Curl().easy_setopt(handle_, CURLOPT_VERBOSE, 1L);
    Curl().easy_setopt(handle_, CURLOPT_DEBUGFUNCTION, trace);
    Curl().easy_setopt(handle_, CURLOPT_DEBUGDATA, &transfer);
    Curl().easy_setopt(handle_, CURLOPT_RESOLVER_START_FUNCTION, resolverStarting);
    Curl().easy_setopt(handle_, CURLOPT_RESOLVER_START_DATA, &transfer);
    Curl().easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, checkCancel);
    Curl().easy_setopt(handle_, CURLOPT_XFERINFODATA, &transfer);
    Curl().easy_setopt(handle_, CURLOPT_WRITEFUNCTION, receiveData);
    Curl().easy_setopt(handle_, CURLOPT_WRITEDATA, &transfer);
    configure(handle_);

    const auto code = static_cast<CURLcode>(run());
    if (code == CURLE_OK) {
        reportStatus(InternetStatus::RequestComplete);
        return true;
    }
    error_.code = code;
    error_.message = transfer.errorBuffer[0] ? QString::fromUtf8(transfer.errorBuffer)
                                             : QString::fromUtf8(Curl().easy_strerror(code));
    error_.serverRefused = refusedByServer(code);
    error_.failure = failureOf(code);
    error_.peerFingerprint = transfer.seenFingerprint;
    error_.peerExpires = transfer.seenExpires;
    return false;
}

namespace {

// How long to wait for the sockets of a request after `quietRounds` waits in
// which none of them stirred. libcurl 7.88 does not always tell what it waits
// for: after a quick EPSV answer it has the data address but opens the data
// connection only when it is called again, while its socket set holds the
// control connection alone, or nothing, and its time-out says a second. So a
// request is driven again at once after any stir, and the wait doubles from
// 1 ms while nothing stirs, up to a tenth of a second, so that an abort is
// seen within one.
int pollMilliseconds(CURLM* requests, int quietRounds) {
    long timeout = -1;
    Curl().multi_timeout(requests, &timeout);
    long wait = quietRounds == 0 ? 0 : std::min(1L << std::min(quietRounds - 1, 7), 100L);
    if (timeout >= 0) wait = std::min(wait, timeout);
    return static_cast<int>(wait);
}

}  // namespace

// Runs the prepared request on this connection's own request stack, so the
// connection stays cached there for the next request.
int FtpConnection::run() {
    auto* requests = static_cast<CURLM*>(requests_);
    if (!requests || Curl().multi_add_handle(requests, handle_) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (int running = 1, quietRounds = 0;;) {
        if (Curl().multi_perform(requests, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) break;
        // Between the library's own progress calls too (it makes none while it
        // waits for a reply): a request taken off unfinished closes its connection.
        if (transfer_->cancelled()) {
            Curl().multi_remove_handle(requests, handle_);
            return CURLE_ABORTED_BY_CALLBACK;
        }
        int stirred = 0;
        if (const int wait = pollMilliseconds(requests, quietRounds); wait > 0)
            Curl().multi_poll(requests, nullptr, 0, wait, &stirred);
        quietRounds = stirred > 0 ? 0 : quietRounds + 1;
    }
    int left = 0;
    while (CURLMsg* message = Curl().multi_info_read(requests, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle_) result = message->data.result;
    Curl().multi_remove_handle(requests, handle_);
    return result;
}

bool FtpConnection::Open() {
    open_ = perform({}, true, [](void* handle) { Curl().easy_setopt(handle, CURLOPT_NOBODY, 1L); });
    if (!open_) return false;
    const char* entryPath = nullptr;
    Curl().easy_getinfo(handle_, CURLINFO_FTP_ENTRY_PATH, &entryPath);
    current_ = entryPath && *entryPath == '/' ? QString::fromUtf8(entryPath) : QStringLiteral("/");
    return true;
}

bool FtpConnection::SetCurrentDirectory(const QString& path) {
    const QString folder = AbsolutePath(path);
    if (!perform(folder, true, [](void* handle) { Curl().easy_setopt(handle, CURLOPT_NOBODY, 1L); }))
        return false;
    current_ = folder;
    return true;
}

namespace {

// Runs plain commands after the login; they are sent before any change of folder.
struct CommandList {
    explicit CommandList(const QList<QByteArray>& commands) {
        for (const QByteArray& command : commands) list = Curl().slist_append(list, command.constData());
    }
    ~CommandList() { Curl().slist_free_all(list); }
    curl_slist* list = nullptr;
};

}  // namespace

bool FtpConnection::sendCommands(const QList<QByteArray>& commands, const QByteArray& replyOf) {
    const CommandList list(commands);
    return perform({}, true, [&](void* handle) {
        transfer_->asked = replyOf;
        Curl().easy_setopt(handle, CURLOPT_NOBODY, 1L);
        Curl().easy_setopt(handle, CURLOPT_QUOTE, list.list);
    });
}

bool FtpConnection::askAboutFile(const char* command, const QString& path, QByteArray& answer) {
    const QString file = AbsolutePath(path);
    if (hasControlCharacter(file)) return refuseControlCharacter();
    const QByteArray asked = command + (' ' + file.toUtf8());
    // Servers give sizes in binary mode only (pyftpdlib refuses SIZE in ASCII mode).
    if (!sendCommands({"TYPE I", asked}, asked)) return false;
    const QByteArray& reply = transfer_->reply;
    if (!reply.startsWith("213 ")) return false;
    answer = reply.mid(4).trimmed();
    return true;
}

bool FtpConnection::Ping() { return sendCommands({"NOOP"}); }

bool FtpConnection::CreateDirectory(const QString& path) {
    const QString folder = AbsolutePath(path);
    if (hasControlCharacter(folder)) return refuseControlCharacter();
    return sendCommands({"MKD " + folder.toUtf8()});
}

bool FtpConnection::listWith(const char* command, const QString& folder, QByteArray& data) {
    const bool listed = perform(folder, true, [command](void* handle) {
        Curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, command);
    });
    data = listed ? std::exchange(transfer_->body, QByteArray()) : QByteArray();
    return listed;
}

namespace {

// A command the server does not know, or an argument it does not take.
bool unknownCommand(const QString& response) {
    return response.startsWith(QLatin1String("500")) || response.startsWith(QLatin1String("501")) ||
           response.startsWith(QLatin1String("502"));
}

}  // namespace

bool FtpConnection::List(const QString& path, std::vector<FtpEntry>& entries) {
    const QString folder = AbsolutePath(path);
    QByteArray data;
    if (!mlsdRefused_) {
        if (listWith("MLSD", folder, data)) {
            entries = ParseMlsdListing(data);
            return true;
        }
        // A folder that is missing is missing whichever command lists it.
        if (error_.failure == FtpFailure::FolderRefused || !unknownCommand(lastResponse_)) return false;
        mlsdRefused_ = true;
    }
    // Servers hide names that begin with a dot from a plain LIST (vsftpd among them).
    bool listed = !listOptionRefused_ && listWith("LIST -a", folder, data);
    if (!listed && !listOptionRefused_) {
        if (error_.failure == FtpFailure::FolderRefused || !unknownCommand(lastResponse_)) return false;
        listOptionRefused_ = true;
    }
    if (!listed && !listWith("LIST", folder, data)) return false;
    entries = ParseUnixListing(data, listUtcOffset_, QDateTime::currentDateTimeUtc());
    return true;
}

bool FtpConnection::EnterAndList(const QString& path, std::vector<FtpEntry>& entries) {
    const QString folder = AbsolutePath(path);
    // The listing request changes into the folder itself, and fails as a change would.
    if (!List(folder, entries)) return false;
    current_ = folder;
    return true;
}

// The question and a TYPE I, where asking through a download request without
// its body would cost four commands (MDTM, TYPE, SIZE, REST) and a change of folder.
bool FtpConnection::ModifiedTime(const QString& path, QDateTime& time) {
    QByteArray answer;
    if (!askAboutFile("MDTM", path, answer)) return false;
    time = ParseMachineTime(answer);
    return time.isValid();
}

bool FtpConnection::FileSize(const QString& path, qint64& size) {
    QByteArray answer;
    bool isNumber = false;
    if (!askAboutFile("SIZE", path, answer)) return false;
    size = answer.toLongLong(&isNumber);
    return isNumber && size >= 0;
}

namespace {

constexpr QLatin1StringView kTemporaryPrefix(".quorvane-");
constexpr QLatin1StringView kTemporarySuffix(".part");

// A name of its own in the target's folder, short whatever the target's length.
QString temporaryUploadName() {
    return kTemporaryPrefix + QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')) +
           kTemporarySuffix;
}

}  // namespace

bool FtpConnection::IsTemporaryUploadName(const QString& name) {
    const qsizetype digits = name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size();
    if (digits != 16 || !name.startsWith(kTemporaryPrefix) || !name.endsWith(kTemporarySuffix)) return false;
    const QStringView hex = QStringView(name).mid(kTemporaryPrefix.size(), digits);
    return std::all_of(hex.begin(), hex.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
}

bool FtpConnection::Upload(QIODevice& source, const QString& path, const std::atomic<bool>* cancel,
                           const std::function<void(qint64)>& progress) {
    const QString target = AbsolutePath(path);
    const QString folder = target.left(target.lastIndexOf(u'/') + 1);
    const QString name = target.mid(folder.size());
    if (hasControlCharacter(name)) return refuseControlCharacter();
    // The file takes its own name only when complete: a copy cut short would
    // otherwise carry a later time than the local file, and a later
    // synchronisation that trusted times alone would take it as current.
    const QString sentAs = folder + temporaryUploadName();
    const CommandList rename({"RNFR " + sentAs.toUtf8(), "RNTO " + target.toUtf8()});
    Transfer& transfer = *transfer_;
    const bool sent = perform(sentAs, false, [&](void* handle) {
        transfer.source = &source;
        transfer.cancel = cancel;
        transfer.progress = progress;
        // Full paths: no change of folder per file.
        Curl().easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        Curl().easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        Curl().easy_setopt(handle, CURLOPT_READFUNCTION, sendData);
        Curl().easy_setopt(handle, CURLOPT_READDATA, &transfer);
        Curl().easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.size()));
        Curl().easy_setopt(handle, CURLOPT_POSTQUOTE, rename.list);
    });
    if (sent) return true;
    // A refused file may be a missing folder: then the server's words about the folder are the failure.
    if (error_.failure == FtpFailure::FileRefused && !FolderExists(folder)) return false;
    RemoveLeftover(sentAs);
    return false;
}

bool FtpConnection::FolderExists(const QString& absolutePath) {
    const Failure saved = failure();
    const bool entered =
        perform(absolutePath, true, [](void* handle) { Curl().easy_setopt(handle, CURLOPT_NOBODY, 1L); });
    if (!entered && error_.failure == FtpFailure::FolderRefused) return false;
    restore(saved);
    return true;
}

void FtpConnection::RemoveLeftover(const QString& absolutePath) {
    // The failure that left it is what the caller reports, not this clean-up.
    const Failure saved = failure();
    DeleteFile(absolutePath);
    restore(saved);
}

bool FtpConnection::DeleteFile(const QString& path) {
    const QString file = AbsolutePath(path);
    if (hasControlCharacter(file)) return refuseControlCharacter();
    return sendCommands({"DELE " + file.toUtf8()});
}

bool FtpConnection::Download(const QString& path, QIODevice& sink, const std::atomic<bool>* cancel,
                             const std::function<void(qint64)>& progress) {
    Transfer& transfer = *transfer_;
    return perform(AbsolutePath(path), false, [&](void*) {
        transfer.sink = &sink;
        transfer.cancel = cancel;
        transfer.progress = progress;
    });
}
