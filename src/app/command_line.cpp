/*
 * Turns the program's argument list into a CommandLine value before any application object exists,
 * and splits the files it names into pages and extension packages. ParseCommandLine builds a
 * QCommandLineParser holding the studio's own options plus Qt's own options, which are registered
 * but hidden, so that they pass through without a parse error. Help and version return at once
 * with text to print, and a parse error becomes a Fail result carrying the usage exit code.
 * Otherwise the files and option values are copied into a Run result, and SortNamedFiles later
 * routes each file through IsExtensionPackage.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "app/kestrova_app.h"

namespace {

// Exit code of every Fail result built by failure(); the other actions keep the default 0.
constexpr int kUsageError = 2;

// The options QGuiApplication and QApplication take from the command line
// themselves; the session manager restarts the studio with -session.
const char* const kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowtitle", "qwindowicon", "display", "geometry", "style", "stylesheet", "session"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Each Qt option must be known to the parser, or parse() fails on it as unknown. Value options
// take one argument (-platform offscreen), flags take none, and HiddenFromHelp keeps all of them
// out of helpText.
void addQtOptions(QCommandLineParser& parser) {
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The base name of the first argument, so "/usr/bin/studio" gives "studio". An empty list or an
// empty file name falls back to the fixed name.
QString programName(const QStringList& arguments) {
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("quorvane") : name;
}

// Qt names the program in the usage line after the running application object,
// or with a placeholder when there is none; the usage line is written here.
QString helpText(const QCommandLineParser& parser, const QString& program) {
    const QString text = parser.helpText();
    // section('\n', 1) keeps everything from Qt's second line on, dropping its usage line, and the
    // line naming the real program goes in front.
    return QStringLiteral("Usage: %1 [options] [file...]\n").arg(program) + text.section('\n', 1);
}

// The message names the program, then the parser's problem, then points at --help under the same
// program name.
CommandLine failure(const QString& problem, const QString& program) {
    CommandLine result;
    result.action = CommandLine::Action::Fail;
    result.exitCode = kUsageError;
    result.output = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                        .arg(program, problem);
    return result;
}

}  // namespace

bool IsExtensionPackage(const QString& path) {
    // The suffix test ignores case, so "menu.MXP" is a package; any other name, including one
    // without an extension, is a page.
    return path.endsWith(QStringLiteral(".mxp"), Qt::CaseInsensitive);
}

NamedFiles SortNamedFiles(const QStringList& files) {
    NamedFiles sorted;
    // Each file lands in exactly one list, in the order met. An empty input gives two empty lists.
    for (const QString& file : files) (IsExtensionPackage(file) ? sorted.packages : sorted.pages) << file;
    return sorted;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    const QString program = programName(arguments);
    QCommandLineParser parser;
    // Qt's own options are written with one dash (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Zondrivet Quorvane: a studio for building the navigation menus of web pages.\n"
        "Opens the pages named and installs the extension packages (.mxp) named\n"
        "through the Plugin Manager. When the studio runs already, the files are\n"
        "opened there."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the main window to <file> after start-up, then quit."),
        QStringLiteral("file"));
    const QCommandLineOption newWindow({QStringLiteral("n"), QStringLiteral("new-window")},
                                       QStringLiteral("Start a studio of its own, even when one runs already."));
    const QCommandLineOption pluginFolder(
        QStringLiteral("plugin-dir"),
        QStringLiteral("Run the unpacked plug-in in <folder> (its manifest and the files it names) "
                       "beside the installed ones, without installing it."),
        QStringLiteral("folder"));
    parser.addOptions({help, version, newWindow, screenshot, pluginFolder});
    addQtOptions(parser);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Pages to open and extension packages to install."),
                                 QStringLiteral("[file...]"));

    // On a parse error nothing else is read; the parser's error text becomes the problem in the
    // Fail result.
    if (!parser.parse(arguments)) return failure(parser.errorText(), program);
    CommandLine result;
    // Help is checked before version, so an argument list containing both prints the help only.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::ShowHelp;
        result.output = helpText(parser, program);
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::ShowVersion;
        result.output = QStringLiteral("Zondrivet Quorvane %1\n").arg(CKestrovaApp::ProductVersion());
        return result;
    }
    // Pages and packages stay in one list here, in the order named. An option that was not given
    // reads as an empty string.
    result.files = parser.positionalArguments();
    result.screenshot = parser.value(screenshot);
    result.pluginFolder = parser.value(pluginFolder);
    // A run that takes a picture and quits, or tries a plug-in, is never
    // handed to another studio.
    result.newWindow = parser.isSet(newWindow) || !result.screenshot.isEmpty() || !result.pluginFolder.isEmpty();
    return result;
}
