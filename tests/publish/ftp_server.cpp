/*
 * Runs a real FTP server process for one test. For pyftpdlib, a Python script prints its port as
 * the first line of its output. For vsftpd, which needs root and a prepared login, a config file
 * is written and the server is polled on a free port until it greets. A nonzero port_ is the only
 * "started" flag: failed starts leave it 0, and Restart clears it before starting again. TLS uses
 * a self-signed certificate made with the openssl command line, and its fingerprint is kept.
 * commands() reads vsftpd's protocol log, and logins() counts "login" lines from the script's
 * output.
 */
#include "ftp_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMultiMap>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// QUORVANE_PYTHON, when set and not empty, chooses the interpreter.
QString python() {
    const QString configured = qEnvironmentVariable("QUORVANE_PYTHON");
    return configured.isEmpty() ? QStringLiteral("/usr/bin/python3") : configured;
}

// Waits up to 30 s. A nonzero exit code gives empty output, which callers such as makeCertificate
// treat as failure.
QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// The login scripts/setup made for the vsftpd tests: user and password, known to root alone.
constexpr const char* kVsftpdLogin = "/var/lib/quorvane-ftp-test/login";
constexpr const char* kVsftpdPamService = "quorvane-ftp-test";

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port of 127.0.0.1 that nobody listens on at the moment.
uint16_t freePort() {
    // Binding to port 0 lets the kernel pick a port, and getsockname reads it back. Closing frees
    // it again, and 0 means none was found.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True once a server on `port` greets with "220".
bool greets(uint16_t port) {
    // MSG_WAITALL waits for exactly three bytes. The fourth zero byte ends the string for the
    // comparison.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    char reply[4] = {};
    const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                          ::recv(fd, reply, 3, MSG_WAITALL) == 3;
    ::close(fd);
    return answered && QByteArray(reply) == "220";
}

// `root` and every process below it.
QList<pid_t> processTree(pid_t root) {
    QMultiMap<pid_t, pid_t> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const pid_t pid = entry.toInt(&isNumber);
        QFile status(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isNumber || !status.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state parent ...": the name may hold spaces and parentheses.
        const QByteArray text = status.readAll();
        // The last ')' ends the name, and skipping ") " starts at the state. So for "12 (a b) S 7
        // ...", fields is "S", "7", and so on, and fields[1] is the parent pid.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) children.insert(fields[1].toInt(), pid);
    }
    QList<pid_t> tree{root};
    // The list grows while it is walked, so children, grandchildren and so on are all appended,
    // breadth first.
    for (qsizetype i = 0; i < tree.size(); ++i) tree += children.values(tree[i]);
    return tree;
}

}  // namespace

TestFtpServer::TestFtpServer() : TestFtpServer(Options()) {}

TestFtpServer::TestFtpServer(Options options) : options_(options) {
    if (options_.kind == Kind::Vsftpd)
        startVsftpd();
    else
        startPyftpdlib();
}

TestFtpServer::~TestFtpServer() { Kill(); }

void TestFtpServer::startPyftpdlib() {
    // The script gets the root folder, user and password, and each option adds a flag.
    QStringList arguments{QStringLiteral(QUORVANE_FTP_SERVER_SCRIPT), root_.path(), kUser, kPassword};
    if (options_.tls) {
        // Returning here leaves port_ at 0, so started() reports the failure.
        if (!makeCertificate()) return;
        arguments << QStringLiteral("--tls") << certificates_.filePath("cert.pem") << certificates_.filePath("key.pem");
    }
    if (!options_.mlsd) arguments << QStringLiteral("--no-mlsd");
    if (options_.dropUploadAfterBytes > 0)
        arguments << QStringLiteral("--drop-upload-after") << QString::number(options_.dropUploadAfterBytes);
    if (options_.reportLogins) arguments << QStringLiteral("--report-logins");
    if (options_.trickleBytesPerSecond > 0)
        arguments << QStringLiteral("--trickle") << QString::number(options_.trickleBytesPerSecond);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(python(), arguments);
    if (!process_.waitForStarted(10000)) return;
    // Waits for a whole line. If none comes within 10 s, readLine gives nothing, which parses to
    // port 0.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    // Later lines stay in the buffer for logins() to read.
    port_ = static_cast<uint16_t>(process_.readLine().trimmed().toUInt());
}

void TestFtpServer::startVsftpd() {
    QFile credentials(QString::fromLatin1(kVsftpdLogin));
    // As root the login must be there (scripts/setup makes it); elsewhere vsftpd cannot run.
    unavailable_ = ::geteuid() != 0;
    if (unavailable_ || !credentials.open(QIODevice::ReadOnly)) {
        failure_ = QStringLiteral("vsftpd needs root and the test login of scripts/setup");
        return;
    }
    // The first line is the login and the second the password. value() gives an empty array when a
    // line is missing.
    const QList<QByteArray> lines = credentials.readAll().split('\n');
    login_ = QString::fromUtf8(lines.value(0));
    password_ = QString::fromUtf8(lines.value(1));
    // The root must belong to the login's user, because vsftpd writes as that user. The "empty"
    // folder serves as secure_chroot_dir.
    const passwd* user = ::getpwnam(lines.value(0).constData());
    if (!user || ::chown(QFile::encodeName(root_.path()).constData(), user->pw_uid, user->pw_gid) != 0 ||
        !makeCertificate() || !QDir(certificates_.path()).mkdir(QStringLiteral("empty"))) {
        failure_ = QStringLiteral("the vsftpd test login or its folders could not be set up");
        return;
    }
    launchVsftpd();
}

