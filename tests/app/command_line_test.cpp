#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

using Action = CommandLine::Action;

CommandLine parse(QStringList arguments) {
    arguments.prepend(QStringLiteral("/usr/bin/quorvane"));
    return ParseCommandLine(arguments);
}

}  // namespace

TEST(CommandLine, FilesAndOptionsThatStartTheStudio) {
    struct Case {
        QStringList arguments;
        QString page, package, screenshot;
    };
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{"index.html"}, "index.html", {}, {}},
        {{"/tmp/menu.mxp"}, {}, "/tmp/menu.mxp", {}},
        {{"MENU.MXP"}, {}, "MENU.MXP", {}},
        {{"menu.mxp.html"}, "menu.mxp.html", {}, {}},
        {{"--screenshot", "shot.png", "a.html"}, "a.html", {}, "shot.png"},
        {{"--screenshot=shot.png"}, {}, {}, "shot.png"},
        // Options the application object takes for itself.
        {{"-platform", "offscreen", "-session", "1234", "-reverse", "a.html"}, "a.html", {}, {}},
        {{"--", "--odd-name.html"}, "--odd-name.html", {}, {}},
    };
    for (const Case& c : cases) {
        const CommandLine command = parse(c.arguments);
        const QString shown = c.arguments.join(' ');
        EXPECT_EQ(command.action, Action::Run) << qPrintable(shown);
        EXPECT_EQ(command.page, c.page) << qPrintable(shown);
        EXPECT_EQ(command.package, c.package) << qPrintable(shown);
        EXPECT_EQ(command.screenshot, c.screenshot) << qPrintable(shown);
        EXPECT_TRUE(command.output.isEmpty()) << qPrintable(shown);
    }
}

TEST(CommandLine, HelpAndVersionAnswerWithoutStarting) {
    for (const char* option : {"--help", "-h"}) {
        const CommandLine help = parse({option, "a.html"});
        EXPECT_EQ(help.action, Action::ShowHelp);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.output.startsWith("Usage: quorvane [options] [file]\n")) << qPrintable(help.output);
        for (const char* shown : {"--screenshot <file>", "--version", "file "})
            EXPECT_TRUE(help.output.contains(shown)) << shown;
        EXPECT_FALSE(help.output.contains("-platform")) << "Qt's own options stay out of the help";
    }
    for (const char* option : {"--version", "-v"}) {
        const CommandLine version = parse({option});
        EXPECT_EQ(version.action, Action::ShowVersion);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.output, "Zondrivet Quorvane " QUORVANE_VERSION "\n");
    }
}

TEST(CommandLine, UsageErrorsNameTheProblemAndPointToHelp) {
    const std::pair<QStringList, QString> cases[] = {
        {{"--frobnicate"}, "Unknown option 'frobnicate'."},
        {{"-x", "a.html"}, "Unknown option 'x'."},
        {{"--screenshot"}, "Missing value after '--screenshot'."},
        {{"a.html", "b.html"}, "Only one page or package can be named."},
    };
    for (const auto& [arguments, problem] : cases) {
        const CommandLine command = parse(arguments);
        EXPECT_EQ(command.action, Action::Fail) << qPrintable(problem);
        EXPECT_EQ(command.exitCode, 2);
        EXPECT_EQ(command.output,
                  "quorvane: " + problem + "\nTry 'quorvane --help' for more information.\n");
        EXPECT_TRUE(command.page.isEmpty() && command.package.isEmpty());
    }
}
