#include "ftp_server.h"

#include <QFile>

namespace {

QString python() {
    const QString configured = qEnvironmentVariable("QUORVANE_PYTHON");
    return configured.isEmpty() ? QStringLiteral("/usr/bin/python3") : configured;
}

QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

}  // namespace

TestFtpServer::TestFtpServer() : TestFtpServer(Options()) {}

TestFtpServer::TestFtpServer(Options options) : options_(options) {
    QStringList arguments{QStringLiteral(QUORVANE_FTP_SERVER_SCRIPT), root_.path(), kUser, kPassword};
    if (options_.tls) {
        if (!makeCertificate()) return;
        arguments << QStringLiteral("--tls") << certificates_.filePath("cert.pem") << certificates_.filePath("key.pem");
    }
    if (!options_.mlsd) arguments << QStringLiteral("--no-mlsd");
    if (options_.dropUploadAfterBytes > 0)
        arguments << QStringLiteral("--drop-upload-after") << QString::number(options_.dropUploadAfterBytes);
    if (options_.reportLogins) arguments << QStringLiteral("--report-logins");
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(python(), arguments);
    if (!process_.waitForStarted(10000)) return;
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    port_ = static_cast<uint16_t>(process_.readLine().trimmed().toUInt());
}

TestFtpServer::~TestFtpServer() { Kill(); }

void TestFtpServer::Kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
}

int TestFtpServer::logins() {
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
    fingerprint_ = QString::fromLatin1(line.mid(line.indexOf('=') + 1).trimmed());
    return !fingerprint_.isEmpty();
}
