/*
 * Helpers shared by the publishing tests. They write and read local files, turn the Qt event loop
 * until a condition holds, and turn a running TestFtpServer into either a bare FTP login or a
 * whole FTP site. Both builders point at loopback with the server's own port, login and password.
 */
#include "publish_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "ftp_server.h"

void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed open or a short write stops the whole run, so no test goes on against a partial
    // fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
    // Flushes before setting the time, so buffered bytes written later do not move the
    // modification time again.
    file.flush();
    if (modified.isValid()) file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing file reads as the text "<missing>", so a failed comparison shows a readable value
    // instead of an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        // A condition that already holds returns true without looking at the deadline; otherwise
        // events are handled for up to 20 ms, then a 2 ms sleep, between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

FtpTarget targetOf(const TestFtpServer& server) {
    FtpTarget target;
    target.server = QStringLiteral("127.0.0.1");
    target.port = server.port();
    target.login = server.login();
    target.password = server.password();
    target.passive = true;
    return target;
}

CZDKSiteItem ftpSiteOf(const TestFtpServer& server, const QString& name, const QString& localRoot,
                       const QString& urlPrefix) {
    CZDKSiteItem site(name, localRoot);
    site.accessKind = SiteAccessFtp;
    site.testServerFolder = localRoot;
    site.ftpHost = QStringLiteral("127.0.0.1");
    site.ftpPort = server.port();
    site.ftpLogin = server.login();
    site.ftpPassword = server.password();
    // Tests read uploads back under the server root's "www/" folder because of this initial path.
    site.ftpInitialPath = QStringLiteral("www");
    site.ftpUrlPrefix = urlPrefix;
    return site;
}
