/*
 * Lets a later start hand its files to a running studio, and lets the running studio take them.
 * With a session bus, the hand-over is a blocking org.freedesktop.Application call to the
 * registered name, and the listener is an ApplicationAdaptor on the SingleInstance. Without a bus,
 * both sides use a local socket in the settings folder that carries one URI per line. Both
 * listeners feed Receive, which queues each request with its answer callback. Deliver drains the
 * queue only once SetReceiver has given a receiver, and answers each request after the receiver
 * has returned.
 */
#include "app/single_instance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/environment.h"

const QString SingleInstance::kServiceName = QStringLiteral("com.zondrivet.Quorvane");
const QString SingleInstance::kObjectPath = QStringLiteral("/com/zondrivet/Quorvane");

namespace {

const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");
// Studios that keep their settings in different folders are different
// studios: the caller's folder travels in the platform data.
const QString kSettingsKey = QStringLiteral("settings-folder");
// The socket server's only reply; handOverOnSocket accepts exactly these bytes, so any other
// answer counts as failure.
const QByteArray kOpened = QByteArrayLiteral("opened\n");

QString socketPath() { return Environment::settingsFolder() + QStringLiteral("quorvane.socket"); }

QStringList toUris(const QStringList& files) {
    QStringList uris;
    // Paths travel as encoded file URIs, so spaces and non-ASCII characters survive the line-based
    // socket format and the Open call.
    for (const QString& file : files) uris << QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded());
    return uris;
}

QStringList toFiles(const QStringList& uris) {
    QStringList files;
    for (const QString& uri : uris) {
        const QUrl url = QUrl::fromEncoded(uri.toLatin1());
        // URIs that are not local files are dropped, so an Open naming only web addresses delivers
        // an empty list, which just raises the window.
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

QVariantMap platformData() { return {{kSettingsKey, Environment::settingsFolder()}}; }

bool sameSettings(const QVariantMap& data) {
    return data.value(kSettingsKey).toString() == Environment::settingsFolder();
}

// The other end of a local socket must run as this user.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // If the peer's credentials cannot be read, the peer counts as another user and is refused.
    return getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == getuid();
}

bool handOverOnBus(QDBusConnection& bus, const QStringList& files, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(SingleInstance::kServiceName, SingleInstance::kObjectPath,
                                                       kApplicationInterface,
                                                       files.isEmpty() ? QStringLiteral("Activate")
                                                                       : QStringLiteral("Open"));
    // With no files the call is Activate, which takes only the platform data; otherwise it is
    // Open, with the URIs before the platform data.
    if (files.isEmpty())
        call << platformData();
    else
        call << toUris(files) << platformData();
    // An error reply, such as the one from a studio with another settings folder, or a timeout
    // gives false, and main then starts a studio of its own.
    return bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

// One URI a line, an empty line at the end; the studio answers "opened".
bool handOverOnSocket(const QStringList& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // The connect wait is a fixed 1000 ms; timeoutMs bounds only the wait for the answer.
    if (!socket.waitForConnected(1000) || !peerIsThisUser(socket)) return false;
    QByteArray request;
    for (const QString& uri : toUris(files)) request += uri.toLatin1() + '\n';
    // The extra newline ends the request; with no files the request is that single newline, which
    // the server reads as an empty list.
    socket.write(request + '\n');
    QByteArray answer;
    for (QDeadlineTimer deadline(timeoutMs); !answer.contains('\n') && !deadline.hasExpired();) {
        // Waits at least 1 ms, so an almost-spent deadline still gets one read attempt; a failed
        // wait, whether closed or timed out, ends the loop.
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) break;
        answer += socket.readAll();
    }
    return answer == kOpened;
}

// org.freedesktop.Application on the session bus; each call is answered once
// its files are open.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    ApplicationAdaptor(SingleInstance* instance) : QDBusAbstractAdaptor(instance), instance_(instance) {}

public slots:
    void Activate(const QVariantMap& platformData, const QDBusMessage& message) {
        Receive({}, platformData, message);
    }
    void Open(const QStringList& uris, const QVariantMap& platformData, const QDBusMessage& message) {
        Receive(toFiles(uris), platformData, message);
    }
    // The studio has no actions of its own; asked for one, it comes forward.
    void ActivateAction(const QString&, const QVariantList&, const QVariantMap& platformData,
                        const QDBusMessage& message) {
        Receive({}, platformData, message);
    }

private:
    void Receive(const QStringList& files, const QVariantMap& data, const QDBusMessage& message) {
        // A caller that sends no settings folder is accepted; one that sends a different folder
        // gets an error reply.
        if (!sameSettings(data) && data.contains(kSettingsKey)) {
            QDBusConnection::sessionBus().send(message.createErrorReply(
                QStringLiteral("com.zondrivet.Quorvane.Error.OtherSettings"),
                QStringLiteral("This studio keeps its settings in another folder")));
            return;
        }
        // The reply is held back and sent by the answer callback once the receiver has handled the
        // files, so the calling start keeps blocking until then.
        message.setDelayedReply(true);
        instance_->Receive(files, [message] { QDBusConnection::sessionBus().send(message.createReply()); });
    }

    SingleInstance* instance_;
};

}  // namespace

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
    // Releases the bus name, so later starts no longer find this studio.
    if (onBus_) QDBusConnection::sessionBus().unregisterService(kServiceName);
}

