/*
 * Turns QtKeychain's asynchronous jobs into blocking calls on password entries filed under one
 * service name. Each call first checks, once per object, that a Secret Service is registered on
 * the session bus; without one it returns an Unavailable answer and starts no job. run starts the
 * job, waits in a local event loop until the job finishes or the time-out fires, and maps
 * QtKeychain's errors to Result values. A time-out marks the keychain unavailable for the rest of
 * the object's life.
 */
#include "sites/site_keychain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>

#include <type_traits>

#include <qt6keychain/keychain.h>

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

bool secretServiceAnswers() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(kSecretService).value();
}

SiteKeychain::Result resultOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError: return SiteKeychain::Result::Done;
    case QKeychain::EntryNotFound: return SiteKeychain::Result::NotFound;
    case QKeychain::NoBackendAvailable:
    // A missing backend and an unimplemented operation both become Unavailable rather than Failed.
    case QKeychain::NotImplemented: return SiteKeychain::Result::Unavailable;
    default: return SiteKeychain::Result::Failed;
    }
}

}  // namespace

const QString& SiteKeychain::service() {
    static const QString name = QStringLiteral("Zondrivet Quorvane FTP");
    return name;
}

bool SiteKeychain::isAvailable() {
    if (availability_ == Availability::Unknown)
        availability_ = secretServiceAnswers() ? Availability::Yes : Availability::No;
    return availability_ == Availability::Yes;
}

// A job that does not finish in time is left to finish (and delete itself) on
// its own: the keychain library still refers to it.
template <class Job>
SiteKeychain::Answer SiteKeychain::run(Job* job) {
    Answer answer;
    // The answer starts as TimedOut, so a job that never finishes is reported that way.
    answer.result = Result::TimedOut;
    bool finished = false;
    QEventLoop loop;
    // The connection uses `loop` as its context, so it goes away when run returns and a late
    // finish never touches the captured locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        finished = true;
        answer.result = resultOf(job->error());
        if (answer.result != Result::Done) answer.error = job->errorString();
        // Only read jobs carry a password; if constexpr keeps the textData call out of the other
        // job types.
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) answer.password = job->textData();
        loop.quit();
    });
    // The timer also belongs to `loop`, so it cannot fire after run has returned.
    QTimer::singleShot(timeoutMs_, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    // A job that finished inside start() leaves `finished` true and the wait is skipped. User
    // input is held back while the loop runs.
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        // From now on isAvailable is false, so later calls return Unavailable at once instead of
        // queueing behind the job still waiting.
        availability_ = Availability::No;
        answer.error = QStringLiteral("The keychain did not answer within %1 seconds.").arg(timeoutMs_ / 1000.0);
    }
    return answer;
}

SiteKeychain::Answer SiteKeychain::read(const QString& site) {
    // The default Answer is Unavailable with an empty password and no error text.
    if (!isAvailable()) return {};
    auto* job = new QKeychain::ReadPasswordJob(service());
    job->setKey(site);
    return run(job);
}

SiteKeychain::Answer SiteKeychain::write(const QString& site, const QString& password) {
    if (!isAvailable()) return {};
    auto* job = new QKeychain::WritePasswordJob(service());
    job->setKey(site);
    job->setTextData(password);
    return run(job);
}

SiteKeychain::Answer SiteKeychain::remove(const QString& site) {
    if (!isAvailable()) return {};
    auto* job = new QKeychain::DeletePasswordJob(service());
    job->setKey(site);
    return run(job);
}
