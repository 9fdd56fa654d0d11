#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

// One studio per user and settings folder. A later start hands the files named
// on its command line to the running studio, which opens them and raises its
// window, and ends; when none answers, or the running one fails or takes too
// long before it has opened them, the later start opens them itself.
//
// On the session bus the running studio owns the name com.zondrivet.Quorvane
// and answers org.freedesktop.Application (Activate, Open, ActivateAction) at
// /com/zondrivet/Quorvane. Without a bus it listens on a local socket in the
// settings folder. A hand-over is answered only once the files are open, so a
// studio that dies on the way loses none of them.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static const QString kServiceName;
    static const QString kObjectPath;

    // Called with files handed over (absolute paths; none: just raise).
    using Receiver = std::function<void(const QStringList& files)>;

    SingleInstance();
    ~SingleInstance() override;

    // Hands `files` (absolute paths) to the studio running for these settings;
    // true once it has opened them, false when none took them within
    // `timeoutMs`.
    static bool HandOver(const QStringList& files, int timeoutMs = kHandOverTimeoutMs);

    // Answers later starts from now on; false when another studio already
    // does. Hand-overs wait, unanswered, until a receiver is set.
    bool Listen();
    void SetReceiver(Receiver receiver);

    // Called by the bus adaptor and the socket server.
    void Receive(const QStringList& files, std::function<void()> answer);

    static constexpr int kHandOverTimeoutMs = 20000;

private:
    struct Request {
        QStringList files;
        std::function<void()> answer;
    };
    bool ListenOnBus();
    bool ListenOnSocket();
    void OnSocketConnection();
    void Deliver();

    Receiver receiver_;
    QList<Request> waiting_;
    QLocalServer* server_ = nullptr;
    bool onBus_ = false;
};
