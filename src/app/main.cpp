#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "app/command_line.h"
#include "app/kestrova_app.h"
#include "app/plugin_fault_report.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kPluginNotRespondingOption) == 0) {
        QApplication qapp(argc, argv);
        return AskToEndOverHungPlugin(QString::fromLocal8Bit(argv[2]));
    }
    const CommandLine command = ParseCommandLine(rawArguments(argc, argv));
    if (answeredWithoutStarting(command)) return command.exitCode;

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zondrivet Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Zondrivet"));
    QApplication::setApplicationVersion(CKestrovaApp::ProductVersion());
    // Matches the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.zondrivet.Quorvane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.zondrivet.Quorvane")));

    CKestrovaApp app;
    if (!app.InitInstance(command.page)) {
        app.ExitInstance();
        return 1;
    }
    if (!command.package.isEmpty()) app.InstallPackageLater(command.package);
    if (!command.screenshot.isEmpty()) scheduleScreenshot(app, command.screenshot);
    qapp.exec();
    return app.ExitInstance();
}
