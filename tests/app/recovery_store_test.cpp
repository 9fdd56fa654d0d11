#include "core/recovery_store.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/temp_home.h"

namespace {

class RecoveryStoreTest : public ::testing::Test {
  protected:
    QString root() const { return home_.file("recovery/"); }
    QStringList sessionFolders() const {
        return QDir(root()).entryList({"*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static int modeOf(const QString& path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0
                   ? int(status.st_mode & 0777)
                   : -1;
    }
    // A store that wrote `records` (under keys 1, 2, ...) and then went as a
    // crashed studio's does: without removing them.
    QString crashedSessionWith(const QList<RecoveryRecord>& records) {
        RecoveryStore store(root());
        QString error;
        EXPECT_TRUE(store.open(error)) << error.toStdString();
        for (int key = 1; key <= records.size(); ++key)
            EXPECT_TRUE(store.write(key, records[key - 1], error)) << error.toStdString();
        return store.folder();
    }

    TempHome home_;
};

RecoveryRecord record(const QString& path, const QByteArray& text) {
    return RecoveryRecord{path, QFileInfo(path).fileName(), 1252, 0, text};
}

}  // namespace

// Paths and titles with line breaks, '=' and non-ASCII letters, and text with
// NUL bytes and blank lines come back exactly.
TEST(RecoveryRecordFormat, RoundTripsAwkwardValues) {
    const RecoveryRecord awkward{QStringLiteral("/tmp/a=b\nc/caf\u00e9.html"),
                                 QStringLiteral("Page 3\n"), 65001, 2,
                                 QByteArray("<p>\n\nx\0y\n\n", 11)};
    RecoveryRecord back;
    QString error;
    ASSERT_TRUE(RecoveryStore::parse(RecoveryStore::serialise(awkward), back, error))
        << error.toStdString();
    EXPECT_EQ(back, awkward);
}

TEST(RecoveryRecordFormat, RefusesDamagedRecords) {
    const QByteArray good = RecoveryStore::serialise(record("/p.html", "<p>text</p>"));
    QByteArray noLength = good;
    noLength.replace("text-length=", "text-lenght=");
    const QByteArray damaged[] = {
        good.chopped(1),                  // cut short
        good + "x",                       // longer than its length says
        good.mid(1),                      // not the header
        QByteArray(),                     // empty
        good.left(good.indexOf("\n\n")),  // no text part
        noLength,
    };
    for (const QByteArray& bytes : damaged) {
        RecoveryRecord back;
        QString error;
        EXPECT_FALSE(RecoveryStore::parse(bytes, back, error)) << bytes.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// What a crashed studio left is found by the next one, in page order, and is
// gone once discarded. The folders are private.
TEST_F(RecoveryStoreTest, AnAbandonedSessionIsClaimedOnceAndDiscarded) {
    const QList<RecoveryRecord> records = {record("/a.html", "one"), record("", "two"),
                                           record("/c.html", "three")};
    const QString folder = crashedSessionWith(records);
    EXPECT_EQ(modeOf(root()), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(folder + "page-1.rec"), 0600);

    RecoveryStore next(root());
    QString error;
    ASSERT_TRUE(next.open(error));
    auto claimed = next.claimAbandoned();
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0]->records(), records);
    EXPECT_TRUE(claimed[0]->problems().isEmpty());
    EXPECT_TRUE(next.claimAbandoned().empty()) << "claimed by this studio already";
    claimed[0]->discard();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(next.claimAbandoned().empty());
}

// A second studio never offers or deletes the records of one that still runs;
// the running one's clean end removes them.
TEST_F(RecoveryStoreTest, ALiveSessionIsLeftAloneUntilItsCleanEnd) {
    RecoveryStore running(root());
    QString error;
    ASSERT_TRUE(running.open(error));
    ASSERT_TRUE(running.write(1, record("/a.html", "unsaved"), error));
    {
        RecoveryStore other(root());
        ASSERT_TRUE(other.open(error));
        EXPECT_TRUE(other.claimAbandoned().empty());
        other.remove();
    }
    EXPECT_TRUE(QFileInfo::exists(running.folder() + "page-1.rec"));

    running.forget(1);
    EXPECT_FALSE(QFileInfo::exists(running.folder() + "page-1.rec"));
    running.remove();
    EXPECT_EQ(sessionFolders(), QStringList());
}

// A damaged record is reported by its file and skipped; the others are offered.
TEST_F(RecoveryStoreTest, ADamagedRecordIsSkippedWithAProblem) {
    const QString folder =
        crashedSessionWith({record("/a.html", "kept"), record("/b.html", "lost")});
    QFile damaged(folder + "page-2.rec");
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    ASSERT_TRUE(damaged.resize(damaged.size() - 2));
    damaged.close();

    RecoveryStore next(root());
    const auto claimed = next.claimAbandoned();
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0]->records(), QList<RecoveryRecord>{record("/a.html", "kept")});
    ASSERT_EQ(claimed[0]->problems().size(), 1);
    EXPECT_TRUE(claimed[0]->problems()[0].contains("page-2.rec"))
        << claimed[0]->problems()[0].toStdString();
}

// A new record replaces the old one whole, and a replacement left half-done by a
// crash (under its hidden temporary name) is not taken for a record.
TEST_F(RecoveryStoreTest, ARewrittenRecordReplacesThePreviousOne) {
    {
        RecoveryStore store(root());
        QString error;
        ASSERT_TRUE(store.open(error));
        ASSERT_TRUE(store.write(1, record("/a.html", "first"), error));
        ASSERT_TRUE(store.write(1, record("/a.html", "second"), error));
        QFile half(store.folder() + ".page-1.rec.999999.abcdef");
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write("Quorvane recovery record 1\npa");
    }
    const auto claimed = RecoveryStore(root()).claimAbandoned();
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0]->records(), QList<RecoveryRecord>{record("/a.html", "second")});
    EXPECT_TRUE(claimed[0]->problems().isEmpty());
}

// A recovery folder that cannot be made is refused with its reason; nothing is
// written anywhere else.
TEST_F(RecoveryStoreTest, AFolderThatCannotBeMadeIsRefused) {
    QFile blocker(home_.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecoveryStore store(home_.file("blocker/recovery"));
    QString error;
    EXPECT_FALSE(store.open(error));
    EXPECT_TRUE(error.contains("blocker/recovery")) << error.toStdString();
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(store.write(1, record("/a.html", "text"), error));
}

// A studio killed between creating its folder and naming it leaves a set-up
// folder; the next studio removes those whose owner is gone (lock free, or no
// lock taken yet) and leaves one whose lock is held.
TEST_F(RecoveryStoreTest, SetUpFoldersOfStudiosThatDiedAreRemovedAtTheNextOpen) {
    for (const char* name : {".new-unlocked", ".new-nolock", ".new-held"})
        ASSERT_TRUE(QDir().mkpath(root() + name));
    for (const char* name : {".new-unlocked/lock", ".new-held/lock"}) {
        QFile lock(root() + name);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    }
    QFile held(root() + ".new-held/lock");
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);

    RecoveryStore store(root());
    QString error;
    ASSERT_TRUE(store.open(error)) << error.toStdString();
    QStringList left = sessionFolders();
    left.removeOne(QFileInfo(store.folder().chopped(1)).fileName());
    EXPECT_EQ(left, QStringList{".new-held"});
}
