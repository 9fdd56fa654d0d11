#pragma once

#include <QString>
#include <QStringList>

// What the studio's command line asks for. Parsed before any application
// object exists, so that --help and --version work without a display.
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    Action action = Action::Run;
    // The pages to open and the extension packages (.mxp) to install through
    // the Plugin Manager, in the order named.
    QStringList files;
    // A studio of its own, even when one is running already.
    bool newWindow = false;
    // Where to save a picture of the main window after start-up, or empty.
    QString screenshot;
    // The folder of an unpacked plug-in to run beside the installed ones
    // without installing it, or empty.
    QString pluginFolder;
    // Printed before exiting: help and version to standard output, a failure
    // to standard error.
    QString output;
    // The exit code when the action is not Run.
    int exitCode = 0;
};

// Parses the program's arguments (the first is the program itself). Options of
// Qt's own (-platform, -style, -session, ...) are accepted and left to the
// application object.
CommandLine ParseCommandLine(const QStringList& arguments);

// Whether a file named on the command line is an extension package (".mxp",
// in any letter case) rather than a page.
bool IsExtensionPackage(const QString& path);

// Files named on a command line, pages and packages apart, each in its order.
struct NamedFiles {
    QStringList pages;
    QStringList packages;
};
NamedFiles SortNamedFiles(const QStringList& files);
