/*
 * Exercises the plug-in runtime with no display: PluginEnvironment loads a module, checks its
 * entry point and stated ABI, and fills a name-to-function map that the plug-in's registrations
 * feed. The tests also cover the expression evaluator plug-ins use to reach the host, the order in
 * which PluginSession closes a plug-in, the import of plugins.ord into the registry hive, and the
 * held-off list. The PluginRuntime fixture builds a PluginEnvironment over its own session and
 * zeroed IHost, with a callback that yields the web-view object only while engineMakesViews is
 * set. The last test reads the process's memory maps to check that no Qt GUI library was loaded.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "core/settings_store.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "pluginrt/held_off_plugins.h"
#include "pluginrt/plugin_environment.h"
#include "pluginrt/plugin_order.h"
#include "pluginrt/plugin_session.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

namespace {

// Path of the broken test plug-in of the given kind; for example, kind 3 gives
// ".../zd_broken_plugin_3.so", whose openDialog returns 0.
QString testPlugin(int brokenKind) {
    return QStringLiteral(QUORVANE_TEST_PLUGIN_DIR "/zd_broken_plugin_%1.so").arg(brokenKind);
}

class PluginRuntime : public ::testing::Test {
protected:
    // The evaluator is taken from the environment's table. The result starts at the sentinel 7, so
    // a test can tell whether a name was recognised, while the call itself must return 1 even for
    // unknown names.
    MMValue evaluate(const char* expression) {
        const auto evaluate =
            reinterpret_cast<MMEvaluateExpression>(environment.table().slot[ZD_ENV_EVALUATE_EXPRESSION]);
        MMValue result = ZD_INT_TO_VALUE(7);
        EXPECT_EQ(evaluate(nullptr, nullptr, expression, 0, nullptr, 0, &result), 1);
        return result;
    }

    RecordingPrompts prompts;
    PluginSession session;
    IHost host{};
    IWebViews webViews{};
    bool engineMakesViews = false;
    // Declared after session, host and engineMakesViews, because members are built in declaration
    // order. The lambda reads the flag on every call, so flipping it mid-test changes what
    // ZDWebViews yields.
    PluginEnvironment environment{session, &host,
                                  [this] { return engineMakesViews ? &webViews : nullptr; }};
};

TEST_F(PluginRuntime, LoadingChecksTheEntryPointsAndTheStatedAbi) {
    const struct {
        const char* name;
        QString path;
        QString problem;  // the start of the message; empty: loaded and initialised
        bool loaded;
    } cases[] = {
        {"registers its functions", testPlugin(3), {}, true},
        {"missing module", QStringLiteral("/nowhere/menu.so"),
         "Error due loading of plug-in dll\n\n/nowhere/menu.so", false},
        {"no MM_InitWrapper", testPlugin(1), "Can't find MM_InitWrapper entry in the dll\n\n", true},
        {"another ABI", testPlugin(4),
         "The plug-in was built for plug-in interface 2, but this studio offers interface 1.", true},
    };
    // Each case is followed by ClosePlugin so the next load starts with no module. Messages are
    // matched by prefix because some carry more text after it, such as the missing path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString problem = environment.LoadAndInitialise(c.path);
        if (c.problem.isEmpty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_TRUE(problem.startsWith(c.problem)) << problem.toStdString();
        // A missing MM_InitWrapper or a wrong ABI still leaves the module loaded until
        // ClosePlugin; only a module that cannot be opened leaves it null.
        EXPECT_EQ(session.LoadedPluginModule != nullptr, c.loaded);
        session.ClosePlugin();
    }
    // LoadAndInitialise returns its message rather than prompting.
    EXPECT_TRUE(prompts.records().empty()) << "the caller shows the message";
}

TEST_F(PluginRuntime, RegisteredFunctionsAreFoundByExactNameAndReportedWhenTheyFail) {
    ASSERT_EQ(environment.LoadAndInitialise(testPlugin(2)), "");
    EXPECT_TRUE(environment.functions().find("OpenDialog"));
    MMValue result = 0;
    // Kind 2 registered only "OpenDialog", so an exact lookup of ZD_OPEN_DIALOG_NAME misses; the
    // call returns 0 and prompts "not found".
    EXPECT_EQ(environment.functions().call(nullptr, ZD_OPEN_DIALOG_NAME, 0, nullptr, &result), 0);

    session.ClosePlugin();
    ASSERT_EQ(environment.LoadAndInitialise(testPlugin(3)), "");
    // The reload must not keep kind 2's "OpenDialog" entry. Kind 3's openDialog is found but
    // returns 0, which gives the "failed" prompt.
    EXPECT_FALSE(environment.functions().find("OpenDialog")) << "each load starts an empty map";
    EXPECT_EQ(environment.functions().call(nullptr, ZD_OPEN_DIALOG_NAME, 0, nullptr, &result), 0);
    EXPECT_EQ(prompts.messages(), QStringList({"\"openDialog\" function not found.",
                                               "\"openDialog\" function failed."}));
}

TEST_F(PluginRuntime, ExpressionsStandForTheHostItsNameAndTheWebViews) {
    EXPECT_STREQ(reinterpret_cast<const char*>(evaluate("ZDHostName")), "ZDExternalHost");
    EXPECT_EQ(evaluate("ZDHost"), reinterpret_cast<MMValue>(&host));
    // With the flag off, the callback gives null and the evaluator leaves the sentinel 7 in place.
    EXPECT_EQ(evaluate("ZDWebViews"), ZD_INT_TO_VALUE(7)) << "no engine: left alone";
    engineMakesViews = true;
    EXPECT_EQ(evaluate("ZDWebViews"), reinterpret_cast<MMValue>(&webViews));
    EXPECT_EQ(evaluate("zdhost"), ZD_INT_TO_VALUE(7)) << "names are case-sensitive";
}

// A notify sink whose table fills only the detach slot; it logs each reason so detach can be
// ordered against the session's signals.
struct RecordingSink : IPluginNotify {
    static void detach(IPluginNotify* self, int reason) {
        static_cast<RecordingSink*>(self)->events << QStringLiteral("detach %1").arg(reason);
    }
    static constexpr IPluginNotifyVtbl kTable{nullptr, &detach, nullptr, nullptr};
    RecordingSink() : IPluginNotify{&kTable} {}
    QStringList events;
};

TEST_F(PluginRuntime, ClosingTellsTheSinkThenTheWindowsThenFreesTheModule) {
    ASSERT_EQ(environment.LoadAndInitialise(testPlugin(3)), "");
    RecordingSink sink;
    session.PluginNotifySink = &sink;
    session.ActivePluginCommand = 314;
    // Reading LoadedPluginModule inside the handler shows that moduleUnloading fires while the
    // module is still loaded.
    QObject::connect(&session, &PluginSession::moduleUnloading, [&] {
        sink.events << (session.LoadedPluginModule ? "unloading, still loaded" : "unloading, gone");
    });
    QObject::connect(&session, &PluginSession::pluginClosed, [&] { sink.events << "closed"; });

    // Only the file name is compared, ignoring folder and letter case, so
    // "/elsewhere/ZD_BROKEN_PLUGIN_3.SO" matches the loaded kind 3.
    EXPECT_TRUE(session.RunsModuleNamed("/elsewhere/ZD_BROKEN_PLUGIN_3.SO")) << "letter case aside";
    EXPECT_FALSE(session.RunsModuleNamed(testPlugin(2)));
    // ClosePlugin returns the command that was active, then clears the sink and module and resets
    // the command to -1.
    EXPECT_EQ(session.ClosePlugin(), 314);
    EXPECT_EQ(sink.events, QStringList({"detach 0", "unloading, still loaded", "closed"}));
    EXPECT_FALSE(session.LoadedPluginModule);
    EXPECT_FALSE(session.PluginNotifySink);
    EXPECT_EQ(session.ActivePluginCommand, -1);
    EXPECT_FALSE(session.RunsModuleNamed(testPlugin(3))) << "nothing loaded";
}

// Lines are numbered from 1 with the blank second line counted, so the padded third name gets 3
// once its spaces and line break are trimmed.
TEST(PluginOrder, TheOrderFileNumbersLinesCountingBlankOnes) {
    TempHome home;
    QDir().mkpath(home.file("program/MXP"));
    Environment::overrideProgramFolder(home.file("program/"));
    QFile file(home.file("program/MXP/plugins.ord"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Zondrivet Tree Menu\r\n\r\n  Zondrivet Plain Menu  \n");
    file.close();
    PluginOrder::ImportOrderFile();
    const QString section = sectionPath(kPluginsOrderSection);
    EXPECT_EQ(RegistryHive::instance().readDword(section, "Zondrivet Tree Menu"), 1u);
    EXPECT_EQ(RegistryHive::instance().readDword(section, "Zondrivet Plain Menu"), 3u);
    // A blank line must not create an entry with an empty name.
    EXPECT_FALSE(RegistryHive::instance().readDword(section, ""));
    // Restores the real program folder for later tests.
    Environment::overrideProgramFolder({});
}

// The runtime's model must stay usable without a display: nothing here may
// pull in Qt's GUI libraries.
// A plug-in kept off after a crash stays off until its module changes; the
// entries of modules updated or removed since are dropped.
TEST(HeldOffPlugins, EntriesOfChangedOrRemovedModulesAreDropped) {
    TempHome home;
    const struct {
        const char* name;
        std::function<void(const QString&)> change;
        bool heldOff;
    } cases[] = {
        {"unchanged", [](const QString&) {}, true},
        {"updated",
         [](const QString& path) {
             QFile module(path);
             ASSERT_TRUE(module.open(QIODevice::Append) && module.write("v2", 2) == 2);
         },
         false},
        {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, false},
    };
    // Each module gets two bytes, is held off in that state, and then gets its case's change, so
    // DropStale sees one module untouched, one grown and one gone.
    for (const auto& c : cases) {
        const QString module = home.file(QStringLiteral("%1.so").arg(c.name));
        QFile file(module);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("v1", 2) == 2);
        file.close();
        ASSERT_TRUE(HeldOffPlugins::HoldOff(module));
        c.change(module);
    }
    // Only the unchanged module survives; its full path is the value name in the section.
    HeldOffPlugins::DropStale();
    EXPECT_EQ(RegistryHive::instance().valueNames(sectionPath(HeldOffPlugins::kSection)),
              QStringList{home.file("unchanged.so")});
    for (const auto& c : cases)
        EXPECT_EQ(HeldOffPlugins::IsHeldOff(home.file(QStringLiteral("%1.so").arg(c.name))), c.heldOff) << c.name;
}

// Reads Linux's /proc/self/maps, the list of files mapped into this process, and looks for the Qt
// 6 Gui and Widgets libraries by name.
TEST(PluginRuntimeLibraries, NoGuiLibraryIsLoaded) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray loaded = maps.readAll();
    EXPECT_FALSE(loaded.contains("libQt6Gui")) << "QtGui is loaded";
    EXPECT_FALSE(loaded.contains("libQt6Widgets")) << "QtWidgets is loaded";
}

}  // namespace
