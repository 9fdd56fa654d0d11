/*
 * Drives the studio in tests through AT-SPI accessibility over D-Bus. The constructor starts a
 * private session bus, asks its org.a11y.Bus service for the address of the accessibility bus, and
 * connects to that bus. If any of these steps fails, problem_ holds the reason and bus_ stays
 * unconnected. start() launches the studio on that session bus and waits until its accessible root
 * shows a menu bar. The other methods then walk the nodes, read names, roles, states and extents,
 * run actions and synthesize key presses. BecomesTrue polls a condition for up to ten seconds
 * while processing events.
 */
#include "support/atspi_studio.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

namespace {

// The root object of each application on the accessibility bus is at this path.
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kStudioName = QStringLiteral("Zondrivet Quorvane");

// Kinds of GenerateKeyboardEvent.
enum KeySynthesis : uint { Symbol = 3, LockModifiers = 5, UnlockModifiers = 6 };
// The Control modifier bit, which pressWithCtrl locks and unlocks.
constexpr int kControlMask = 1 << 2;

// Qt shares connections that have the same name. The counter gives each instance its own
// connection names, so a later instance does not reuse a connection to an earlier instance's
// daemon.
int connectionCount = 0;

}  // namespace

// Checks every 50 ms and processes events between checks, for up to 10 s. One last check after the
// deadline counts a condition that became true during the final wait.
bool BecomesTrue(const std::function<bool()>& condition) {
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(50)) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return condition();
}

// Returns an empty string when the desktop tests can run, otherwise the reason to skip them.
QString AtspiStudio::unavailable() {
    if (qgetenv("QUORVANE_TEST_QPA") != "xcb" || qgetenv("DISPLAY").isEmpty())
        return QStringLiteral("needs an X desktop (scripts/run-desktop-tests)");
    return {};
}

// bus_ starts as a named connection that is not connected, so it is valid even when the
// constructor returns early.
AtspiStudio::AtspiStudio() : bus_(QStringLiteral("unconnected")) {
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    // --print-address=1 writes the bus address to standard output, and the first line is read as
    // the address.
    if (daemon_.waitForReadyRead(10000)) address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    const QString id = QString::number(++connectionCount);
    QDBusConnection session = QDBusConnection::connectToBus(address_, QStringLiteral("session") + id);
    QDBusMessage ask = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    const QDBusMessage a11y = session.call(ask, QDBus::Block, 10000);
    if (a11y.type() != QDBusMessage::ReplyMessage) {
        problem_ = QStringLiteral("no accessibility bus: ") + a11y.errorMessage();
        return;
    }
    bus_ = QDBusConnection::connectToBus(a11y.arguments().value(0).toString(), QStringLiteral("a11y") + id);
    if (!bus_.isConnected()) problem_ = QStringLiteral("cannot connect to the accessibility bus");
}

// The studio is stopped before the daemon whose bus it uses.
AtspiStudio::~AtspiStudio() {
    studio_.kill();
    studio_.waitForFinished();
    daemon_.kill();
    daemon_.waitForFinished();
}

bool AtspiStudio::start(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The studio is pointed at the private session bus, and the environment variable forces Qt's
    // accessibility bridge on, so the studio registers on this accessibility bus.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    studio_.setProcessEnvironment(environment);
    studio_.start(QStringLiteral(QUORVANE_BIN_DIR "/quorvane"), arguments);
    return BecomesTrue([this] {
        // Only unique names, which begin with ':', are tried; well-known names are skipped.
        for (const QString& service : bus_.interface()->registeredServiceNames().value()) {
            const AtspiNode root{service, kRootPath};
            if (!service.startsWith(':') || name(root) != kStudioName) continue;
            // The application is on the bus before its main window is.
            if (find(root, QStringLiteral("Menu bar"))) {
                application_ = root;
                return true;
            }
        }
        return false;
    });
}

QDBusMessage AtspiStudio::call(const AtspiNode& node, const QString& interface, const QString& method,
                               const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    return bus_.call(message, QDBus::Block, 5000);
}