bool SingleInstance::HandOver(const QStringList& files, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return handOverOnSocket(files, timeoutMs);
    // When the bus is up but no one owns the name, no socket is tried and the result is false at
    // once.
    return bus.interface()->isServiceRegistered(kServiceName) && handOverOnBus(bus, files, timeoutMs);
}

bool SingleInstance::Listen() {
    return QDBusConnection::sessionBus().isConnected() ? ListenOnBus() : ListenOnSocket();
}

bool SingleInstance::ListenOnBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The adaptor is parented to this object and lives as long as it does.
    new ApplicationAdaptor(this);
    if (!bus.registerObject(kObjectPath, this)) return false;
    onBus_ = bus.registerService(kServiceName);
    // If another process already owns the name, the object is withdrawn again, and false tells
    // that another studio answers.
    if (!onBus_) bus.unregisterObject(kObjectPath);
    return onBus_;
}

bool SingleInstance::ListenOnSocket() {
    QDir().mkpath(Environment::settingsFolder());
    server_ = new QLocalServer(this);
    // UserAccessOption restricts the socket file to this user; peerIsThisUser checks each
    // connection again as well.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnSocketConnection);
    if (server_->listen(socketPath())) return true;
    // A socket left by a studio that ended without removing it answers no one.
    QLocalSocket probe;
    probe.connectToServer(socketPath());
    // A socket that still answers belongs to a running studio and is left alone; only an
    // unanswered one is removed and listened on again.
    if (probe.waitForConnected(1000)) return false;
    QLocalServer::removeServer(socketPath());
    return server_->listen(socketPath());
}

void SingleInstance::OnSocketConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each socket deletes itself once its peer disconnects, including the sockets aborted
        // below.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The property "request" marks a socket whose request has already been taken, so later
            // bytes on it are ignored.
            if (!socket->property("request").isNull()) return;  // read already
            QByteArray received = socket->property("received").toByteArray() + socket->readAll();
            // Bytes are gathered across readyRead signals until the end of the request is seen:
            // either a leading newline (no files) or an empty line after the last URI.
            if (!received.startsWith('\n') && !received.contains("\n\n")) {
                socket->setProperty("received", received);
                return;
            }
            socket->setProperty("request", true);
            received.truncate(received.indexOf(received.startsWith('\n') ? "\n" : "\n\n"));
            QStringList uris;
            for (const QByteArray& line : received.split('\n'))
                if (!line.isEmpty()) uris << QString::fromLatin1(line);
            Receive(toFiles(uris), [socket = QPointer<QLocalSocket>(socket)] {
                // The QPointer is null once the socket has deleted itself after its peer
                // disconnected.
                if (!socket) return;  // the other start gave up waiting
                socket->write(kOpened);
                socket->flush();
                socket->disconnectFromServer();
            });
        });
    }
}

void SingleInstance::SetReceiver(Receiver receiver) {
    receiver_ = std::move(receiver);
    // Requests that arrived before there was a receiver are delivered now, in arrival order.
    Deliver();
}

void SingleInstance::Receive(const QStringList& files, std::function<void()> answer) {
    waiting_.append({files, std::move(answer)});
    Deliver();
}

void SingleInstance::Deliver() {
    while (receiver_ && !waiting_.isEmpty()) {
        // Each request is removed from the queue before the receiver runs, so a nested Deliver
        // cannot hand it over a second time.
        const Request request = waiting_.takeFirst();
        receiver_(request.files);
        request.answer();
    }
}

#include "single_instance.moc"
