/*
 * Tests RegistryHive, a settings store kept as a text file in the registry editor format, holding
 * dword, string and binary values under keys matched without regard to case. Each test makes its
 * own TempHome; several open more than one hive on the same path, or run the hive_writer helper
 * through startWriter, to check that writes merge with what is on disk and that a batch reaches
 * the file once, at commit. Files that cannot be parsed, or are not regular files, are moved to a
 * hive.reg.broken-* name and described once through takeLoadProblem. Tests on unreadable files or
 * folders run inside an OrdinaryUser scope so that root's access does not hide the failure.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry_hive.h"
#include "support/temp_home.h"

namespace {

const QString kKey = QStringLiteral("Software\\Test");

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function; a failed open ends this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Root may read and write anything; these tests look at files as an ordinary
// user meets them. As root, the home is handed to "nobody" and file access
// checks run as that user until the object goes.
class OrdinaryUser {
public:
    // root_ guards both constructor and destructor, so other users run unchanged; ENOENT is
    // accepted because the hive or its lock may not exist yet. Only the file-system ids change, so
    // the effective uid stays 0 and the destructor can switch back.
    explicit OrdinaryUser(const TempHome& home) : root_(::geteuid() == 0) {
        if (!root_) return;
        for (const QString& path : {home.path(), home.file("hive.reg"), home.file("hive.reg.lock")})
            if (::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0 && errno != ENOENT)
                ADD_FAILURE() << "chown " << path.toStdString();
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
    }
    ~OrdinaryUser() {
        if (!root_) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }

private:
    static constexpr uid_t kNobody = 65534;
    bool root_;
};

// Hidden and system entries are listed too, so dot-named temporary files are counted.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The caller owns the returned process; with three arguments the helper saves once per value, not
// in batches.
QProcess* startWriter(const QString& hive, const QString& prefix, int count) {
    auto* writer = new QProcess;
    writer->start(QStringLiteral(HIVE_WRITER), {hive, prefix, QString::number(count)});
    return writer;
}

}  // namespace

TEST(RegistryHive, RoundTripsTheThreeTypes) {
    TempHome home;
    const QByteArray withZeros("a\0b\"\\\n\0c", 8);
    const QByteArray invalidUtf8("\xff\xfe ok", 5);
    {
        RegistryHive hive(home.file("hive.reg"));
        EXPECT_TRUE(hive.writeDword(kKey, "n", 0xfffffffeu));
        EXPECT_TRUE(hive.writeString(kKey, "s", withZeros));
        EXPECT_TRUE(hive.writeString(kKey, "u", invalidUtf8));
        EXPECT_TRUE(hive.writeString(kKey, "Quote\"Name\\", "plain \"text\" \\ é"));
        EXPECT_TRUE(hive.writeBinary(kKey, "b", QByteArray("\x01\xff", 2)));
        EXPECT_TRUE(hive.writeBinary(kKey, "empty", QByteArray()));
    }
    // A fresh hive rereads the file, so every value must survive the text format.
    RegistryHive reread(home.file("hive.reg"));
    // "n" was written and "N" is read: value names match without case.
    EXPECT_EQ(reread.readDword(kKey, "N"), 0xfffffffeu);
    EXPECT_EQ(reread.readString(kKey, "s"), withZeros);
    EXPECT_EQ(reread.readString(kKey, "u"), invalidUtf8);
    EXPECT_EQ(reread.readString(kKey.toUpper(), "quote\"name\\"), "plain \"text\" \\ é");
    EXPECT_EQ(reread.readBinary(kKey, "b"), QByteArray("\x01\xff", 2));
    EXPECT_EQ(reread.readBinary(kKey, "empty"), QByteArray());
    EXPECT_TRUE(reread.takeLoadProblem().isEmpty());
    // Masking with 0x0077 keeps the group and other bits, which must all be clear.
    EXPECT_EQ(QFileInfo(home.file("hive.reg")).permissions() & 0x0077, 0);
    EXPECT_TRUE(readAll(home.file("hive.reg")).startsWith("Windows Registry Editor Version 5.00"));
}

TEST(RegistryHive, AValueOfAnotherTypeReadsAsMissing) {
    TempHome home;
    RegistryHive hive(home.file("hive.reg"));
    hive.writeString(kKey, "n", "12");
    hive.writeDword(kKey, "s", 12);
    EXPECT_FALSE(hive.readDword(kKey, "n"));
    EXPECT_FALSE(hive.readBinary(kKey, "n"));
    EXPECT_FALSE(hive.readString(kKey, "s"));
    EXPECT_FALSE(hive.readDword(kKey, "missing"));
    EXPECT_FALSE(hive.readDword("Software\\Nowhere", "n"));
}

TEST(RegistryHive, KeysAreCreatedEnumeratedAndDeletedWithoutRegardToCase) {
    TempHome home;
    RegistryHive hive(home.file("hive.reg"));
    ASSERT_TRUE(hive.createKey(kKey + "\\Beta"));
    ASSERT_TRUE(hive.writeDword(kKey + "\\alpha", "x", 1));
    // Creating an existing key under another case succeeds and keeps the first spelling, so
    // subkeys lists "alpha".
    EXPECT_TRUE(hive.createKey(kKey + "\\ALPHA"));
    // The order ignores case: "alpha" precedes "Beta", although "B" sorts before "a" byte by byte.
    EXPECT_EQ(hive.subkeys(kKey), QStringList({"alpha", "Beta"}));
    EXPECT_FALSE(hive.deleteKey(kKey)) << "a key with subkeys stays";
    EXPECT_TRUE(hive.deleteKey(kKey + "\\BETA"));
    EXPECT_FALSE(hive.deleteKey(kKey + "\\Beta"));
    EXPECT_EQ(hive.subkeys(kKey), QStringList({"alpha"}));
    EXPECT_FALSE(hive.createKey(kKey + "\\bad\nname")) << "names the file cannot hold are refused";
    RegistryHive reread(home.file("hive.reg"));
    EXPECT_EQ(reread.subkeys(kKey), QStringList({"alpha"}));
}

TEST(RegistryHive, AnUnreadableFileIsKeptAsideAndReportedOnce) {
    const QByteArray broken[] = {
        "",  // no header at all
        "garbage\r\n",
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n\"a\"=dwo",
        "Windows Registry Editor Version 5.00\r\n\"orphan\"=dword:00000001\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\S]\r\n\"a\"=hex:zz\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\S]\r\n\"a\"=hex:0 1,123\r\n",
        // cut while written: inside a hex list, after a continuation, at a last unfinished line
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\S]\r\n\"a\"=hex:01,02,0a",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\S]\r\n\"a\"=hex:01,\\\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\S]\r\n\"a\"=dword:0000",
        // names that are not UTF-8 would merge ("k\xffa" and "k\xfea" read alike)
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\S]\r\n\"k\xff\"=dword:1\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\S\xfe]\r\n",
        // past the bounds: nesting, a key name, a value name, a value
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER" + QByteArray("\\a").repeated(300000) +
            "]\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\" + QByteArray(256, 'k') + "]\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\S]\r\n\"" + QByteArray(16384, 'n') +
            "\"=dword:1\r\n",
        "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\S]\r\n\"a\"=\"" +
            QByteArray(4 * 1024 * 1024 + 1, 'v') + "\"\r\n",
        "Windows Registry Editor Version 5.00\r\n" + QByteArray(16 * 1024 * 1024, ';'),
    };
    // Each broken file gets its own home, so exactly one kept-aside copy is counted; after the
    // failed read a write must start a new file while the copy keeps the original bytes.
    for (const QByteArray& bytes : broken) {
        TempHome home;
        const QString path = home.file("hive.reg");
        writeFile(path, bytes);
        RegistryHive hive(path);
        EXPECT_FALSE(hive.readDword(kKey, "a"));
        const QString problem = hive.takeLoadProblem();
        EXPECT_TRUE(problem.contains(path)) << bytes.left(80).constData();
        EXPECT_TRUE(problem.contains("It was kept as")) << problem.toStdString();
        EXPECT_TRUE(hive.takeLoadProblem().isEmpty()) << "reported once";
        EXPECT_TRUE(hive.writeDword(kKey, "a", 7));
        EXPECT_EQ(RegistryHive(path).readDword(kKey, "a"), 7u);
        const QStringList aside = QDir(home.path()).entryList({"hive.reg.broken-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(home.file(aside[0])), bytes);
    }
}

// The store's files close with a line of their own, so one cut at a line
// break is told from a whole one and kept aside; a file without the opening
// line (an older studio's, or hand-written) is read as it stands, and so is a
// section a tool appended after the closing line.
TEST(RegistryHive, AFileCutAtALineBreakIsKeptAside) {
    TempHome home;
    const QString path = home.file("hive.reg");
    {
        RegistryHive hive(path);
        ASSERT_TRUE(hive.writeDword(kKey, "a", 1));
        ASSERT_TRUE(hive.writeDword(kKey + "\\Later", "b", 2));
    }
    const QByteArray whole = readAll(path);
    // The file holds Test with a=1, then Test\Later with b=2; cutting before Later leaves a file
    // that ends at CR LF but has no closing line.
    const QByteArray cut = whole.left(whole.indexOf("[HKEY_CURRENT_USER\\Software\\Test\\Later]"));
    ASSERT_TRUE(cut.endsWith("\r\n"));
    // The second line keeps its CR; adding back the LF that split removed lets replace drop the
    // whole line.
    const QByteArray opening = whole.split('\n')[1] + '\n';
    ASSERT_TRUE(opening.startsWith(';'));
    const QByteArray appended = whole + "\r\n[HKEY_CURRENT_USER\\Software\\Test\\Added]\r\n\"c\"=dword:00000003\r\n";
    const struct {
        const char* name;
        QByteArray file;
        bool read;
    } cases[] = {
        {"cut", cut, false},
        {"cut, without the opening line", QByteArray(cut).replace(opening, ""), true},
        {"whole, a section appended", appended, true},
    };
    // Readable cases must report no problem at all; the refused cut must name the missing closing
    // line and be kept aside byte for byte.
    for (const auto& c : cases) {
        TempHome caseHome;
        const QString casePath = caseHome.file("hive.reg");
        writeFile(casePath, c.file);
        RegistryHive hive(casePath);
        EXPECT_EQ(hive.readDword(kKey, "a"), c.read ? std::optional<uint32_t>(1) : std::nullopt) << c.name;
        const QString problem = hive.takeLoadProblem();
        if (c.read) {
            EXPECT_EQ(problem, QString()) << c.name;
            continue;
        }
        EXPECT_TRUE(problem.contains("it was cut short: its last line, \"; end of settings\", is missing"))
            << problem.toStdString();
        const QStringList aside = QDir(caseHome.path()).entryList({"hive.reg.broken-*"});
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(readAll(caseHome.file(aside[0])), c.file) << c.name;
    }
}

// A file as a person or the Windows registry editor writes it: upper-case
// digits, blanks, long values continued on the next line.
TEST(RegistryHive, HandWrittenValuesAreRead) {
    TempHome home;
    const QString path = home.file("hive.reg");
    // Covers a BOM before the header, blank and comment lines, hex bytes with blanks, upper case
    // and a single digit ("c" gives 0x0c), and a backslash continuing the list on an indented
    // line; dword:0000001F reads as 31.
    writeFile(path, "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
                    "; a comment\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Test]\r\n"
                    "\"b\"=hex:01, AB ,c,\\\r\n"
                    "  ff\r\n"
                    "\"n\"=dword:0000001F\r\n");
    RegistryHive hive(path);
    EXPECT_EQ(hive.readBinary(kKey, "b"), QByteArray("\x01\xab\x0c\xff", 4));
    EXPECT_EQ(hive.readDword(kKey, "n"), 31u);
    EXPECT_TRUE(hive.takeLoadProblem().isEmpty());
}

TEST(RegistryHive, AFileChangedByAnotherProcessIsReadAgain) {
    TempHome home;
    RegistryHive first(home.file("hive.reg"));
    RegistryHive second(home.file("hive.reg"));
    first.writeDword(kKey, "a", 1);
    EXPECT_EQ(second.readDword(kKey, "a"), 1u);
    second.writeDword(kKey, "b", 2);
    // first still holds a view without b; its save must merge with the file, or b=2 would be lost.
    first.writeDword(kKey, "a", 3);
    RegistryHive reread(home.file("hive.reg"));
    EXPECT_EQ(reread.readDword(kKey, "a"), 3u);
    EXPECT_EQ(reread.readDword(kKey, "b"), 2u) << "the second writer's value was not lost";
}

TEST(RegistryHive, AFolderThatCannotBeCreatedIsReportedWithoutDamage) {
    TempHome home;
    // A file standing where the settings folder should be: nothing can be created there.
    writeFile(home.file("blocker"), "x");
    // The folder would need the name "blocker", which a regular file already holds.
    RegistryHive hive(home.file("blocker/hive.reg"));
    EXPECT_FALSE(hive.writeDword(kKey, "a", 1));
    EXPECT_FALSE(hive.checkWritable());
    EXPECT_FALSE(hive.takeLoadProblem().isEmpty());
    EXPECT_EQ(readAll(home.file("blocker")), "x");
}

TEST(RegistryHive, ABatchReachesTheFileOnceAtItsEnd) {
    TempHome home;
    RegistryHive hive(home.file("hive.reg"));
    // other shows what is on disk while the batch is open.
    RegistryHive other(home.file("hive.reg"));
    hive.writeDword(kKey, "before", 1);
    {
        RegistryBatch batch(hive);
        EXPECT_TRUE(hive.writeDword(kKey, "a", 1));
        EXPECT_TRUE(hive.writeString(kKey, "b", "x"));
        EXPECT_EQ(hive.readDword(kKey, "a"), 1u) << "the batch reads its own writes";
        EXPECT_FALSE(other.readDword(kKey, "a")) << "nothing on disk before the end";
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(other.readDword(kKey, "a"), 1u);
    EXPECT_EQ(other.readString(kKey, "b"), "x");
    // The value stored before the batch survives, so commit merges rather than replaces.
    EXPECT_EQ(other.readDword(kKey, "before"), 1u);
}

TEST(RegistryHive, TwoProcessesWritingDifferentKeysLoseNothing) {
    TempHome home;
    const QString path = home.file("hive.reg");
    const int count = 60;
    // Both writers run at once on separate keys, with up to a minute each; all 120 values must be
    // readable afterwards.
    std::unique_ptr<QProcess> a(startWriter(path, "A", count));
    std::unique_ptr<QProcess> b(startWriter(path, "B", count));
    ASSERT_TRUE(a->waitForFinished(60000) && b->waitForFinished(60000));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_EQ(b->exitCode(), 0);
    RegistryHive hive(path);
    for (const QString prefix : {"A", "B"})
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(hive.readDword("Software\\Writers\\" + prefix, prefix + QString::number(i)),
                      uint32_t(i))
                << prefix.toStdString() << i;
}

TEST(RegistryHive, AWriterKilledAtAnyMomentNeverLeavesAnUnreadableFile) {
    TempHome home;
    const QString path = home.file("hive.reg");
    auto* random = QRandomGenerator::global();
    // Each round starts a writer of 100000 values, waits up to about 5 s in 1 ms steps for the
    // file to change, then 0 to 20 ms more, and kills it; whatever moment the kill hits, the file
    // must load with no problem.
    for (int round = 0; round < 25; ++round) {
        std::unique_ptr<QProcess> writer(startWriter(path, QString("W%1").arg(round), 100000));
        ASSERT_TRUE(writer->waitForStarted());
        // Kill it only once it is writing: the file has changed since it started.
        const QDateTime before = QFileInfo(path).lastModified();
        for (int wait = 0; wait < 5000 && QFileInfo(path).lastModified() == before; ++wait)
            QThread::usleep(1000);
        QThread::usleep(random->bounded(0, 20000));
        ::kill(writer->processId(), SIGKILL);
        writer->waitForFinished();
        RegistryHive hive(path);
        hive.readDword(kKey, "x");
        ASSERT_TRUE(hive.takeLoadProblem().isEmpty()) << "round " << round;
    }
    RegistryHive next(path);
    // After the kills, one more save must leave only the hive and its lock, so no temporary or
    // kept-aside files remain.
    ASSERT_TRUE(next.writeDword(kKey, "x", 1));
    EXPECT_EQ(filesIn(home.path()), QStringList({"hive.reg", "hive.reg.lock"}));
}

TEST(RegistryHive, ANonRegularFileIsKeptAsideWithoutBeingRead) {
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"folder", [](const QString& path) { return QDir().mkdir(path); }},
        {"link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); }},
        {"pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    };
    // A folder, a link to /dev/zero or a named pipe sits at the hive's path; reading a pipe or
    // /dev/zero could block or never end.
    for (const auto& c : cases) {
        TempHome home;
        const QString path = home.file("hive.reg");
        ASSERT_TRUE(c.make(path)) << c.name;
        RegistryHive hive(path);
        EXPECT_FALSE(hive.readDword(kKey, "a")) << c.name;
        EXPECT_TRUE(hive.takeLoadProblem().contains("not a regular file")) << c.name;
        EXPECT_TRUE(hive.writeDword(kKey, "a", 7)) << c.name;
        EXPECT_TRUE(QFileInfo(path).isFile()) << c.name;
        // AllEntries and System make the count include the moved folder, link or pipe.
        EXPECT_EQ(QDir(home.path()).entryList({"hive.reg.broken-*"}, QDir::AllEntries | QDir::System).size(), 1)
            << c.name;
    }
}

TEST(RegistryHive, AFileThatCannotBeReadIsNeverOverwritten) {
    TempHome home;
    const QString path = home.file("hive.reg");
    // The temporary hive is destroyed at the end of this statement, after saving Site=kept, before
    // the file loses all permissions.
    RegistryHive(path).writeString(kKey, "Site", "kept");
    ::chmod(QFile::encodeName(path).constData(), 0);
    {
        OrdinaryUser user(home);
        RegistryHive hive(path);
        EXPECT_FALSE(hive.readString(kKey, "Site"));
        EXPECT_FALSE(hive.writeDword(kKey, "a", 1));
        RegistryBatch batch(hive);
        // Inside a batch the write fails at once, and commit fails too.
        EXPECT_FALSE(hive.writeDword(kKey, "b", 2));
        EXPECT_FALSE(batch.commit());
        EXPECT_TRUE(hive.takeLoadProblem().contains("cannot be read"));
        EXPECT_TRUE(hive.takeLoadProblem().isEmpty()) << "said once";
        // The problem is said once, yet writes keep failing while the file stays unreadable, so no
        // fresh file replaces it.
        EXPECT_FALSE(hive.writeDword(kKey, "c", 3));

        ::chmod(QFile::encodeName(path).constData(), 0600);
        // Once 0600 is restored, the same hive reads the file again, and its write keeps the value
        // stored before.
        EXPECT_TRUE(hive.writeDword(kKey, "d", 4)) << "readable again";
        EXPECT_EQ(hive.readString(kKey, "Site"), "kept");
    }
    EXPECT_TRUE(readAll(path).contains("\"Site\"=\"kept\""));
}

// A settings file that is a loop of links is neither taken for a missing file
// nor replaced by a regular one.
TEST(RegistryHive, ASymlinkLoopIsReportedAndLeftAlone) {
    TempHome home;
    const QString path = home.file("hive.reg");
    ASSERT_TRUE(QFile::link(home.file("other.reg"), path));
    ASSERT_TRUE(QFile::link(path, home.file("other.reg")));
    RegistryHive hive(path);
    // The loop is not taken for a missing file: the write fails, the problem carries the system's
    // error text, and the link stays as made.
    EXPECT_FALSE(hive.writeDword(kKey, "a", 1));
    const QString problem = hive.takeLoadProblem();
    EXPECT_TRUE(problem.contains("cannot be read: Too many levels of symbolic links")) << problem.toStdString();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), home.file("other.reg"));
}

TEST(RegistryHive, ABrokenFileThatCannotBeMovedIsReportedAsSuchAndKept) {
    TempHome home;
    const QString path = home.file("hive.reg");
    writeFile(path, "garbage\r\n");
    ::chmod(QFile::encodeName(home.path()).constData(), 0500);
    {
        // Mode 0500 lets the folder be read but not changed, so the broken file cannot be renamed
        // aside; as nobody, root's override no longer applies.
        OrdinaryUser user(home);
        RegistryHive hive(path);
        EXPECT_FALSE(hive.readDword(kKey, "a"));
        const QString problem = hive.takeLoadProblem();
        EXPECT_TRUE(problem.contains("could not be kept aside")) << problem.toStdString();
        EXPECT_FALSE(problem.contains("It was kept as")) << problem.toStdString();
        // With the broken file still in place, writing is refused, so its bytes survive.
        EXPECT_FALSE(hive.writeDword(kKey, "a", 1));
    }
    ::chmod(QFile::encodeName(home.path()).constData(), 0700);
    EXPECT_EQ(readAll(path), "garbage\r\n");
}

// Another process writes between this one's start-up read and its batch: the
// batch must land on the file as it is then, not on the copy read at start-up.
TEST(RegistryHive, ABatchStartsFromWhatOtherProcessesStored) {
    TempHome home;
    const QString path = home.file("hive.reg");
    // This hive has loaded the file before the other process adds B0.
    RegistryHive hive(path);
    ASSERT_TRUE(hive.writeString(kKey, "mine", "1"));
    std::unique_ptr<QProcess> other(startWriter(path, "B", 1));
    ASSERT_TRUE(other->waitForFinished(30000));
    ASSERT_EQ(other->exitCode(), 0);
    {
        RegistryBatch batch(hive);
        hive.writeString(kKey, "batch", "2");
        ASSERT_TRUE(batch.commit());
    }
    RegistryHive reread(path);
    // The writer's only value is index 0, stored as B0 = 0.
    EXPECT_EQ(reread.readDword("Software\\Writers\\B", "B0"), 0u) << "the other process's value survives";
    EXPECT_EQ(reread.readString(kKey, "batch"), "2");
}

TEST(RegistryHive, TemporaryFilesOfDeadWritersAreRemoved) {
    TempHome home;
    const QString path = home.file("hive.reg");
    QProcess gone;
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    // pid 1 runs as long as the machine does: a process id in use again says
    // nothing about the writer, the lock it held does.
    const QStringList stale = {"hive.reg.Ab12Cd", ".hive.reg." + QString::number(deadPid) + ".xYz123",
                               ".hive.reg.1.abcdef"};
    const QString live = ".hive.reg.1.writes";
    for (const QString& name : stale + QStringList{live}) writeFile(home.file(name), "half");
    QFile writing(home.file(live));
    ASSERT_TRUE(writing.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(writing.handle(), LOCK_EX | LOCK_NB), 0);
    RegistryHive hive(path);
    ASSERT_TRUE(hive.writeDword(kKey, "a", 1));
    for (const QString& name : stale) EXPECT_FALSE(QFile::exists(home.file(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(home.file(live)));
}