// Properties.Get replies with the value wrapped in a D-Bus variant, which is unwrapped here. A
// failed call gives an empty QVariant.
QVariant AtspiStudio::property(const AtspiNode& node, const QString& interface, const QString& name) {
    const QDBusMessage reply = call(node, "org.freedesktop.DBus.Properties", "Get", {interface, name});
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// GetChildren replies with an array of (service, object path) structures. A failed call gives an
// empty list.
QList<AtspiNode> AtspiStudio::children(const AtspiNode& node) {
    const QDBusMessage reply = call(node, kAccessible, "GetChildren");
    QList<AtspiNode> nodes;
    if (reply.type() != QDBusMessage::ReplyMessage) return nodes;
    const QDBusArgument array = reply.arguments().value(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString service;
        QDBusObjectPath path;
        array.beginStructure();
        array >> service >> path;
        array.endStructure();
        nodes << AtspiNode{service, path.path()};
    }
    array.endArray();
    return nodes;
}

QString AtspiStudio::name(const AtspiNode& node) { return property(node, kAccessible, "Name").toString(); }

QString AtspiStudio::role(const AtspiNode& node) {
    return call(node, kAccessible, "GetRoleName").arguments().value(0).toString();
}

// GetState returns the states as bits in 32-bit words. State 33, for example, is bit 1 of word 1;
// a missing word reads as 0.
bool AtspiStudio::has(const AtspiNode& node, AtspiState state) {
    const QDBusMessage reply = call(node, kAccessible, "GetState");
    const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().value(0));
    const int bit = int(state);
    return (words.value(bit / 32) >> (bit % 32)) & 1u;
}

QRect AtspiStudio::extents(const AtspiNode& node) {
    // The argument 0 asks for the box in screen coordinates.
    const QDBusMessage reply = call(node, "org.a11y.atspi.Component", "GetExtents", {0u});
    const QDBusArgument box = reply.arguments().value(0).value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return {x, y, width, height};
}

// Runs the first action whose name matches and returns the reply's result. Returns false if no
// action has that name.
bool AtspiStudio::doAction(const AtspiNode& node, const QString& action) {
    const QString actions = QStringLiteral("org.a11y.atspi.Action");
    const int count = property(node, actions, "NActions").toInt();
    for (int i = 0; i < count; ++i)
        if (call(node, actions, "GetName", {i}).arguments().value(0).toString() == action)
            return call(node, actions, "DoAction", {i}).arguments().value(0).toBool();
    return false;
}

// Searches depth first: the children of each node are placed ahead of the pending siblings. Each
// child is tested as soon as its parent is expanded, and the root itself is never tested. The
// search stops after 5000 expansions.
std::optional<AtspiNode> AtspiStudio::findIf(const AtspiNode& root,
                                             const std::function<bool(const AtspiNode&)>& wanted) {
    QList<AtspiNode> pending{root};
    for (int visited = 0; !pending.isEmpty() && visited < 5000; ++visited) {
        const QList<AtspiNode> below = children(pending.takeFirst());
        for (const AtspiNode& child : below)
            if (wanted(child)) return child;
        pending = below + pending;
    }
    return std::nullopt;
}

// An empty wantedRole matches any role.
std::optional<AtspiNode> AtspiStudio::find(const AtspiNode& root, const QString& wanted, const QString& wantedRole) {
    return findIf(root, [&](const AtspiNode& node) {
        return name(node) == wanted && (wantedRole.isEmpty() || role(node) == wantedRole);
    });
}

// Searches from application_, so start() must have succeeded first. Returns nullopt if nothing is
// found before the timeout.
std::optional<AtspiNode> AtspiStudio::waitFor(const QString& wanted, const QString& wantedRole) {
    std::optional<AtspiNode> found;
    BecomesTrue([&] { return (found = find(application_, wanted, wantedRole)).has_value(); });
    return found;
}

// Locks Control, sends the key symbol and then unlocks Control, so the key arrives with Control
// held and later keys do not.
void AtspiStudio::pressWithCtrl(unsigned keySymbol) {
    const AtspiNode controller{"org.a11y.atspi.Registry", "/org/a11y/atspi/registry/deviceeventcontroller"};
    const QString keyboard = QStringLiteral("org.a11y.atspi.DeviceEventController");
    call(controller, keyboard, "GenerateKeyboardEvent", {kControlMask, QString(), uint(LockModifiers)});
    call(controller, keyboard, "GenerateKeyboardEvent", {int(keySymbol), QString(), uint(Symbol)});
    call(controller, keyboard, "GenerateKeyboardEvent", {kControlMask, QString(), uint(UnlockModifiers)});
}
