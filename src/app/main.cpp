#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/command_line.h"
#include "app/kestrova_app.h"
#include "app/plugin_fault_report.h"
#include "app/single_instance.h"
#include "ui/main_frame.h"

namespace {

// Saves a picture of the main window once start-up has settled, then quits
// through the normal close path.
void scheduleScreenshot(CKestrovaApp& app, const QString& file) {
    QTimer::singleShot(1500, [&app, file] {
        QMainWindow* window = app.mainWindow();
        if (window && window->grab().save(file))
            std::printf("screenshot saved to %s\n", qPrintable(file));
        else
            std::fprintf(stderr, "could not save a screenshot to %s\n", qPrintable(file));
        if (window) window->close();
        QApplication::quit();
    });
}

QStringList rawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Help, version and usage errors are answered before the application object
// exists, so they need no display.
bool answeredWithoutStarting(const CommandLine& command) {
    if (command.action == CommandLine::Action::Run) return false;
    std::FILE* stream = command.action == CommandLine::Action::Fail ? stderr : stdout;
    std::fputs(command.output.toLocal8Bit().constData(), stream);
    return true;
}

// While the application object connects to the display, Qt's messages are
// held back: when no display can be opened Qt ends the program with a fatal
// message and an abort, which is turned into one line and exit code 1; when
// it connects, the held messages go out as usual.
class DisplayConnection {
public:
    DisplayConnection() { previous_ = qInstallMessageHandler(&DisplayConnection::hold); }
    ~DisplayConnection() {
        qInstallMessageHandler(previous_);
        for (const Held& message : held())
            previous_(message.type, QMessageLogContext(), message.text);
        held().clear();
    }

private:
    struct Held {
        QtMsgType type;
        QString text;
    };
    static QList<Held>& held() {
        static QList<Held> messages;
        return messages;
    }
    static void hold(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtFatalMsg) {
            held().append({type, text});
            return;
        }
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "quorvane: cannot open a display (%s)\n",
                     display.isEmpty() && wayland.isEmpty()
                         ? "neither DISPLAY nor WAYLAND_DISPLAY is set"
                         : qPrintable(QStringLiteral("DISPLAY=%1 WAYLAND_DISPLAY=%2")
                                          .arg(QString::fromLocal8Bit(display), QString::fromLocal8Bit(wayland))));
        std::_Exit(1);
    }
    QtMessageHandler previous_ = nullptr;
};

std::unique_ptr<QApplication> connectToDisplay(int& argc, char** argv) {
    DisplayConnection connection;
    return std::make_unique<QApplication>(argc, argv);
}

// Another studio, and the pages opened later, may run in another folder.
QStringList absolutePaths(const QStringList& files) {
    QStringList paths;
    for (const QString& file : files) paths << QFileInfo(file).absoluteFilePath();
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kPluginNotRespondingOption) == 0) {
        QApplication qapp(argc, argv);
        return AskToEndOverHungPlugin(QString::fromLocal8Bit(argv[2]));
    }
    const CommandLine command = ParseCommandLine(rawArguments(argc, argv));
    if (answeredWithoutStarting(command)) return command.exitCode;

    const std::unique_ptr<QApplication> qapp = connectToDisplay(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zondrivet Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Zondrivet"));
    QApplication::setApplicationVersion(CKestrovaApp::ProductVersion());
    // Matches the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.zondrivet.Quorvane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.zondrivet.Quorvane")));

    const QStringList files = absolutePaths(command.files);
    SingleInstance instance;
    if (!command.newWindow) {
        if (SingleInstance::HandOver(files)) return 0;
        // Claimed before start-up, so a start meanwhile waits for this studio
        // instead of starting another.
        instance.Listen();
    }

    const NamedFiles named = SortNamedFiles(files);
    CKestrovaApp app;
    if (!command.pluginFolder.isEmpty())
        app.plugins().SetDevelopmentFolder(QFileInfo(command.pluginFolder).absoluteFilePath());
    if (!app.InitInstance(named.pages)) {
        app.ExitInstance();
        return 1;
    }
    if (!named.packages.isEmpty()) app.InstallPackagesLater(named.packages);
    instance.SetReceiver([&app](const QStringList& handedOver) {
        const NamedFiles received = SortNamedFiles(handedOver);
        app.OpenFiles(received.pages, received.packages);
    });
    if (!command.screenshot.isEmpty()) scheduleScreenshot(app, command.screenshot);
    qapp->exec();
    return app.ExitInstance();
}
