/*
 * Installs the build into a staging folder with cmake --install and DESTDIR, then checks what
 * landed there. It checks the exact file list, the bin link, the icon sizes, and the desktop
 * entry, metainfo and MIME caches through the desktop's own validators. It checks that the staged
 * studio loads its engine from its own lib folder and installs the shipped packages, and that help
 * and version need no display. It also builds the SDK examples against the staged kit, matches
 * manual pages to --help, and runs the uninstall script. All programs start through run(), with
 * merged output and a two-minute limit.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "core/settings_store.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "support/temp_home.h"

namespace {

// A reverse-domain id that names the desktop entry, the icons, the metainfo and the MIME package
// files.
const QString kId = QStringLiteral("com.zondrivet.Quorvane");
// cmake --install rewrites this file in the build folder, listing every path it installed.
const QString kManifest = QStringLiteral(QUORVANE_BUILD_DIR "/install_manifest.txt");

struct Finished {
    // -1 marks a run that timed out or crashed, but also one that really exited with -1.
    int exitCode = -1;
    QString output;  // standard output and error together
};

Finished run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        const QString& folder = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Finished result;
    // On a timeout the output holds the program name and Qt's error string, so an ASSERT on exit
    // code 0 fails with that text.
    if (!process.waitForFinished(120000)) {
        result.output = program + QStringLiteral(" did not finish: ") + process.errorString();
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    // A crashed process has no meaningful exit code, so it is folded into -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and link below `root`, relative to it, sorted.
QStringList filesBelow(const QString& root) {
    QStringList files;
    // Without QDir::Dirs only entries that are not folders are listed. System also lists broken
    // symbolic links, and Hidden lists dot files.
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Installs the build into a staging folder (as `make install DESTDIR=...`
// does) under the prefix /usr. The build folder's own install manifest, if
// any, is put back afterwards, so a real install can still be uninstalled.
class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty result means there was no manifest, and TearDown then leaves none behind.
        savedManifest = readAll(kManifest);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // DESTDIR is put in front of every install path, so prefix /usr lands in stage/usr.
        environment.insert("DESTDIR", stage);
        const Finished install = run("cmake", {"--install", QUORVANE_BUILD_DIR, "--prefix", "/usr"},
                                environment);
        ASSERT_EQ(install.exitCode, 0) << qPrintable(install.output);
        // The copy sits in home, which the uninstall test uses as the script's working folder.
        ASSERT_TRUE(QFile::copy(kManifest, home.file("install_manifest.txt")));
    }

    void TearDown() override {
        // The manifest now lists staging paths; it is removed and the saved one written back only
        // if there was one.
        QFile::remove(kManifest);
        if (!savedManifest.isEmpty()) {
            QFile file(kManifest);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(savedManifest) == savedManifest.size());
        }
    }

    // prefix ends with a slash, so relative must not start with one.
    QString installed(const QString& relative) const { return prefix + relative; }

    TempHome home;
    const QString stage = home.file("stage");
    const QString prefix = stage + "/usr/";
    QByteArray savedManifest;
};

}  // namespace

TEST_F(InstalledTree, HoldsTheProgramItsLibraryTheSdkAndTheDesktopFiles) {
    const QStringList expected = {
        "bin/mxpack",
        "bin/quorvane",
        "include/quorvane/quorvane_plugin.h",
        "lib/cmake/QuorvanePlugin/QuorvanePluginConfig.cmake",
        "lib/cmake/QuorvanePlugin/QuorvanePluginConfigVersion.cmake",
        "lib/quorvane/MXP/menu_builder.mxp",
        "lib/quorvane/MXP/plugins.ord",
        "lib/quorvane/MXP/site_map.mxp",
        "lib/quorvane/libdesignengine.so",
        "lib/quorvane/quorvane",
        "share/applications/" + kId + ".desktop",
        "share/icons/hicolor/256x256/apps/" + kId + ".png",
        "share/icons/hicolor/48x48/apps/" + kId + ".png",
        "share/icons/hicolor/scalable/apps/" + kId + ".svg",
        "share/man/man1/mxpack.1.gz",
        "share/man/man1/quorvane.1.gz",
        "share/metainfo/" + kId + ".metainfo.xml",
        "share/mime/packages/" + kId + ".xml",
        "share/pkgconfig/quorvane-plugin.pc",
    };
    // Both lists are sorted and joined line by line, so a mismatch prints as two readable lists.
    EXPECT_EQ(filesBelow(prefix).join('\n'), expected.join('\n'));
    // symLinkTarget gives an absolute path, which is compared with the real program's canonical
    // path.
    EXPECT_EQ(QFileInfo(installed("bin/quorvane")).symLinkTarget(),
              QFileInfo(installed("lib/quorvane/quorvane")).canonicalFilePath());
    for (int size : {48, 256}) {
        // arg(size) fills both %1 markers, so 48 gives "48x48".
        const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + kId + ".png"));
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
}

TEST_F(InstalledTree, TheDesktopEntryMetainfoAndFileTypeValidate) {
    const QString entry = installed("share/applications/" + kId + ".desktop");
    const Finished desktop = run("desktop-file-validate", {entry});
    EXPECT_EQ(desktop.exitCode, 0);
    // The validator prints nothing when there are neither errors nor warnings.
    EXPECT_EQ(desktop.output, "") << "no warnings either";
    EXPECT_TRUE(readAll(entry).contains(
        "\nMimeType=text/html;application/xhtml+xml;application/x-quorvane-extension;\n"));

    const Finished metainfo = run("appstreamcli", {"validate", "--no-net", "--pedantic",
                                                   installed("share/metainfo/" + kId + ".metainfo.xml")});
    EXPECT_EQ(metainfo.exitCode, 0) << qPrintable(metainfo.output);
    EXPECT_TRUE(readAll(installed("share/metainfo/" + kId + ".metainfo.xml"))
                    .contains("<release version=\"" QUORVANE_VERSION "\""));

    // The desktop's caches, refreshed as a live install does, map *.mxp to our
    // type and our type to the studio.
    const Finished caches =
        run("cmake", {"-DPREFIX=" + prefix, "-P", QUORVANE_SOURCE_DIR "/cmake/desktop_caches.cmake"});
    // The script's exit code alone would hide a cache tool that failed, so its output is checked
    // for that phrase as well.
    EXPECT_EQ(caches.exitCode, 0) << qPrintable(caches.output);
    EXPECT_FALSE(caches.output.contains("could not refresh")) << qPrintable(caches.output);
    EXPECT_TRUE(readAll(installed("share/mime/globs2")).contains("application/x-quorvane-extension:*.mxp"));
    EXPECT_TRUE(readAll(installed("share/applications/mimeinfo.cache"))
                    .contains("application/x-quorvane-extension=" + kId.toUtf8() + ".desktop;"));
}

TEST_F(InstalledTree, TheInstalledStudioFindsItsEngineAndInstallsTheShippedPackages) {
    // Placed among the shipped packages, so it must be installed on first start like the rest.
    ASSERT_TRUE(QFile::copy(QUORVANE_TEST_PLUGIN_DIR "/plain_menu.mxp",
                            installed("lib/quorvane/MXP/plain_menu.mxp")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The dynamic linker names every library the studio maps, the engine too.
    environment.insert("LD_DEBUG", "files");
    environment.insert("LD_DEBUG_OUTPUT", home.file("ld"));
    // With --screenshot the studio draws, writes the image and exits by itself; offscreen needs no
    // display.
    const Finished studio = run(installed("bin/quorvane"), {"--screenshot", home.file("shot.png")}, environment);
    ASSERT_EQ(studio.exitCode, 0) << qPrintable(studio.output);
    EXPECT_TRUE(QFileInfo::exists(home.file("shot.png")));

    QByteArray loaded;
    for (const QString& log : QDir(home.path()).entryList({"ld.*"})) loaded += readAll(home.file(log));
    EXPECT_TRUE(loaded.contains("file=" + installed("lib/quorvane/libdesignengine.so").toUtf8()));
    // One module from each of the three shipped packages, each found under the data folder after
    // the first start.
    for (const char* module : {"PlainMenu/zd_c_plugin.so", "MenuBuilder/zd_menu_builder.so", "SiteMap/zd_site_map.so"})
        EXPECT_TRUE(QFileInfo::exists(Environment::dataFolder() + "Plugins/" + module)) << module;
    RegistryHive hive(Environment::registryFilePath());
    // This setting holds the studio version once the shipped plug-ins have been installed.
    EXPECT_EQ(hive.readString(sectionPath({}), "Init Plugins Installed"), QByteArray(QUORVANE_VERSION));
}

TEST_F(InstalledTree, HelpAndVersionNeedNoDisplay) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, a start that tried to open a window could not succeed;
    // exit codes 0 and 2 show that these options are answered first.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(variable);
    const Finished version = run(installed("bin/quorvane"), {"--version"}, environment);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "Zondrivet Quorvane " QUORVANE_VERSION "\n");
    const Finished help = run(installed("bin/quorvane"), {"--help"}, environment);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith("Usage: quorvane [options] [file...]\n")) << qPrintable(help.output);
    const Finished wrong = run(installed("bin/quorvane"), {"--wrong"}, environment);
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.output.startsWith("quorvane: Unknown option 'wrong'.")) << qPrintable(wrong.output);
}

// The kit's examples build against the installed kit alone, with its CMake
// package, into packages the installer accepts; pkg-config finds the header.
TEST_F(InstalledTree, TheExamplePluginsBuildWithTheInstalledKit) {
    const QString build = home.file("examples");
    // CMAKE_PREFIX_PATH points at the staged prefix, so find_package can only find the staged
    // QuorvanePlugin config files.
    const Finished configure = run("cmake", {"-S", QUORVANE_SOURCE_DIR "/sdk/examples", "-B", build, "-G", "Ninja",
                                             "-DCMAKE_PREFIX_PATH=" + prefix});
    ASSERT_EQ(configure.exitCode, 0) << qPrintable(configure.output);
    const Finished made = run("cmake", {"--build", build});
    ASSERT_EQ(made.exitCode, 0) << qPrintable(made.output);
    // mxpack check exits with 0 and prints nothing for a package with no problems.
    for (const QString package : {"hello_c/hello.mxp", "page_info_qt/page_info.mxp"}) {
        const Finished check = run(installed("bin/mxpack"), {"check", build + "/" + package});
        EXPECT_EQ(check.exitCode, 0) << qPrintable(package + ": " + check.output);
        EXPECT_EQ(check.output, "") << "no warnings either";
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // pkg-config then sees only the staged quorvane-plugin.pc.
    environment.insert("PKG_CONFIG_PATH", installed("share/pkgconfig"));
    const Finished flags = run("pkg-config", {"--cflags", "quorvane-plugin"}, environment);
    ASSERT_EQ(flags.exitCode, 0) << qPrintable(flags.output);
    QStringList arguments = flags.output.trimmed().split(' ', Qt::SkipEmptyParts);
    // Builds hello.c as a shared module with hidden symbols; the plug-in header comes only through
    // the pkg-config flags.
    arguments << "-shared" << "-fPIC" << "-fvisibility=hidden" << "-o" << home.file("hello.so")
              << QUORVANE_SOURCE_DIR "/sdk/examples/hello_c/hello.c";
    const Finished compiled = run("cc", arguments);
    EXPECT_EQ(compiled.exitCode, 0) << qPrintable(flags.output + compiled.output);
}

// Each program's manual page describes every option its --help lists.
TEST_F(InstalledTree, TheManualPagesCoverEveryOption) {
    for (const QString program : {"quorvane", "mxpack"}) {
        const Finished help = run(installed("bin/" + program), {"--help"});
        ASSERT_EQ(help.exitCode, 0) << qPrintable(program);
        const Finished page = run("gzip", {"-dc", installed("share/man/man1/" + program + ".1.gz")});
        ASSERT_EQ(page.exitCode, 0) << qPrintable(page.output);
        // roff writes hyphens as "\-", so with backslashes removed "\-\-screenshot" reads as
        // "--screenshot".
        const QString roff = QString(page.output).remove('\\');
        // Matches "--" followed by at least two lowercase letters or dashes, so "--help" in the
        // help text is checked too.
        const QRegularExpression longOption(QStringLiteral("--[a-z][a-z-]+"));
        for (const QRegularExpressionMatch& option : longOption.globalMatch(help.output))
            EXPECT_TRUE(roff.contains(option.captured())) << qPrintable(program + " " + option.captured());
    }
}

TEST_F(InstalledTree, UninstallRemovesExactlyWhatWasInstalled) {
    // A package the install manifest does not list, standing in for one the user added.
    const QString extra = installed("lib/quorvane/MXP/mine.mxp");
    QFile file(extra);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DESTDIR", stage);
    const auto uninstall = [&] {
        // Runs in home, where SetUp put the copy of the install manifest.
        return run("cmake", {"-P", QUORVANE_SOURCE_DIR "/cmake/uninstall.cmake"}, environment, home.path());
    };
    const Finished first = uninstall();
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.output);
    // Only the unlisted file remains, together with the folders that hold it.
    EXPECT_EQ(filesBelow(stage).join(' '), "usr/lib/quorvane/MXP/mine.mxp") << "a package of the user's stays";
    ASSERT_TRUE(QFile::remove(extra));
    // Once that file is gone, a second run also removes the folders left empty.
    ASSERT_EQ(uninstall().exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(installed("lib/quorvane"))) << "its folders go once empty";
}
