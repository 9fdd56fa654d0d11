#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "support/temp_home.h"

namespace {

struct ToolRun {
    int exitCode;
    QString output;
    QString errors;
};

ToolRun mxpack(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(QUORVANE_BIN_DIR "/mxpack"), args);
    EXPECT_TRUE(process.waitForFinished());
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(Mxpack, PacksListsAndExtractsInChunks) {
    TempHome home;
    const QString src = home.file("src/");
    writeFile(src + "menu.mxi", "<e/>");
    writeFile(src + "bin/menu.so", "0123456789");
    writeFile(src + "empty.txt", "");
    const QString package = home.file("menu.mxp");
    ASSERT_EQ(mxpack({"pack", "--chunk", "4", "-C", src, package, src + "menu.mxi", "bin/menu.so",
                      "empty.txt"})
                  .exitCode,
              0);
    // Names are stored with '\' between folders.
    EXPECT_TRUE(readFile(package).contains("bin\\menu.so"));

    const ToolRun list = mxpack({"list", package});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.output.split('\n', Qt::SkipEmptyParts).replaceInStrings(QRegularExpression("^ +"), ""),
              (QStringList{"4  menu.mxi", "10  bin/menu.so", "0  empty.txt"}));

    ASSERT_EQ(mxpack({"extract", package, home.file("out")}).exitCode, 0);
    EXPECT_EQ(readFile(home.file("out/bin/menu.so")), "0123456789");
    EXPECT_EQ(readFile(home.file("out/empty.txt")), "");
    EXPECT_EQ(readFile(home.file("out/menu.mxi")), "<e/>");
}

TEST(Mxpack, ExplainsWhatItRefuses) {
    TempHome home;
    writeFile(home.file("menu.mxi"), "<e/>");
    writeFile(home.file("bad.mxp"), "not a package");
    const struct {
        QStringList args;
        int exitCode;
        QString error;
    } cases[] = {
        {{"pack", home.file("p.mxp"), home.file("menu.mxi"), "../secret"}, 1,
         "member names must be relative and stay inside: ../secret"},
        {{"pack", home.file("p.mxp"), home.file("menu.mxi"), "/etc/passwd"}, 1,
         "member names must be relative and stay inside: /etc/passwd"},
        {{"pack", home.file("p.mxp"), home.file("missing.mxi")}, 1, "cannot read"},
        {{"list", home.file("bad.mxp")}, 1, "Incorrect format of file?"},
        {{"list", home.file("missing.mxp")}, 1, "File Open error"},
        {{"unpack"}, 2, "usage: mxpack"},
    };
    for (const auto& c : cases) {
        const ToolRun run = mxpack(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(run.errors.contains(c.error)) << qPrintable(run.errors);
    }
    EXPECT_FALSE(QFile::exists(home.file("p.mxp")));
}

}  // namespace
