// The studio on a real accessibility bus (AT-SPI over D-Bus), read as a screen
// reader reads it. Needs an X desktop: scripts/run-desktop-tests runs it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>

#include "support/atspi_studio.h"
#include "support/temp_home.h"

namespace {

// The text changes the studio announces on the bus, as "insert 4 xy".
class TextChanges : public QObject {
    Q_OBJECT
  public:
    QStringList seen;

  public slots:
    void onTextChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        seen << QStringLiteral("%1 %2 %3")
                    .arg(arguments.value(0).toString())
                    .arg(arguments.value(1).toInt())
                    .arg(arguments.value(3).value<QDBusVariant>().variant().toString());
    }
};

QStringList waitFor(const TextChanges& changes, const QString& change) {
    for (QDeadlineTimer deadline(10000); !changes.seen.contains(change) && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);  // and any twin of it
    return changes.seen;
}

}  // namespace

TEST(AtSpi, TheEditorsWholeTextCrossesTheBusPastANul) {
    if (const QString reason = AtspiStudio::unavailable(); !reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
    TempHome home;
    AtspiStudio studio;
    ASSERT_TRUE(studio.problem().isEmpty()) << studio.problem().toStdString();
    QDBusConnection& bus = studio.bus();
    // Listened to as a screen reader listens, before the studio starts.
    const AtspiNode registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/registry"};
    studio.call(registry, "org.a11y.atspi.Registry", "RegisterEvent", {"object:text-changed"});
    TextChanges changes;
    bus.connect({}, {}, "org.a11y.atspi.Event.Object", "TextChanged", &changes,
                SLOT(onTextChanged(QDBusMessage)));

    const QString page = home.file("nul.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray("<p>a\0b</p>", 10)) == 10);
    file.close();
    ASSERT_TRUE(studio.start({page})) << "the studio never showed on the bus";
    const std::optional<AtspiNode> editor = studio.waitFor("Code editor");
    ASSERT_TRUE(editor) << "the studio's code editor never showed on the bus";
    const QDBusMessage text = studio.call(*editor, "org.a11y.atspi.Text", "GetText", {0, -1});
    ASSERT_EQ(text.type(), QDBusMessage::ReplyMessage) << text.errorMessage().toStdString();
    EXPECT_EQ(text.arguments().value(0).toString(), QStringLiteral("<p>a\u2400b</p>"));
    EXPECT_EQ(studio.property(*editor, "org.a11y.atspi.Text", "CharacterCount").toInt(), 10);

    // Edits by the screen reader are told back once each, in the same offsets.
    studio.call(*editor, "org.a11y.atspi.EditableText", "DeleteText", {4, 6});
    studio.call(*editor, "org.a11y.atspi.EditableText", "InsertText", {4, "xy", 2});
    EXPECT_EQ(waitFor(changes, "insert 4 xy").count("insert 4 xy"), 1)
        << changes.seen.join(" | ").toStdString();
    const QDBusMessage edited = studio.call(*editor, "org.a11y.atspi.Text", "GetText", {0, -1});
    EXPECT_EQ(edited.arguments().value(0).toString(), QStringLiteral("<p>axy</p>"));
}

#include "atspi_editor_test.moc"
