/*
 * Tests the extension installer from package to data folder. Packages are built by running the
 * external mxpack tool on a manifest and files written under the temporary home, then installed
 * through CExtensionInstaller. Each result is read back from the data folder, the installed list
 * and the recorded prompts. Cases cover version conflicts, rollback by FileTransaction after a
 * failure or a killed child process, and refused destinations. They also cover links, oversized
 * stored manifests, shipped packages and the plug-in interface check.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "core/settings_store.h"
#include "extensions/extension_installer.h"
#include "extensions/file_transaction.h"
#include "extensions/manifest_paths.h"
#include "extensions/package_extraction.h"
#include "extensions/progress.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

namespace {

using Files = std::map<QString, QByteArray>;
using Entries = QList<QPair<QString, QString>>;  // source, destination

// Root name, version and flag (default "true") go in unescaped, so a case can put a zero character
// into a destination. There is one file element per entry, in the given order. The description
// sits in CDATA with surrounding spaces, which the installed description shows trimmed.
QByteArray manifestXml(const QString& name, const QString& version, const Entries& files,
                       const QString& kestrova = QStringLiteral("true")) {
    QString xml = QStringLiteral(
                      "<macromedia-extension name=\"%1\" version=\"%2\" kestrova=\"%3\">\n"
                      "  <products />\n"
                      "  <description><![CDATA[ Builds menus ]]></description>\n"
                      "  <files>\n")
                      .arg(name, version, kestrova);
    for (const auto& [source, destination] : files)
        xml += QStringLiteral("    <file source=\"%1\" destination=\"%2\" />\n").arg(source, destination);
    xml += QStringLiteral("  </files>\n</macromedia-extension>\n");
    return xml.toUtf8();
}

// Parent folders are created first. A failed ASSERT here only returns from this helper, so the
// calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// An unreadable or absent file reads as "<missing>", so comparing it with expected content fails
// visibly instead of matching an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file below `folder`, relative to it.
QStringList filesBelow(const QString& folder) {
    // Hidden files are included, and the list is sorted so comparisons do not depend on the order
    // directories are read in.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Logs "about N" before extension N changes and "changed" after a change, so tests can compare the
// order of notifications as a list.
class RecordingListener : public ExtensionChangeListener {
public:
    void extensionAboutToChange(int index) override { events << QStringLiteral("about %1").arg(index); }
    void extensionsChanged() override { events << QStringLiteral("changed"); }
    QStringList events;
};

class Installer : public ::testing::Test {
protected:
    // Shipped-package tests point the program folder into the temporary home. Clearing the
    // override keeps it from reaching later tests.
    void TearDown() override { Environment::overrideProgramFolder({}); }
    // Packs `manifest` (stored as `manifestFile`) and `files` with the package
    // tool, which is told to pack manifests it would refuse too.
    QString pack(const QString& manifestFile, const QByteArray& manifest, const Files& files,
                 const QString& outFolder = {}) {
        // Each manifest name gets its own source folder, so packages with different manifests
        // never share files. The tool is run as: pack --unchecked -C folder out manifest, then
        // each file path relative to folder. The output is named after the manifest, e.g.
        // "Menu2.mxi" becomes packages/Menu2.mxp unless another folder is given.
        const QString folder = home_.file("src/" + manifestFile + "/");
        writeFile(folder + manifestFile, manifest);
        QStringList args{QStringLiteral("pack"), QStringLiteral("--unchecked"), QStringLiteral("-C"), folder};
        const QString out = (outFolder.isEmpty() ? home_.file("packages") : outFolder) + '/' +
                            QFileInfo(manifestFile).completeBaseName() + ".mxp";
        QDir().mkpath(QFileInfo(out).path());
        args << out << folder + manifestFile;
        for (const auto& [path, content] : files) {
            writeFile(folder + path, content);
            args << path;
        }
        QProcess mxpack;
        mxpack.start(QStringLiteral(QUORVANE_BIN_DIR "/mxpack"), args);
        // A tool that does not finish or exits non-zero is only a non-fatal failure, with its
        // error output shown, and the path is still returned.
        EXPECT_TRUE(mxpack.waitForFinished());
        EXPECT_EQ(mxpack.exitCode(), 0) << mxpack.readAllStandardError().constData();
        return out;
    }
    QString packMenu(const QString& manifestFile, const QString& version, const QByteArray& plugin,
                     const Entries& extra = {}, const Files& extraFiles = {}) {
        // A backslash source names the file stored as bin/menu.so in the package. Extras are added
        // after the two standard entries.
        Entries entries{{"bin\\menu.so", "$app/Plugins/Menu"}, {"menu.gif", "$app/Plugins/Menu"}};
        entries += extra;
        Files files{{"bin/menu.so", plugin}, {"menu.gif", "GIF"}};
        // std::map::insert keeps existing keys, so an extra file cannot replace menu.so or
        // menu.gif.
        files.insert(extraFiles.begin(), extraFiles.end());
        return pack(manifestFile, manifestXml("Menu", version, entries), files);
    }
    // In these tests 1 means installed, 0 means refused or failed and -1 means the user declined.
    int install(const QString& package) {
        installer_.setPackagePath(package);
        return installer_.InstallPackage();
    }
    QString data(const QString& relative = {}) const { return Environment::dataFolder() + relative; }
    // Extraction folders live under the home's tmp folder, so an empty list means the installation
    // cleaned up after itself.
    QStringList tempLeftovers() const { return filesBelow(home_.file("tmp")); }
    const QList<PluginDescription>& installed() { return installer_.extensions().entries(); }

    TempHome home_;
    RecordingPrompts prompts_;
    CExtensionInstaller installer_;
};

// The flag is accepted in capitals. The manifest is stored under PluginInfo, and the described
// paths are relative to the data folder with a leading slash. With no order stored for the
// extension its order is 100. Removal by an index past the list gives -1, while a valid removal
// deletes every file and leaves the data folder empty.
TEST_F(Installer, InstallsListsAndRemoves) {
    RecordingListener listener;
    installer_.setListener(&listener);
    const QString package =
        pack("Menu.mxi",
             manifestXml("Menu", "1.0",
                         {{"bin\\menu.so", "$app/Plugins/Menu"},
                          {"menu.gif", "$app/Plugins/Menu"},
                          {"Docs\\readme.txt", "$app/Docs/readme.txt"}},
                         "TRUE"),
             {{"bin/menu.so", "SO"}, {"menu.gif", "GIF"}, {"Docs/readme.txt", "DOC"}});
    ASSERT_EQ(install(package), 1);
    EXPECT_TRUE(prompts_.messages().isEmpty());
    EXPECT_EQ(filesBelow(data()), (QStringList{"Docs/readme.txt", "PluginInfo/Menu.mxi",
                                               "Plugins/Menu/menu.gif", "Plugins/Menu/menu.so"}));
    EXPECT_EQ(readFile(data("Plugins/Menu/menu.so")), "SO");
    EXPECT_TRUE(tempLeftovers().isEmpty());
    ASSERT_EQ(installed().size(), 1);
    const PluginDescription& menu = installed()[0];
    EXPECT_EQ(menu.manifest, "/PluginInfo/Menu.mxi");
    EXPECT_EQ(menu.name, "Menu");
    EXPECT_EQ(menu.version, "1.0");
    EXPECT_EQ(menu.dll, "/Plugins/Menu/menu.so");
    EXPECT_EQ(menu.icon, "/Plugins/Menu/menu.gif");
    EXPECT_EQ(menu.description, "Builds menus");
    EXPECT_EQ(menu.order, 100);

    EXPECT_EQ(installer_.RemoveExtension(1, true), -1);
    EXPECT_EQ(installer_.RemoveExtension(0, false), 1);
    EXPECT_TRUE(installed().isEmpty());
    EXPECT_TRUE(QDir(data()).isEmpty());
    // The install notifies "changed" once, and the removal notifies "about 0" before its own
    // "changed".
    EXPECT_EQ(listener.events, (QStringList{"changed", "about 0", "changed"}));
}

// A different version asks first. "No" gives -1 and leaves version 1.0's files and entry as they
// were. "Yes" replaces everything: old.txt and Menu.mxi go, since the new package lists neither.
TEST_F(Installer, AnotherVersionIsReplacedOnlyWhenTheUserAgrees) {
    ASSERT_EQ(install(packMenu("Menu.mxi", "1.0", "SO1", {{"old.txt", "$app/Plugins/Menu"}},
                               {{"old.txt", "OLD"}})),
              1);
    const QString second = packMenu("Menu2.mxi", "2.0", "SO2");

    prompts_.answerMessages({Prompts::No});
    EXPECT_EQ(install(second), -1);
    ASSERT_EQ(prompts_.records().size(), 1u);
    EXPECT_EQ(prompts_.records()[0].text,
              "Version 1.0 of Menu plugin is already installed. Do you want to replace it with version 2.0?");
    EXPECT_EQ(prompts_.records()[0].caption, "Version Conflict");
    EXPECT_EQ(prompts_.records()[0].buttons, Prompts::Buttons::YesNo);
    EXPECT_EQ(readFile(data("Plugins/Menu/menu.so")), "SO1");
    EXPECT_EQ(installed()[0].version, "1.0");

    prompts_.answerMessages({Prompts::Yes});
    EXPECT_EQ(install(second), 1);
    EXPECT_EQ(filesBelow(data()), (QStringList{"PluginInfo/Menu2.mxi", "Plugins/Menu/menu.gif",
                                               "Plugins/Menu/menu.so"}));
    EXPECT_EQ(readFile(data("Plugins/Menu/menu.so")), "SO2");
    ASSERT_EQ(installed().size(), 1);
    EXPECT_EQ(installed()[0].version, "2.0");

    // The same version again is installed over the old one without a question.
    prompts_.clear();
    EXPECT_EQ(install(packMenu("Menu2.mxi", "2.0", "SO2b")), 1);
    EXPECT_TRUE(prompts_.messages().isEmpty());
    EXPECT_EQ(readFile(data("Plugins/Menu/menu.so")), "SO2b");
    EXPECT_TRUE(tempLeftovers().isEmpty());
}

// "Block" is a plain file where the new package needs a folder, so the upgrade fails only after
// version 1.0 was set aside. The expected list is version 1.0's files plus Block itself.
// LoadInstalled re-reads the stored manifests, showing that version 1.0 is back on disk and not
// just in memory.
TEST_F(Installer, FailedUpgradePutsTheInstalledVersionBack) {
    ASSERT_EQ(install(packMenu("Menu.mxi", "1.0", "SO1", {{"old.txt", "$app/Plugins/Menu"}},
                               {{"old.txt", "OLD"}})),
              1);
    QStringList expected = filesBelow(data()) << "Block";
    expected.sort();
    writeFile(data("Block"), "a file where a folder is needed");
    const QString second =
        packMenu("Menu2.mxi", "2.0", "SO2", {{"data.txt", "$app/Block/Sub"}}, {{"data.txt", "D"}});
    prompts_.answerMessages({Prompts::Yes});
    EXPECT_EQ(install(second), 0);
    EXPECT_EQ(prompts_.messages().last(), "CreateFullDirectory error");
    EXPECT_EQ(filesBelow(data()), expected);
    EXPECT_EQ(readFile(data("Plugins/Menu/menu.so")), "SO1");
    EXPECT_EQ(readFile(data("Plugins/Menu/old.txt")), "OLD");
    installer_.extensions().LoadInstalled(true);
    ASSERT_EQ(installed().size(), 1);
    EXPECT_EQ(installed()[0].version, "1.0");
    EXPECT_TRUE(tempLeftovers().isEmpty());
}

// The studio killed in the middle of an upgrade (here: a child process that
// ends without any clean-up after the first new file is half written).
TEST_F(Installer, AnUpgradeKilledMidwayIsRolledBackAtTheNextStart) {
    // The child does the first steps of an upgrade by hand: it sets aside the manifest and the
    // plug-in, notes the plug-in as being created and writes part of it. Exit status 0 means every
    // step worked.
    ASSERT_EQ(install(packMenu("Menu.mxi", "1.0", "SO1")), 1);
    const QStringList before = filesBelow(data());
    const pid_t child = fork();
    if (child == 0) {
        FileTransaction upgrade;
        const bool steps = upgrade.open() && upgrade.setAside(data("PluginInfo/Menu.mxi")) &&
                           upgrade.setAside(data("Plugins/Menu/menu.so")) &&
                           upgrade.creating(data("Plugins/Menu/menu.so"));
        QFile half(data("Plugins/Menu/menu.so"));
        // _exit skips destructors and exit handlers, so the transaction never gets to undo
        // anything, as in a killed process.
        _exit(steps && half.open(QIODevice::WriteOnly) && half.write("SO") == 2 && half.flush() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // With the manifest still set aside, the interrupted state is real before recovery is tried.
    ASSERT_FALSE(QFile::exists(data("PluginInfo/Menu.mxi"))) << "the kill left the upgrade half done";

    // Recovery reports true when it rolled something back: the set-aside files return and the
    // half-written plug-in is replaced. A second call finds nothing.
    EXPECT_TRUE(FileTransaction::recoverInterrupted());
    EXPECT_EQ(filesBelow(data()), before);
    EXPECT_EQ(readFile(data("Plugins/Menu/menu.so")), "SO1");
    EXPECT_FALSE(FileTransaction::recoverInterrupted()) << "nothing left to recover";
}

// What a package may not install is refused with the reason, and nothing is
// installed: a destination cut short by a zero, one that climbs out, a second
// manifest (it would show as an extension of its own), a file it lacks.
TEST_F(Installer, RefusedEntriesAreNamedWithTheirReason) {
    // Each case packs into its own folder named after it, so packages never overwrite one another.
    // The zero character appears in the message as \x00.
    const struct {
        const char* name;
        QString source;
        QString destination;
        QString reason;
    } cases[] = {
        {"zero", "menu.txt", QStringLiteral("$app/Plugins/Menu/menu.txt") + QChar(0) + ".so",
         "menu.txt to $app/Plugins/Menu/menu.txt\\x00.so: its destination holds a control character"},
        {"climbs", "menu.txt", "$app/../../outside", "menu.txt to $app/../../outside: it would go outside the "
                                                     "extensions' folder"},
        {"manifest", "Other.mxi", "$app/PluginInfo",
         "Other.mxi to $app/PluginInfo: it would go among the installed extensions' manifests"},
        {"missing", "absent.txt", "$app/Plugins/Menu", "absent.txt to $app/Plugins/Menu: the package holds no such file"},
    };
    for (const auto& c : cases) {
        const Entries entries{{"bin\\menu.so", "$app/Plugins/Menu"}, {c.source, c.destination}};
        // The package holds menu.txt and Other.mxi, so in the first three cases only the
        // destination decides the refusal. absent.txt is really absent.
        const QString package = pack("Menu.mxi", manifestXml("Menu", "1.0", entries),
                                     {{"bin/menu.so", "SO"}, {"menu.txt", "T"}, {"Other.mxi", "<x/>"}},
                                     home_.file(QStringLiteral("packages/") + c.name));
        prompts_.clear();
        EXPECT_EQ(install(package), 0) << c.name;
        EXPECT_EQ(prompts_.messages(),
                  QStringList{"The extension cannot be installed: its manifest lists files it may not install.\n" +
                              c.reason})
            << c.name;
        EXPECT_EQ(filesBelow(data()), QStringList()) << c.name;
    }
}

// A progress window that ends the process on the spot, with no clean-up at
// all, when the installation reaches the step it names.
class KillingProgress : public Progress {
public:
    explicit KillingProgress(QString fatalStep) : fatalStep_(std::move(fatalStep)) {}
    void SetStatusText(const QString& text) override {
        if (text == fatalStep_) ::raise(SIGKILL);
    }
    void SetRange(int) override {}
    void SetStep(int) override {}
    void StepIt(int) override {}

private:
    QString fatalStep_;
};

// Ten upgrades killed where they leave the most behind (the package extracted,
// the old files set aside), then what a start does: the data folder is as
// before and no extraction folder is left but the one a running studio holds.
TEST_F(Installer, KilledInstallationsLeaveNothingBehindOnceTheStudioStarts) {
    ASSERT_EQ(install(packMenu("Menu.mxi", "1.0", "SO1")), 1);
    const QStringList before = filesBelow(data());
    const QString upgrade = packMenu("Menu.mxi", "2.0", "SO2");
    const QDir temp(home_.file("tmp"));
    // Each child is killed at the same step, and each leaves its own extraction folder, ten in
    // all.
    for (int i = 0; i < 10; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            installer_.setProgressWindows([](const QString&, const QString&) {
                return std::make_unique<KillingProgress>(QStringLiteral("Copying data..."));
            });
            prompts_.answerMessages({Prompts::Yes});
            install(upgrade);
            // Reached only if the install never set the fatal status. The parent's SIGKILL check
            // then fails.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "install " << i;
    }
    ASSERT_EQ(temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 10);

    // `running` holds an extraction of its own while recovery and clean-up run.
    // RemoveLeftExtractionFolders reports the ten it removed and leaves this live one.
    const std::optional<ExtractedPackage> running = ExtractPackage(upgrade, nullptr).package;
    ASSERT_TRUE(running);
    EXPECT_TRUE(FileTransaction::recoverInterrupted());
    EXPECT_EQ(RemoveLeftExtractionFolders(), 10);
    EXPECT_EQ(temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(running->dir->path()).fileName()});
    EXPECT_EQ(filesBelow(data()), before);
    EXPECT_EQ(readFile(data("Plugins/Menu/menu.so")), "SO1");
}

// The transaction folder belongs to the studio installing: another studio
// starting meanwhile neither rolls it back nor starts a second installation.
// A folder whose journal is gone (its transaction was over) just goes.
TEST_F(Installer, ARunningInstallationIsNeverTakenForALeftOne) {
    // While this transaction is open its journal exists, so recovery in the same data folder does
    // nothing and a second open fails. The running installation's new file is kept.
    FileTransaction running;
    ASSERT_TRUE(running.open());
    ASSERT_TRUE(running.creating(data("new.txt")));
    writeFile(data("new.txt"), "N");
    EXPECT_FALSE(FileTransaction::recoverInterrupted());
    FileTransaction second;
    EXPECT_FALSE(second.open());
    EXPECT_EQ(readFile(data("new.txt")), "N");
    EXPECT_TRUE(QFile::exists(data(".install-journal/journal")));

    // Rolling back removes the file the transaction noted as created. A numbered file left with no
    // journal counts as nothing to undo, and recovery just deletes the folder.
    running.rollback();
    EXPECT_FALSE(QFile::exists(data("new.txt")));
    writeFile(data(".install-journal/0"), "a file the last run kept");
    EXPECT_FALSE(FileTransaction::recoverInterrupted()) << "nothing to undo";
    EXPECT_FALSE(QFileInfo::exists(data(".install-journal")));
}

TEST_F(Installer, RemovalKeepsFilesAnotherExtensionListsAndFollowsTheOrder) {
    // Orders stored before installing make Beta list first even though Alpha is installed first.
    // Both manifests list Shared/shared.txt.
    RegistryHive::instance().writeDword(sectionPath(kPluginsOrderSection), "Beta", 1);
    RegistryHive::instance().writeDword(sectionPath(kPluginsOrderSection), "Alpha", 2);
    const Entries shared{{"shared.txt", "$app/Shared"}};
    ASSERT_EQ(install(pack("Alpha.mxi", manifestXml("Alpha", "1", Entries{{"a.so", "$app/Alpha"}} + shared),
                           {{"a.so", "A"}, {"shared.txt", "S"}})),
              1);
    ASSERT_EQ(install(pack("Beta.mxi", manifestXml("Beta", "1", Entries{{"b.so", "$app/Beta"}} + shared),
                           {{"b.so", "B"}, {"shared.txt", "S"}})),
              1);
    ASSERT_EQ(installed().size(), 2);
    EXPECT_EQ(installed()[0].name, "Beta");
    EXPECT_EQ(installed()[1].name, "Alpha");

    // Removing Alpha, at index 1, keeps shared.txt because Beta still lists it. Alpha's own folder
    // goes.
    EXPECT_EQ(installer_.RemoveExtension(1, false), 1);
    EXPECT_EQ(filesBelow(data()), (QStringList{"Beta/b.so", "PluginInfo/Beta.mxi", "Shared/shared.txt"}));
    EXPECT_FALSE(QDir(data("Alpha")).exists());
    ASSERT_EQ(installed().size(), 1);
    EXPECT_EQ(installed()[0].name, "Beta");
}

// Each case packs e.mxi holding only a.so. `messages` is what the user is shown, and may be empty
// when the refusal raises no prompt. `reason` must be a substring of failureReason, and an empty
// reason is contained in any string. A 300-character name gets only the generic format message.
TEST_F(Installer, ManifestsThatCannotBeInstalled) {
    const QString kNoFiles = "The extension's manifest lists no file that can be installed.";
    const QString kRefused = "The extension cannot be installed: its manifest lists files it may not install.\n";
    const QString kOutside = "it would go outside the extensions' folder";
    const QString kMissing = "the package holds no such file";
    const Files files{{"a.so", "A"}};
    const QByteArray description = "<description>d</description>";
    const QByteArray fileList = "<files><file source='a.so' destination='$x/P'/></files>";
    const struct {
        const char* name;
        QByteArray manifest;
        QStringList messages;
        // Part of the reason the Plugin Manager gives under its own message.
        const char* reason = "";
    } cases[] = {
        {"not for this studio", manifestXml("Other", "1", {{"a.so", "$x/P"}}, "maybe"),
         {"\"Other\" extension is incompatible with current version of Kestrova."},
         "line 1: the root element must carry kestrova=\"true\""},
        {"description first", "<e kestrova='true' name='E'>" + description + fileList + "</e>", {},
         "e.mxi, line 1: description must not be the root's first element"},
        {"no files", "<e kestrova='true' name='E'><p />" + description + "</e>", {}, "no files element"},
        {"empty file list", "<e kestrova='true' name='E'><p />" + description + "<files></files></e>", {kNoFiles},
         "files lists no file to install"},
        {"not a document", "<e kestrova='true' name='E'><products/>" + description + fileList + "</e>", {}},
        {"climbing destination", manifestXml("E", "1", {{"a.so", "$x/../../evil.so"}}),
         {kRefused + "a.so to $x/../../evil.so: " + kOutside}},
        {"drive destination", manifestXml("E", "1", {{"a.so", "$x/C:/Tools/a.so"}}),
         {kRefused + "a.so to $x/C:/Tools/a.so: " + kOutside}},
        {"rooted destination", manifestXml("E", "1", {{"a.so", "$x//tmp/a.so"}}),
         {kRefused + "a.so to $x//tmp/a.so: " + kOutside}},
        {"nothing after the first segment", manifestXml("E", "1", {{"a.so", "$x/"}}),
         {kRefused + "a.so to $x/: " + kOutside}},
        // sources name files of this package only
        {"absolute source", manifestXml("E", "1", {{"/etc/passwd", "$x/P"}}),
         {kRefused + "/etc/passwd to $x/P: " + kMissing}},
        {"climbing source", manifestXml("E", "1", {{"..\\..\\a.so", "$x/P"}}),
         {kRefused + "..\\..\\a.so to $x/P: " + kMissing}},
        {"source not in the package", manifestXml("E", "1", {{"b.so", "$x/P"}}), {kRefused + "b.so to $x/P: " + kMissing},
         "source \"b.so\" is not in the package"},
        {"plug-in file not installed", manifestXml("E", "1", {{"a.so", ""}, {"a.so", "$x/P/copy.txt"}}),
         {"The plug-in file a.so of \"E\" is not among the files the package installs."}},
        {"name too long", manifestXml(QString(300, 'n'), "1", {{"a.so", "$x/P"}}), {"Incorrect format of file?"}},
    };
    for (const auto& c : cases) {
        prompts_.clear();
        EXPECT_EQ(install(pack("e.mxi", c.manifest, files)), 0) << c.name;
        EXPECT_EQ(prompts_.messages(), c.messages) << c.name;
        EXPECT_TRUE(installer_.failureReason().contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << qPrintable(installer_.failureReason());
        EXPECT_TRUE(filesBelow(data()).isEmpty()) << c.name;
        EXPECT_TRUE(tempLeftovers().isEmpty()) << c.name;
    }
    // None of the climbing or absolute destinations wrote anything next to the home.
    EXPECT_FALSE(QFile::exists(home_.file("evil.so")));
}

// Installing the same extension again under its own manifest name succeeds. Another extension
// using that manifest name is refused, and nothing of it is written.
TEST_F(Installer, APackageMayNotTakeTheManifestNameOfAnotherExtension) {
    ASSERT_EQ(install(pack("Alpha.mxi", manifestXml("Alpha", "1", {{"a.so", "$app/Alpha"}}), {{"a.so", "A"}})), 1);
    ASSERT_EQ(install(pack("Alpha.mxi", manifestXml("Alpha", "1", {{"a.so", "$app/Alpha"}}), {{"a.so", "A2"}})), 1)
        << "the same extension again";
    prompts_.clear();
    EXPECT_EQ(install(pack("Alpha.mxi", manifestXml("Other", "1", {{"o.so", "$app/Other"}}), {{"o.so", "O"}})), 0);
    EXPECT_EQ(prompts_.messages(), QStringList{"The extension \"Other\" cannot be installed: its manifest "
                                               "Alpha.mxi belongs to the installed extension \"Alpha\"."});
    EXPECT_EQ(filesBelow(data()), (QStringList{"Alpha/a.so", "PluginInfo/Alpha.mxi"}));
}

// A link planted in the data folder must not carry an installation's writes or
// a removal's deletions outside it.
// Stored manifests made before the bounds, or by hand: one that would cost every
// start seconds and gigabytes, or make the windows unusable, is not listed.
TEST_F(Installer, OverlargeStoredManifestsAreNotListed) {
    // The huge manifest is a normal one padded with 1 << 20 spaces, and the long one has a
    // 5000-character name. Only "Fine" is listed, and the others are skipped without any message.
    writeFile(data("PluginInfo/huge.mxi"),
              manifestXml("Huge", "1", {{"a.so", "$x/P"}}) + QByteArray(1 << 20, ' '));
    writeFile(data("PluginInfo/long.mxi"), manifestXml(QString(5000, 'n'), "1", {{"a.so", "$x/P"}}));
    writeFile(data("PluginInfo/fine.mxi"), manifestXml("Fine", "1", {{"a.so", "$x/P"}}));
    installer_.extensions().LoadInstalled(true);
    ASSERT_EQ(installed().size(), 1);
    EXPECT_EQ(installed()[0].name, "Fine");
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// Plugins is replaced by a link to a folder outside the data folder, so the install is refused and
// the outside folder still holds only its own file.
TEST_F(Installer, LinksInTheDataFolderAreNotFollowedOutOfIt) {
    const QString outside = home_.file("outside/");
    writeFile(outside + "a.so", "precious");
    QDir().mkpath(data());
    ASSERT_TRUE(QFile::link(outside, data("Plugins")));
    EXPECT_EQ(install(packMenu("menu.mxi", "1", "PLUGIN")), 0);
    EXPECT_EQ(filesBelow(outside), QStringList{"a.so"});
    QFile::remove(data("Plugins"));

    ASSERT_EQ(install(pack("Alpha.mxi", manifestXml("Alpha", "1", {{"a.so", "$app/Alpha"}}), {{"a.so", "A"}})), 1);
    ASSERT_TRUE(QDir(data("Alpha")).removeRecursively());
    // Alpha is then a link to the same outside folder. Removal reports success but the outside
    // a.so keeps its content, and the one message names the data-folder path it refers to.
    ASSERT_TRUE(QFile::link(outside, data("Alpha")));
    prompts_.clear();
    EXPECT_EQ(installer_.RemoveExtension(0, true), 1);
    EXPECT_EQ(readFile(outside + "a.so"), "precious");
    ASSERT_EQ(prompts_.messages().size(), 1);
    EXPECT_TRUE(prompts_.messages()[0].contains(data("Alpha/a.so"))) << prompts_.messages()[0].toStdString();
}

// In these cases the leading segment ($app, $x or a drive) stands for the data folder. A final
// segment with a dot is taken as the file name, and otherwise the source's last name part is
// appended. A rooted, drive or climbing rest, an empty rest, or a source that climbs gives no
// target.
TEST(ManifestDestination, ResolvesInsideTheDataFolderOnly) {
    const struct {
        const char* source;
        const char* destination;
        std::optional<QString> target;
    } cases[] = {
        {"bin\\menu.dll", "$app/Configuration/Plugins", "Configuration/Plugins/menu.dll"},
        {"bin\\menu.dll", "$x\\Plugins\\", "Plugins/menu.dll"},
        {"any.so", "$x/readme.txt", "readme.txt"},
        {"a.so", "C:\\Tools", "Tools/a.so"},
        {"a.so", "readme.txt", "readme.txt"},
        {"a.so", "$x/C:/Tools/app.exe", std::nullopt},
        {"a.so", "$x//etc/passwd", std::nullopt},
        {"a.so", "$x/../up", std::nullopt},
        {"a.so", "$x/a/../../up.txt", std::nullopt},
        {"a.so", "$x/", std::nullopt},
        {"a.so", "..", std::nullopt},
        {"x\\..", "$x/Plugins", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveManifestDestination(c.source, c.destination), c.target) << c.destination;
}

// With no MXP folder there is nothing to install and the result is 0. Two packages give 1 with
// both installed. Then a broken package that sorts before Alpha is added and Beta removed. The run
// stops at the first failure with the format message, so Beta is not installed again.
TEST_F(Installer, ShippedPackagesInstallInNameOrderAndStopAtAFailure) {
    const QString program = home_.file("program/");
    Environment::overrideProgramFolder(program);
    EXPECT_EQ(InstallShippedPackages(installer_), 0);

    pack("Alpha.mxi", manifestXml("Alpha", "1", {{"a.so", "$x/A"}}), {{"a.so", "A"}}, program + "MXP");
    pack("Beta.mxi", manifestXml("Beta", "1", {{"b.so", "$x/B"}}), {{"b.so", "B"}}, program + "MXP");
    EXPECT_EQ(InstallShippedPackages(installer_), 1);
    EXPECT_EQ(installed().size(), 2);

    writeFile(program + "MXP/Aardvark.mxp", "not a package");
    EXPECT_EQ(installer_.RemoveExtension(1, true), 1);
    EXPECT_EQ(InstallShippedPackages(installer_), 0);
    EXPECT_EQ(prompts_.messages(), QStringList{"Incorrect format of file?"});
    EXPECT_EQ(installed().size(), 1);
}

// At the first start of a new version the installer's list is still empty: the
// shipped package must be checked against what the last version installed.
TEST_F(Installer, AShippedNewerVersionReplacesTheInstalledOne) {
    // The upgrade package is moved into the program's MXP folder. A fresh installer, whose list
    // starts empty, still asks about version 1.0 and replaces it once the answer is "Yes".
    ASSERT_EQ(install(packMenu("Menu.mxi", "1.0", "SO1", {{"old.txt", "$app/Plugins/Menu"}},
                               {{"old.txt", "OLD"}})),
              1);
    const QString program = home_.file("program/");
    Environment::overrideProgramFolder(program);
    const QString second = packMenu("Menu2.mxi", "2.0", "SO2");
    QDir().mkpath(program + "MXP");
    ASSERT_TRUE(QFile::rename(second, program + "MXP/Menu2.mxp"));

    CExtensionInstaller atStart;
    prompts_.clear();
    prompts_.answerMessages({Prompts::Yes});
    EXPECT_EQ(InstallShippedPackages(atStart), 1);
    EXPECT_EQ(prompts_.messages(), QStringList{"Version 1.0 of Menu plugin is already installed. "
                                               "Do you want to replace it with version 2.0?"});
    EXPECT_EQ(filesBelow(data()), (QStringList{"PluginInfo/Menu2.mxi", "Plugins/Menu/menu.gif",
                                               "Plugins/Menu/menu.so"}));
    ASSERT_EQ(atStart.extensions().size(), 1);
    EXPECT_EQ(atStart.extensions().at(0).version, "2.0");
}

// With no path answered the result is -1. Each call records one prompt, and the first is an
// open-file dialog captioned "Select File".
TEST_F(Installer, BrowseAndInstallAsksForAPackage) {
    EXPECT_EQ(installer_.BrowseAndInstall(), -1);
    prompts_.answerPaths({packMenu("Menu.mxi", "1.0", "SO")});
    EXPECT_EQ(installer_.BrowseAndInstall(), 1);
    ASSERT_EQ(prompts_.records().size(), 2u);
    EXPECT_EQ(prompts_.records()[0].kind, RecordingPrompts::Kind::OpenFile);
    EXPECT_EQ(prompts_.records()[0].text, "Select File");
    EXPECT_EQ(installed().size(), 1);
}

}  // namespace

// A plug-in that states it needs a newer plug-in interface would fail when
// run: its package is refused before anything is copied. One that needs ours
// installs.
TEST_F(Installer, RefusesAPluginThatNeedsANewerPluginInterface) {
    // module reads a prebuilt test plug-in's bytes, which become menu.so in the package. The first
    // is refused before anything is copied or left in tmp. The second installs with no message.
    const auto module = [](const char* name) { return readFile(QStringLiteral(QUORVANE_TEST_PLUGIN_DIR "/") + name); };
    ASSERT_EQ(install(packMenu("Menu.mxi", "1.0", module("zd_broken_plugin_5.so"))), 0);
    EXPECT_EQ(prompts_.messages(),
              QStringList{"The extension \"Menu\" needs version 4 of the plug-in interface, but this version of "
                          "Zondrivet Quorvane offers version 3. Update Zondrivet Quorvane to install it."});
    EXPECT_TRUE(installed().isEmpty());
    EXPECT_TRUE(filesBelow(data()).isEmpty());
    EXPECT_TRUE(tempLeftovers().isEmpty());

    prompts_.clear();
    ASSERT_EQ(install(packMenu("Menu.mxi", "1.0", module("zd_c_plugin.so"))), 1);
    EXPECT_TRUE(prompts_.messages().isEmpty());
}
