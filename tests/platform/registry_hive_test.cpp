#include <gtest/gtest.h>

#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>

#include "platform/registry_hive.h"
#include "support/temp_home.h"

namespace {

const QString kKey = QStringLiteral("Software\\Test");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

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
    RegistryHive reread(home.file("hive.reg"));
    EXPECT_EQ(reread.readDword(kKey, "N"), 0xfffffffeu);
    EXPECT_EQ(reread.readString(kKey, "s"), withZeros);
    EXPECT_EQ(reread.readString(kKey, "u"), invalidUtf8);
    EXPECT_EQ(reread.readString(kKey.toUpper(), "quote\"name\\"), "plain \"text\" \\ é");
    EXPECT_EQ(reread.readBinary(kKey, "b"), QByteArray("\x01\xff", 2));
    EXPECT_EQ(reread.readBinary(kKey, "empty"), QByteArray());
    EXPECT_TRUE(reread.takeLoadProblem().isEmpty());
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
    EXPECT_TRUE(hive.createKey(kKey + "\\ALPHA"));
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
    };
    for (const QByteArray& bytes : broken) {
        TempHome home;
        const QString path = home.file("hive.reg");
        writeFile(path, bytes);
        RegistryHive hive(path);
        EXPECT_FALSE(hive.readDword(kKey, "a"));
        const QString problem = hive.takeLoadProblem();
        EXPECT_TRUE(problem.contains(path)) << bytes.constData();
        EXPECT_TRUE(hive.takeLoadProblem().isEmpty()) << "reported once";
        EXPECT_TRUE(hive.writeDword(kKey, "a", 7));
        EXPECT_EQ(RegistryHive(path).readDword(kKey, "a"), 7u);
        const QStringList aside = QDir(home.path()).entryList({"hive.reg.broken-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(home.file(aside[0])), bytes);
    }
}

TEST(RegistryHive, AFileChangedByAnotherProcessIsReadAgain) {
    TempHome home;
    RegistryHive first(home.file("hive.reg"));
    RegistryHive second(home.file("hive.reg"));
    first.writeDword(kKey, "a", 1);
    EXPECT_EQ(second.readDword(kKey, "a"), 1u);
    second.writeDword(kKey, "b", 2);
    first.writeDword(kKey, "a", 3);
    RegistryHive reread(home.file("hive.reg"));
    EXPECT_EQ(reread.readDword(kKey, "a"), 3u);
    EXPECT_EQ(reread.readDword(kKey, "b"), 2u) << "the second writer's value was not lost";
}

TEST(RegistryHive, AFolderThatCannotBeCreatedIsReportedWithoutDamage) {
    TempHome home;
    // A file standing where the settings folder should be: nothing can be created there.
    writeFile(home.file("blocker"), "x");
    RegistryHive hive(home.file("blocker/hive.reg"));
    EXPECT_FALSE(hive.writeDword(kKey, "a", 1));
    EXPECT_FALSE(hive.checkWritable());
    EXPECT_FALSE(hive.takeLoadProblem().isEmpty());
    EXPECT_EQ(readAll(home.file("blocker")), "x");
}

TEST(RegistryHive, ABatchReachesTheFileOnceAtItsEnd) {
    TempHome home;
    RegistryHive hive(home.file("hive.reg"));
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
    EXPECT_EQ(other.readDword(kKey, "before"), 1u);
}

TEST(RegistryHive, TwoProcessesWritingDifferentKeysLoseNothing) {
    TempHome home;
    const QString path = home.file("hive.reg");
    const int count = 60;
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
}
