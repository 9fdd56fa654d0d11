/*
 * Checks the folder helpers on a temporary home. CreateFolderPath builds nested folders and
 * reports whether the path ends up as a folder. DeleteFolderContents and DeleteFolder remove a
 * tree without entering a symbolic link. PruneEmptyFolders drops empty subfolders, keeps the root,
 * and returns true only when the root is left empty.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/folder_utils.h"
#include "support/temp_home.h"

namespace {

// Parent folders are made first, so a file can go at any depth. The file is left empty and closes
// when QFile leaves scope. A failed ASSERT here only returns from this helper.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

}  // namespace

TEST(FolderUtils, CreateFolderPathMakesEveryMissingFolder) {
    TempHome home;
    QDir().mkpath(home.file("a"));
    EXPECT_TRUE(CreateFolderPath(home.file("a/b/c")));
    EXPECT_TRUE(QFileInfo(home.file("a/b/c")).isDir());
    EXPECT_TRUE(CreateFolderPath(home.file("a/b/c/"))) << "again, with nothing to create";
    EXPECT_FALSE(CreateFolderPath(""));
    touch(home.file("file"));
    // A regular file where a folder is needed makes the whole call fail.
    EXPECT_FALSE(CreateFolderPath(home.file("file/sub"))) << "a file stands in the way";
}

TEST(FolderUtils, DeleteFolderRemovesTheTreeButNotWhatALinkPointsAt) {
    TempHome home;
    touch(home.file("tree/x/y/deep.txt"));
    touch(home.file("tree/top.txt"));
    touch(home.file("outside/keep.txt"));
    // The link points at a folder outside the tree, to show that deletion removes the link but
    // never enters it.
    ASSERT_TRUE(QFile::link(home.file("outside"), home.file("tree/link")));
    DeleteFolderContents(home.file("tree"));
    EXPECT_TRUE(exists(home.file("tree")));
    EXPECT_TRUE(QDir(home.file("tree")).isEmpty());
    EXPECT_TRUE(exists(home.file("outside/keep.txt")));
    touch(home.file("tree/again.txt"));
    DeleteFolder(home.file("tree"));
    EXPECT_FALSE(exists(home.file("tree")));
    DeleteFolder("");  // does nothing
}

TEST(FolderUtils, PruneEmptyFoldersKeepsEveryFileAndTheRoot) {
    TempHome home;
    touch(home.file("root/a/b/deep.txt"));
    QDir().mkpath(home.file("root/a/empty/inner"));
    QDir().mkpath(home.file("root/c/d"));
    // Returns false because deep.txt keeps the root non-empty. a/empty and all of c go, while a/b
    // stays.
    EXPECT_FALSE(PruneEmptyFolders(home.file("root")));
    EXPECT_TRUE(exists(home.file("root/a/b/deep.txt")));
    EXPECT_FALSE(exists(home.file("root/a/empty")));
    EXPECT_FALSE(exists(home.file("root/c")));

    QDir().mkpath(home.file("bare/x/y"));
    // A trailing slash is accepted, and the root itself stays, now empty.
    EXPECT_TRUE(PruneEmptyFolders(home.file("bare/")));
    EXPECT_TRUE(exists(home.file("bare")));
    EXPECT_TRUE(QDir(home.file("bare")).isEmpty());
}
