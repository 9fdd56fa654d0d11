#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

#include "app/kestrova_app.h"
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

}  // namespace

int main(int argc, char** argv) {
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zondrivet Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Zondrivet"));
    QApplication::setApplicationVersion(CKestrovaApp::ProductVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zondrivet Quorvane"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the main window to <file> after start-up, then quit."),
        QStringLiteral("file"));
    parser.addOption(screenshot);
    parser.addPositionalArgument(QStringLiteral("page"), QStringLiteral("A page to open."));
    parser.process(qapp);
    const QStringList pages = parser.positionalArguments();

    CKestrovaApp app;
    if (!app.InitInstance(pages.value(0))) {
        app.ExitInstance();
        return 1;
    }
    if (parser.isSet(screenshot)) scheduleScreenshot(app, parser.value(screenshot));
    qapp.exec();
    return app.ExitInstance();
}
