/*
 * Checks how ParseCommandLine turns an argument list into a CommandLine: which action it picks,
 * and which files, screenshot path, new-window flag and plug-in folder it collects. It also checks
 * the text and exit code that come back for help, version and usage errors. The helper parse puts
 * a program path in front of each list, so every case is written as the user's arguments alone.
 * IsExtensionPackage is tried on names that end in .mxp in either case and on names that only
 * contain it.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

using Action = CommandLine::Action;

// The parser expects a real argv, with the program path at index 0; adding it here keeps that path
// out of every case table.
CommandLine parse(QStringList arguments) {
    arguments.prepend(QStringLiteral("/usr/bin/quorvane"));
    return ParseCommandLine(arguments);
}

}  // namespace

TEST(CommandLine, FilesAndOptionsThatStartTheStudio) {
    struct Case {
        QStringList arguments;
        QStringList files;
        QString screenshot;
        bool newWindow;
        // Defaults to empty, so cases without a plug-in folder can stop after newWindow in the
        // braced initializer.
        QString pluginFolder = {};
    };
    // --screenshot and --plugin-dir set newWindow without -n. -platform, -session and -reverse are
    // taken with their values, not as files or errors. Everything after "--" is a file, even "-n".
    const Case cases[] = {
        {{}, {}, {}, false},
        {{"index.html"}, {"index.html"}, {}, false},
        {{"a.html", "/tmp/menu.mxp", "b.htm"}, {"a.html", "/tmp/menu.mxp", "b.htm"}, {}, false},
        {{"-n", "a.html"}, {"a.html"}, {}, true},
        {{"a.html", "--new-window"}, {"a.html"}, {}, true},
        // A run that takes a picture is a studio of its own.
        {{"--screenshot", "shot.png", "a.html"}, {"a.html"}, "shot.png", true},
        {{"--screenshot=shot.png"}, {}, "shot.png", true},
        // So is one that tries an unpacked plug-in.
        {{"--plugin-dir", "build/menu", "a.html"}, {"a.html"}, {}, true, "build/menu"},
        // Options the application object takes for itself.
        {{"-platform", "offscreen", "-session", "1234", "-reverse", "a.html"}, {"a.html"}, {}, false},
        {{"--", "--odd-name.html", "-n"}, {"--odd-name.html", "-n"}, {}, false},
    };
    for (const Case& c : cases) {
        const CommandLine command = parse(c.arguments);
        // The joined arguments label each failed expectation, so the failing case can be told
        // apart; the empty case shows as an empty label.
        const QString shown = c.arguments.join(' ');
        EXPECT_EQ(command.action, Action::Run) << qPrintable(shown);
        EXPECT_EQ(command.files, c.files) << qPrintable(shown);
        EXPECT_EQ(command.screenshot, c.screenshot) << qPrintable(shown);
        EXPECT_EQ(command.newWindow, c.newWindow) << qPrintable(shown);
        EXPECT_EQ(command.pluginFolder, c.pluginFolder) << qPrintable(shown);
        // A Run action carries no text to print.
        EXPECT_TRUE(command.output.isEmpty()) << qPrintable(shown);
    }
}

TEST(CommandLine, PackagesAreKnownByTheirExtension) {
    // Only the final suffix counts, in any case: "MENU.MXP" is a package, "menu.mxp.html" is not,
    // and neither is a bare "mxp" without a dot.
    for (const char* package : {"/tmp/menu.mxp", "MENU.MXP"}) EXPECT_TRUE(IsExtensionPackage(package)) << package;
    for (const char* page : {"menu.mxp.html", "index.html", "mxp"}) EXPECT_FALSE(IsExtensionPackage(page)) << page;
}

TEST(CommandLine, HelpAndVersionAnswerWithoutStarting) {
    for (const char* option : {"--help", "-h"}) {
        // Help wins even with a file after it; no Run happens.
        const CommandLine help = parse({option, "a.html"});
        EXPECT_EQ(help.action, Action::ShowHelp);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.output.startsWith("Usage: quorvane [options] [file...]\n")) << qPrintable(help.output);
        for (const char* shown : {"--screenshot <file>", "--plugin-dir <folder>", "--version", "--new-window", "file "})
            EXPECT_TRUE(help.output.contains(shown)) << shown;
        // The help lists only the studio's own options, although the first test shows that
        // -platform is accepted.
        EXPECT_FALSE(help.output.contains("-platform")) << "Qt's own options stay out of the help";
    }
    for (const char* option : {"--version", "-v"}) {
        const CommandLine version = parse({option});
        EXPECT_EQ(version.action, Action::ShowVersion);
        EXPECT_EQ(version.exitCode, 0);
        // QUORVANE_VERSION is a string literal, joined to the others at compile time.
        EXPECT_EQ(version.output, "Zondrivet Quorvane " QUORVANE_VERSION "\n");
    }
}

TEST(CommandLine, UsageErrorsNameTheProblemAndPointToHelp) {
    // The problem names the option without its dashes: "--frobnicate" becomes 'frobnicate' and
    // "-x" becomes 'x'.
    const std::pair<QStringList, QString> cases[] = {
        {{"--frobnicate"}, "Unknown option 'frobnicate'."},
        {{"-x", "a.html"}, "Unknown option 'x'."},
        {{"--screenshot"}, "Missing value after '--screenshot'."},
    };
    for (const auto& [arguments, problem] : cases) {
        const CommandLine command = parse(arguments);
        EXPECT_EQ(command.action, Action::Fail) << qPrintable(problem);
        // Usage errors exit with 2, while help and version exit with 0.
        EXPECT_EQ(command.exitCode, 2);
        EXPECT_EQ(command.output,
                  "quorvane: " + problem + "\nTry 'quorvane --help' for more information.\n");
        // A failed parse keeps no files, even though "-x a.html" named one.
        EXPECT_TRUE(command.files.isEmpty());
    }
}
