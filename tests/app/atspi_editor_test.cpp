// The studio on a real accessibility bus (AT-SPI over D-Bus), read as a screen
// reader reads it. Needs an X desktop: scripts/run-desktop-tests runs it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "support/session_bus.h"
#include "support/temp_home.h"

namespace {

// Each application on the accessibility bus exposes its accessible root at this object path.
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

struct Node {
    QString service;
    QString path;
};

// Blocks up to five seconds for the reply; a failed call yields an error message, which callers
// check by its type or read as empty arguments.
QDBusMessage call(const QDBusConnection& bus, const Node& node, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

QVariant property(const QDBusConnection& bus, const Node& node, const QString& interface,
                  const QString& name) {
    // Reads through the standard D-Bus Properties interface and unwraps the reply's variant, so a
    // failed read gives an invalid QVariant.
    const QDBusMessage reply =
        call(bus, node, "org.freedesktop.DBus.Properties", "Get", {interface, name});
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// GetChildren answers with an array of (service, object path) structures; an error reply gives no
// children.
QList<Node> children(const QDBusConnection& bus, const Node& node) {
    const QDBusMessage reply = call(bus, node, kAccessible, "GetChildren");
    QList<Node> nodes;
    if (reply.type() != QDBusMessage::ReplyMessage) return nodes;
    const QDBusArgument array = reply.arguments().value(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString service;
        QDBusObjectPath path;
        array.beginStructure();
        array >> service >> path;
        array.endStructure();
        nodes << Node{service, path.path()};
    }
    array.endArray();
    return nodes;
}

// The first node below `root` with the accessible name `name`, depth first.
std::optional<Node> find(const QDBusConnection& bus, const Node& root, const QString& name,
                         int depth = 0) {
    // The depth cap ends the search on a very deep or cyclic tree.
    if (depth > 40) return std::nullopt;
    for (const Node& child : children(bus, root)) {
        // Each child is checked before its own subtree is searched.
        if (property(bus, child, kAccessible, "Name").toString() == name) return child;
        if (auto found = find(bus, child, name, depth + 1)) return found;
    }
    return std::nullopt;
}

// The text changes the studio announces on the bus, as "insert 4 xy".
class TextChanges : public QObject {
    Q_OBJECT
  public:
    QStringList seen;

  public slots:
    // Argument 0 is the change kind, 1 the offset and 3 the text inside a variant, so "insert 4
    // xy" reads as kind, offset and text.
    void onTextChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        seen << QStringLiteral("%1 %2 %3")
                    .arg(arguments.value(0).toString())
                    .arg(arguments.value(1).toInt())
                    .arg(arguments.value(3).value<QDBusVariant>().variant().toString());
    }
};

// Waits up to ten seconds for `change`, then 200 ms more so that a duplicate announcement is
// counted too, and returns every change seen.
QStringList waitFor(const TextChanges& changes, const QString& change) {
    for (QDeadlineTimer deadline(10000); !changes.seen.contains(change) && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);  // and any twin of it
    return changes.seen;
}

}  // namespace

TEST(AtSpi, TheEditorsWholeTextCrossesTheBusPastANul) {
    // Runs only under the xcb platform with a display set.
    if (qgetenv("QUORVANE_TEST_QPA") != "xcb" || qgetenv("DISPLAY").isEmpty())
        GTEST_SKIP() << "needs an X desktop (scripts/run-desktop-tests)";
    TempHome home;
    // A private session bus; the studio's accessibility bus address is then requested through
    // org.a11y.Bus on it.
    SessionBus session;
    ASSERT_FALSE(session.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection sessionBus = QDBusConnection::connectToBus(session.address(), "test-session");
    const QDBusMessage a11y =
        call(sessionBus, {"org.a11y.Bus", "/org/a11y/bus"}, "org.a11y.Bus", "GetAddress");
    ASSERT_EQ(a11y.type(), QDBusMessage::ReplyMessage) << a11y.errorMessage().toStdString();
    QDBusConnection bus =
        QDBusConnection::connectToBus(a11y.arguments().value(0).toString(), "test-a11y");
    ASSERT_TRUE(bus.isConnected());
    // Listened to as a screen reader listens, before the studio starts.
    const Node registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/registry"};
    // Registering the event makes the registry forward text changes; the handler is connected
    // before the studio starts, so no change is missed.
    call(bus, registry, "org.a11y.atspi.Registry", "RegisterEvent", {"object:text-changed"});
    TextChanges changes;
    bus.connect({}, {}, "org.a11y.atspi.Event.Object", "TextChanged", &changes,
                SLOT(onTextChanged(QDBusMessage)));

    const QString page = home.file("nul.html");
    QFile file(page);
    // 10 bytes, with a NUL between "a" and "b".
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray("<p>a\0b</p>", 10)) == 10);
    file.close();
    QProcess studio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", session.address());
    // Makes Qt publish its accessibility tree on Linux even when no screen reader is running.
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    studio.setProcessEnvironment(environment);
    studio.start(QStringLiteral(QUORVANE_BIN_DIR "/quorvane"), {page});

    std::optional<Node> editor;
    // Every 200 ms for up to a minute, scans the unique bus names, those starting with ':', for an
    // application root named after the studio, then searches that root for the code editor.
    for (QDeadlineTimer deadline(60000); !editor && !deadline.hasExpired(); QThread::msleep(200)) {
        for (const QString& name : bus.interface()->registeredServiceNames().value()) {
            const Node root{name, kRootPath};
            if (name.startsWith(':') &&
                property(bus, root, kAccessible, "Name").toString() == "Zondrivet Quorvane")
                editor = find(bus, root, "Code editor");
            if (editor) break;
        }
    }
    ASSERT_TRUE(editor) << "the studio's code editor never showed on the bus";
    const QDBusMessage text = call(bus, *editor, "org.a11y.atspi.Text", "GetText", {0, -1});
    ASSERT_EQ(text.type(), QDBusMessage::ReplyMessage) << text.errorMessage().toStdString();
    // The NUL arrives as U+2400, so the text is not cut at it; the count of 10 matches the file's
    // 10 bytes, each one unit here.
    EXPECT_EQ(text.arguments().value(0).toString(), QStringLiteral("<p>a\u2400b</p>"));
    EXPECT_EQ(property(bus, *editor, "org.a11y.atspi.Text", "CharacterCount").toInt(), 10);

    // Edits by the screen reader are told back once each, in the same offsets.
    call(bus, *editor, "org.a11y.atspi.EditableText", "DeleteText", {4, 6});
    // The delete removed units 4..6, the NUL sign and "b"; inserting "xy" at 4 then gives
    // "<p>axy</p>".
    call(bus, *editor, "org.a11y.atspi.EditableText", "InsertText", {4, "xy", 2});
    // Exactly one announcement of the insertion is expected; all seen changes are printed on
    // failure.
    EXPECT_EQ(waitFor(changes, "insert 4 xy").count("insert 4 xy"), 1)
        << changes.seen.join(" | ").toStdString();
    const QDBusMessage edited = call(bus, *editor, "org.a11y.atspi.Text", "GetText", {0, -1});
    EXPECT_EQ(edited.arguments().value(0).toString(), QStringLiteral("<p>axy</p>"));
    // The studio is killed and reaped before the temporary home and the bus are torn down at the
    // end of scope.
    studio.kill();
    studio.waitForFinished();
}

#include "atspi_editor_test.moc"
