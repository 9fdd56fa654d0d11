// Later starts hand their files to the running studio, over the session bus
// or, without one, over a local socket; the studios are real processes.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

#include "document/recent_file_list.h"
#include "platform/environment.h"
#include "support/session_bus.h"
#include "support/temp_home.h"

namespace {

// The bus name the first studio registers; the tests poll for it to know the studio is listening.
const QString kService = QStringLiteral("com.zondrivet.Quorvane");

// Polls every 50 ms until the condition holds or the deadline passes (60 s by default). It then
// checks once more, so a condition met just at the deadline still counts.
bool waitFor(const std::function<bool()>& condition, int ms = 60000) {
    for (QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(50))
        if (condition()) return true;
    return condition();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    // Kills and reaps every studio that start() made, so none outlives the test, even when an
    // assertion ended it early.
    void TearDown() override {
        for (QProcess* studio : studios_) {
            studio->kill();
            studio->waitForFinished();
            delete studio;
        }
    }

    // `bus` empty: a session bus that cannot be reached.
    QProcess& start(const QStringList& arguments, const QString& bus) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // An empty bus argument points the address at a socket path in the home that nothing
        // listens on, so the studio has no session bus and must use the local socket.
        environment.insert("DBUS_SESSION_BUS_ADDRESS",
                           bus.isEmpty() ? "unix:path=" + home.file("no-bus") : bus);
        auto* studio = new QProcess;
        studios_ << studio;
        studio->setProcessEnvironment(environment);
        // Forwarded channels put the studio's own output into the test log.
        studio->setProcessChannelMode(QProcess::ForwardedChannels);
        // The home is the working directory, so a bare file name given as an argument resolves to
        // a page written there.
        studio->setWorkingDirectory(home.path());
        studio->start(QStringLiteral(QUORVANE_BIN_DIR "/quorvane"), arguments);
        EXPECT_TRUE(studio->waitForStarted());
        return *studio;
    }

    QString page(const QString& name) {
        QFile file(home.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("<p>" + name.toUtf8() + "</p>") > 0);
        return file.fileName();
    }

    // Opening a page puts it into the recent-file list at once.
    static QStringList opened() {
        // Loads the recent-file list from storage on each call, so polling sees what a studio has
        // written since the last call.
        RecentFileList recent;
        recent.Load();
        return recent.entries();
    }

    TempHome home;
    QList<QProcess*> studios_;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesToTheRunningStudio) {
    SessionBus session;
    ASSERT_FALSE(session.address().isEmpty()) << "dbus-daemon did not start";
    // A private connection, named after the address, used only to ask which names are registered
    // on the test's own bus.
    QDBusConnection bus = QDBusConnection::connectToBus(session.address(), session.address());
    const QString socket = Environment::settingsFolder() + "quorvane.socket";
    const struct {
        const char* transport;
        QString address;
        std::function<bool()> listening;
    } cases[] = {
        {"session bus", session.address(), [&] { return bus.interface()->isServiceRegistered(kService).value(); }},
        {"local socket", {}, [&] { return QFileInfo::exists(socket); }},
    };
    // Each case starts a first studio and waits until it listens on that transport. It then starts
    // a second studio with one absolute path and one bare file name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transport);
        QProcess& first = start({}, c.address);
        ASSERT_TRUE(waitFor(c.listening));
        // arg(bool) puts 0 or 1 into the file names, so the bus case and the socket case write
        // different pages.
        const QString a = page(QStringLiteral("a-%1.html").arg(c.address.isEmpty()));
        const QString b = page(QStringLiteral("b-%1.html").arg(c.address.isEmpty()));
        QProcess& second = start({a, QFileInfo(b).fileName()}, c.address);
        // The second start must end, with exit code 0, once it has handed its files over, rather
        // than keep running as a studio of its own.
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0);
        // Answered only once the first studio has opened them.
        const QStringList pages = opened();
        EXPECT_TRUE(pages.contains(a) && pages.contains(b)) << qPrintable(pages.join(' '));
        // The first studio must still run after answering; it is then killed so the next case
        // starts a new first studio.
        EXPECT_EQ(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }
}

TEST_F(SingleInstanceTest, AStudioKilledDuringTheHandOverLosesNothing) {
    SessionBus session;
    ASSERT_FALSE(session.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection bus = QDBusConnection::connectToBus(session.address(), session.address());
    QProcess& first = start({}, session.address());
    ASSERT_TRUE(waitFor([&] { return bus.interface()->isServiceRegistered(kService).value(); }));
    // The first studio cannot answer; the second connects and asks it.
    ::kill(pid_t(first.processId()), SIGSTOP);
    // Counts the bus connections before the second start, so a rise in the count shows that the
    // second studio has connected.
    const int connections = bus.interface()->registeredServiceNames().value().size();
    const QString a = page("a.html");
    QProcess& second = start({a}, session.address());
    // Once the second studio is connected, its call to the stopped first studio can only hang
    // unanswered.
    ASSERT_TRUE(waitFor([&] { return bus.interface()->registeredServiceNames().value().size() > connections; }));
    QThread::msleep(500);  // its call is on the way (were it not yet, the outcome is the same)
    // Killing the stopped first studio leaves that call unanswered. The second studio must then
    // open the page itself and take over the bus name.
    first.kill();
    first.waitForFinished();
    ASSERT_TRUE(waitFor([&] { return opened().contains(a); })) << "the second start opened the page itself";
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_TRUE(waitFor([&] { return bus.interface()->isServiceRegistered(kService).value(); }))
        << "and answers later starts in its place";
}

}  // namespace
