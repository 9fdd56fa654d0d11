#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// An object on the accessibility bus.
struct AtspiNode {
    QString service;
    QString path;
};

// The states of AT-SPI's state set that the tests read.
enum class AtspiState { Checked = 4, Enabled = 8, Pressed = 20, Selected = 23, Showing = 25, Visible = 30 };

// The studio run on a private session bus, with the accessibility bus that
// starts on demand, read and driven as assistive technology does. Needs an X
// desktop (scripts/run-desktop-tests).
class AtspiStudio {
public:
    AtspiStudio();
    ~AtspiStudio();
    AtspiStudio(const AtspiStudio&) = delete;
    AtspiStudio& operator=(const AtspiStudio&) = delete;

    // Why the tests cannot run here: no X desktop; empty when they can.
    static QString unavailable();
    // Empty once both buses are up; otherwise what failed.
    const QString& problem() const { return problem_; }
    QDBusConnection& bus() { return bus_; }

    // Starts the studio with `arguments` and waits until its main window's
    // menu bar is on the bus. False when it never shows.
    bool start(const QStringList& arguments = {});
    // The studio's application object, the root of its windows.
    const AtspiNode& application() const { return application_; }

    QDBusMessage call(const AtspiNode& node, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    QVariant property(const AtspiNode& node, const QString& interface, const QString& name);
    QList<AtspiNode> children(const AtspiNode& node);
    QString name(const AtspiNode& node);
    QString role(const AtspiNode& node);
    bool has(const AtspiNode& node, AtspiState state);
    QRect extents(const AtspiNode& node);
    // Runs the node's action called `action` ("Press", "Toggle"); false when it has none.
    bool doAction(const AtspiNode& node, const QString& action);

    // The first node below `root` for which `wanted` holds, the nearer first.
    std::optional<AtspiNode> findIf(const AtspiNode& root, const std::function<bool(const AtspiNode&)>& wanted);
    // The first node below `root` named `name` (and of the role `role` when
    // given, as AT-SPI names roles: "push button", "page tab").
    std::optional<AtspiNode> find(const AtspiNode& root, const QString& name, const QString& role = {});
    // The same below the studio's application, waited for while it is not there.
    std::optional<AtspiNode> waitFor(const QString& name, const QString& role = {});

    // Presses the key of the X key symbol `keySymbol` (XK_u is 0x75) with
    // Ctrl held down, as from the keyboard.
    void pressWithCtrl(unsigned keySymbol);

private:
    QProcess daemon_;
    QProcess studio_;
    QString address_;
    QString problem_;
    QDBusConnection bus_;
    AtspiNode application_;
};

// Whether `condition` holds within ten seconds, events processed meanwhile.
bool BecomesTrue(const std::function<bool()>& condition);