void TestFtpServer::launchVsftpd() {
    // The port is free when chosen and taken a moment later: another test may come between.
    for (int attempt = 0; attempt < 5 && !started(); ++attempt) {
        const uint16_t port = freePort();
        const QString config = certificates_.filePath(QStringLiteral("vsftpd.conf"));
        if (!writeVsftpdConfig(config, port)) return;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/sbin/vsftpd"), {config});
        if (!process_.waitForStarted(10000)) break;
        // 200 polls of 25 ms allow about 5 s. The loop ends early if vsftpd exits, for example
        // when its port was taken.
        for (int wait = 0; wait < 200 && process_.state() == QProcess::Running; ++wait) {
            if (greets(port)) {
                port_ = port;
                break;
            }
            ::usleep(25000);
        }
        // A process that never greeted is stopped so that process_ can start again on the next
        // attempt.
        if (!started()) Kill();
    }
    if (!started()) failure_ = QStringLiteral("vsftpd did not start: ") + process_.readAllStandardOutput();
}

bool TestFtpServer::writeVsftpdConfig(const QString& path, uint16_t port) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The same value switches TLS on and forces it for both logins and data.
    const QByteArray tls = options_.tls ? "YES" : "NO";
    // As hosts set it up: users shut in their folder, passive mode, and with
    // TLS, explicit TLS required with Debian's defaults (session reuse on data connections).
    // No namespaces or seccomp filter: the tests may run in a container.
    const QByteArray config =
        "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" + QByteArray::number(port) +
        "\nbackground=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
        "chroot_local_user=YES\nallow_writeable_chroot=YES\nlocal_root=" + QFile::encodeName(root_.path()) +
        "\npam_service_name=" + kVsftpdPamService +
        "\nuserlist_enable=NO\nsecure_chroot_dir=" + QFile::encodeName(certificates_.filePath("empty")) +
        "\npasv_enable=YES\npasv_address=127.0.0.1\nport_enable=YES\nconnect_from_port_20=NO\n"
        "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nmax_clients=0\nmax_per_ip=0\n"
        "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\nvsftpd_log_file=" +
        QFile::encodeName(protocolLog()) + "\n"
        "local_max_rate=" + QByteArray::number(options_.trickleBytesPerSecond) + "\n"
        "ssl_enable=" + tls + "\nallow_anon_ssl=NO\nrequire_ssl_reuse=YES\n"
        "force_local_logins_ssl=" + tls + "\nforce_local_data_ssl=" + tls +
        "\nrsa_cert_file=" + QFile::encodeName(certificates_.filePath("cert.pem")) +
        "\nrsa_private_key_file=" + QFile::encodeName(certificates_.filePath("key.pem")) + "\n";
    // True only when every byte was written and flushed.
    return file.write(config) == config.size() && file.flush();
}

void TestFtpServer::HandOver() const {
    // Only vsftpd works as another user. lchown changes links themselves, not their targets.
    if (options_.kind != Kind::Vsftpd) return;
    const passwd* user = ::getpwnam(login_.toUtf8().constData());
    if (!user) return;
    QDirIterator items(root_.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (items.hasNext())
        if (::lchown(QFile::encodeName(items.next()).constData(), user->pw_uid, user->pw_gid) != 0)
            qWarning("cannot hand over %s", qPrintable(items.filePath()));
}

bool TestFtpServer::Restart() {
    Kill();
    // Cleared first, because launchVsftpd's loop runs only while started() is false, and Kill
    // leaves port_ as it was.
    port_ = 0;
    if (options_.kind == Kind::Vsftpd)
        launchVsftpd();
    else
        startPyftpdlib();
    return started();
}

void TestFtpServer::Kill() {
    // Kill does not reset port_, so started() stays true until Restart.
    if (process_.state() == QProcess::NotRunning) return;
    // vsftpd runs each session in processes of its own, which outlive the listener.
    if (options_.kind == Kind::Vsftpd)
        for (const pid_t pid : processTree(static_cast<pid_t>(process_.processId()))) ::kill(pid, SIGKILL);
    process_.kill();
    process_.waitForFinished(10000);
}

QString TestFtpServer::protocolLog() const { return certificates_.filePath(QStringLiteral("protocol.log")); }

QStringList TestFtpServer::commands() const {
    QFile log(protocolLog());
    QStringList names;
    if (!log.open(QIODevice::ReadOnly)) return names;
    // ... FTP command: Client "127.0.0.1", "MDTM /page.html"
    static const QRegularExpression command(QStringLiteral("FTP command: Client \"[^\"]*\", \"([A-Za-z]+)"));
    while (!log.atEnd())
        if (const QRegularExpressionMatch match = command.match(QString::fromUtf8(log.readLine())); match.hasMatch())
            names << match.captured(1).toUpper();
    return names;
}

int TestFtpServer::logins() {
    // A zero timeout takes in output already waiting without blocking. Lines read here are
    // consumed, so the count accumulates in logins_.
    process_.waitForReadyRead(0);
    while (process_.canReadLine())
        if (process_.readLine().trimmed() == "login") ++logins_;
    return logins_;
}

bool TestFtpServer::makeCertificate() {
    const QString cert = certificates_.filePath("cert.pem");
    const QString key = certificates_.filePath("key.pem");
    run(QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    const QByteArray line = run(QStringLiteral("openssl"), {"x509", "-noout", "-fingerprint", "-sha256", "-in", cert});
    // Keeps what follows the '=' of openssl's fingerprint line. Empty output gives an empty
    // fingerprint, and so false.
    fingerprint_ = QString::fromLatin1(line.mid(line.indexOf('=') + 1).trimmed());
    return !fingerprint_.isEmpty();
}
