/*
 * Runs the built mxpack command-line tool as a child process and checks its exit codes, standard
 * output and standard error when it packs, lists, extracts and checks packages. Each test builds
 * its inputs under a TempHome folder with writeFile, calls mxpack with an argument list and
 * inspects the returned ToolRun. readFile reads results back. kGoodManifest is a manifest that the
 * check command accepts, and its byte size is also the size that list prints for it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "support/temp_home.h"

namespace {

// Outcome of one tool run: the exit code plus the whole of standard output and standard error,
// each decoded as UTF-8.
struct ToolRun {
    int exitCode;
    QString output;
    QString errors;
};

// Starts the tool from the build's binary folder and blocks until it exits. The wait is checked
// with EXPECT rather than ASSERT, so a run that does not finish in Qt's default wait is reported
// and the test goes on with whatever the process produced.
ToolRun mxpack(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(QUORVANE_BIN_DIR "/mxpack"), args);
    EXPECT_TRUE(process.waitForFinished());
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Creates any missing parent folders first, so nested paths such as "src/bin/menu.so" can be
// written in one call. ASSERT_TRUE inside a void helper returns only from this helper, not from
// the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // An unreadable file reads as "<missing>" rather than as empty, so a comparison with expected
    // empty content fails visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The root element carries the required attribute set to "true", products comes before
// description, description comes before files, and the single source names a member with '\'
// between folders.
const QByteArray kGoodManifest =
    "<macromedia-extension name=\"Menu\" version=\"1.0\" kestrova=\"true\">\n"
    "  <products />\n"
    "  <description>A menu.</description>\n"
    "  <files>\n"
    "    <file source=\"bin\\menu.so\" destination=\"$app/Plugins/Menu\"/>\n"
    "  </files>\n"
    "</macromedia-extension>\n";

// "--chunk 4" forces a small chunk size, so extraction must join several chunks of the 10-byte
// library back together. The zero-length file covers a member with no data at all.
TEST(Mxpack, PacksListsAndExtractsInChunks) {
    TempHome home;
    // src ends in '/', so later concatenations such as src + "menu.mxi" form paths without an
    // extra separator.
    const QString src = home.file("src/");
    writeFile(src + "menu.mxi", kGoodManifest);
    writeFile(src + "bin/menu.so", "0123456789");
    writeFile(src + "empty.txt", "");
    const QString package = home.file("menu.mxp");
    // The manifest is given by full path while the other members are relative to "-C src". The
    // listing below shows that the manifest is stored under its bare name.
    ASSERT_EQ(mxpack({"pack", "--chunk", "4", "-C", src, package, src + "menu.mxi", "bin/menu.so",
                      "empty.txt"})
                  .exitCode,
              0);
    // Names are stored with '\' between folders.
    EXPECT_TRUE(readFile(package).contains("bin\\menu.so"));

    const ToolRun list = mxpack({"list", package});
    EXPECT_EQ(list.exitCode, 0);
    // list pads sizes with leading spaces and puts two spaces before each name. The padding is
    // stripped before comparing. Names are shown with '/' even though they are stored with '\'.
    EXPECT_EQ(list.output.split('\n', Qt::SkipEmptyParts).replaceInStrings(QRegularExpression("^ +"), ""),
              (QStringList{QString::number(kGoodManifest.size()) + "  menu.mxi", "10  bin/menu.so", "0  empty.txt"}));

    // extract recreates the member folders, so out/bin/menu.so appears beneath the target folder.
    ASSERT_EQ(mxpack({"extract", package, home.file("out")}).exitCode, 0);
    EXPECT_EQ(readFile(home.file("out/bin/menu.so")), "0123456789");
    EXPECT_EQ(readFile(home.file("out/empty.txt")), "");
    EXPECT_EQ(readFile(home.file("out/menu.mxi")), kGoodManifest);
}

// Each case gives the full argument list, the expected exit code and text that standard error must
// contain. Refused input exits with 1, and a usage error such as the unknown command "unpack"
// exits with 2.
TEST(Mxpack, ExplainsWhatItRefuses) {
    TempHome home;
    writeFile(home.file("menu.mxi"), kGoodManifest);
    writeFile(home.file("bin/menu.so"), "ELF");
    writeFile(home.file("bad.mxp"), "not a package");
    const struct {
        QStringList args;
        int exitCode;
        QString error;
    } cases[] = {
        {{"pack", "-C", home.path(), home.file("p.mxp"), home.file("menu.mxi"), "bin/menu.so", "../secret"}, 1,
         "member names must be relative and stay inside: ../secret"},
        {{"pack", "-C", home.path(), home.file("p.mxp"), home.file("menu.mxi"), "bin/menu.so", "/etc/passwd"}, 1,
         "member names must be relative and stay inside: /etc/passwd"},
        {{"pack", home.file("p.mxp"), home.file("missing.mxi")}, 1, "cannot read"},
        {{"list", home.file("bad.mxp")}, 1, "Incorrect format of file?"},
        {{"list", home.file("missing.mxp")}, 1, "File Open error"},
        {{"unpack"}, 2, "usage: mxpack"},
    };
    for (const auto& c : cases) {
        const ToolRun run = mxpack(c.args);
        // The joined arguments are printed on failure to show which case broke.
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(run.errors.contains(c.error)) << qPrintable(run.errors);
    }
    // Both refused pack cases targeted p.mxp, so its absence shows that a refused pack leaves no
    // partial package behind.
    EXPECT_FALSE(QFile::exists(home.file("p.mxp")));
}

// Each fault of a manifest is reported with its line, as the installer would
// meet it; a manifest with any of them is not packed.
TEST(Mxpack, CheckReportsEachFaultWithItsLineAndPackRefusesThem) {
    // Each case writes a manifest with one kind of fault. check must exit with 1 and print exactly
    // the listed lines, each beginning with the manifest path and then ":line: error:".
    TempHome home;
    writeFile(home.file("bin/menu.so"), "ELF");
    const QByteArray head = "<macromedia-extension name=\"Menu\" version=\"1.0\" kestrova=\"true\">\n";
    const QByteArray files = "  <files>\n    <file source=\"bin\\menu.so\" destination=\"$app/Plugins/Menu\"/>\n  </files>\n";
    const QByteArray end = "</macromedia-extension>\n";
    const struct {
        const char* fault;
        QByteArray manifest;
        QStringList expected;
    } cases[] = {
        {"not a manifest at all", "localhost\n", {":1: error: not well-formed XML (No root element)"}},
        {"not well-formed", head + "  <products>\n" + end, {":2: error: not well-formed XML"}},
        {"no kestrova attribute",
         "<macromedia-extension name=\"Menu\" version=\"1.0\">\n  <products />\n  <description>d</description>\n" +
             files + end,
         {":1: error: the root element must carry kestrova=\"true\"; the installer says: \"Menu\" extension is "
          "incompatible with current version of Kestrova."}},
        {"description first", head + "  <description>d</description>\n" + files + end,
         {":2: error: description must not be the root's first element"}},
        {"files before description", head + "  <products />\n" + files + "  <description>d</description>\n" + end,
         {":3: error: files must come after description"}},
        {"a file missing, a destination outside",
         head + "  <products />\n  <description>d</description>\n  <files>\n"
                "    <file source=\"bin\\menu.so\" destination=\"$app/Plugins/Menu\"/>\n"
                "    <file source=\"help.html\" destination=\"$app\"/>\n"
                "    <file source=\"..\\secret\" destination=\"$app/../x.txt\"/>\n  </files>\n" + end,
         {":6: error: source \"help.html\" is not in the package",
          ":7: error: source \"..\\secret\" must be a relative path inside the package",
          ":7: error: destination \"$app/../x.txt\" must be a first segment"}},
        {"no files listed", head + "  <products />\n  <description>d</description>\n  <files>\n  </files>\n" + end,
         {":4: error: files lists no file to install"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        writeFile(home.file("menu.mxi"), c.manifest);
        const ToolRun check = mxpack({"check", "-C", home.path(), home.file("menu.mxi")});
        EXPECT_EQ(check.exitCode, 1);
        const QStringList lines = check.errors.split('\n', Qt::SkipEmptyParts);
        // Asserting the count first keeps the loop below from indexing past the expected list.
        ASSERT_EQ(lines.size(), c.expected.size()) << qPrintable(check.errors);
        // startsWith allows text after the expected prefix, such as the parser's details after
        // "not well-formed XML".
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(home.file("menu.mxi") + c.expected[i])) << qPrintable(lines[i]);

        // pack runs the same checks before writing anything. Its last error line names the package
        // that was not written.
        const ToolRun pack =
            mxpack({"pack", "-C", home.path(), home.file("p.mxp"), home.file("menu.mxi"), "bin/menu.so"});
        EXPECT_EQ(pack.exitCode, 1);
        EXPECT_TRUE(pack.errors.endsWith("p.mxp was not packed: the studio would refuse to install it\n"))
            << qPrintable(pack.errors);
        // A refused pack leaves no file, so every iteration also starts without a leftover p.mxp.
        EXPECT_FALSE(QFile::exists(home.file("p.mxp")));
    }
}

// A good manifest passes, alone and inside its package; a package is checked
// against its own members.
TEST(Mxpack, CheckAcceptsAGoodManifestAndLooksInsidePackages) {
    TempHome home;
    writeFile(home.file("menu.mxi"), kGoodManifest);
    writeFile(home.file("bin/menu.so"), "ELF");
    EXPECT_EQ(mxpack({"check", "-C", home.path(), home.file("menu.mxi")}).exitCode, 0);
    // "-C" makes bin/menu.so a member, so the package holds every source its manifest names.
    ASSERT_EQ(mxpack({"pack", "-C", home.path(), home.file("menu.mxp"), home.file("menu.mxi"), "bin/menu.so"}).exitCode, 0);
    // Checking a package reads the manifest from inside it and checks its sources against the
    // package's own members, not against files on disk.
    const ToolRun good = mxpack({"check", home.file("menu.mxp")});
    EXPECT_EQ(good.exitCode, 0) << qPrintable(good.errors);
    // "--unchecked" skips the manifest check, so a package holding only the manifest can be made.
    // Checking it then reports the line-5 source as absent, with the package name in place of a
    // manifest path.
    ASSERT_EQ(mxpack({"pack", "--unchecked", home.file("bare.mxp"), home.file("menu.mxi")}).exitCode, 0);
    const ToolRun bare = mxpack({"check", home.file("bare.mxp")});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_TRUE(bare.errors.contains("bare.mxp:5: error: source \"bin\\menu.so\" is not in the package"))
        << qPrintable(bare.errors);
}

// Either spelling of help writes the usage text to standard output, exits with 0 and leaves
// standard error empty. --version prints one line built from the compile-time QUORVANE_VERSION.
TEST(Mxpack, HelpAndVersionGoToStandardOutputAndSucceed) {
    for (const char* option : {"--help", "-h"}) {
        const ToolRun run = mxpack({option});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_TRUE(run.output.startsWith("usage: mxpack pack")) << qPrintable(run.output);
        EXPECT_TRUE(run.errors.isEmpty());
    }
    const ToolRun version = mxpack({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "mxpack (Zondrivet Quorvane) " QUORVANE_VERSION "\n");
}

}  // namespace
