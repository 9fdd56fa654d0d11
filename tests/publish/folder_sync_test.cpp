#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "publish/folder_sync.h"
#include "publish/preview_location.h"
#include "publish_fixture.h"
#include "recording_publish_ui.h"
#include "sites/site_item.h"
#include "support/recording_prompts.h"

namespace {

const QDateTime kBase = QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0), Qt::UTC);

class FolderSyncTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return home_.filePath(relative); }
    QStringList filesBelow(const QString& relative) const {
        QStringList files;
        const QString root = path(relative) + '/';
        for (const QString& file : QDir(root).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFileInfo(root + file).isDir())
                for (const QString& inner : filesBelow(relative + '/' + file)) files << file + '/' + inner;
            else
                files << file;
        }
        return files;
    }
    int preview(const CZDKSiteItem* site, const QString& page, QString& target) {
        PreviewRequest request;
        request.documentPath = path(page);
        request.site = site;
        request.siteRoot = path("Web");
        return PreparePreviewLocation(ui_, request, target);
    }

    QTemporaryDir home_;
    RecordingPrompts prompts_;
    RecordingPublishUi ui_;
};

TEST_F(FolderSyncTest, CopiesMissingAndLaterFilesOnly) {
    writeFile(path("src/later.html"), "source later", kBase.addSecs(60));
    writeFile(path("dst/later.html"), "old copy", kBase);
    writeFile(path("src/same.html"), "source same", kBase);
    writeFile(path("dst/same.html"), "copy same", kBase);
    writeFile(path("src/earlier.html"), "source earlier", kBase);
    writeFile(path("dst/earlier.html"), "newer copy", kBase.addSecs(60));
    writeFile(path("src/new/deep/page.html"), "new", kBase);
    int count = 0;
    ASSERT_TRUE(CountEntries(path("src"), &count));
    EXPECT_EQ(count, 6);

    ASSERT_TRUE(SyncFolders(ui_, path("src"), path("dst"), true));
    EXPECT_EQ(readFile(path("dst/later.html")), "source later");
    EXPECT_EQ(readFile(path("dst/same.html")), "copy same");
    EXPECT_EQ(readFile(path("dst/earlier.html")), "newer copy");
    EXPECT_EQ(readFile(path("dst/new/deep/page.html")), "new");
    // The copy keeps the source's time, so the next run copies nothing again.
    EXPECT_EQ(QFileInfo(path("dst/later.html")).lastModified(), kBase.addSecs(60));
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// A copy keeps its source's mode (a private file stays private) and replaces
// the old copy in one step, leaving no temporary name behind.
TEST_F(FolderSyncTest, ACopyKeepsTheModeAndLeavesNoTemporaryName) {
    const std::pair<const char*, QFile::Permissions> cases[] = {
        {"private.html", QFile::ReadOwner | QFile::WriteOwner},
        {"script.cgi", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup},
    };
    for (const auto& [name, permissions] : cases) {
        writeFile(path(QStringLiteral("src/%1").arg(name)), "new", kBase.addSecs(60));
        ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("src/%1").arg(name)), permissions));
        writeFile(path(QStringLiteral("dst/%1").arg(name)), "old", kBase);
    }
    ASSERT_TRUE(SyncFolders(ui_, path("src"), path("dst"), false));
    for (const auto& [name, permissions] : cases) {
        const QString copy = path(QStringLiteral("dst/%1").arg(name));
        EXPECT_EQ(readFile(copy), "new") << name;
        EXPECT_EQ(QFile::permissions(copy) & QFile::Permissions(0x7077), permissions) << name;
    }
    EXPECT_EQ(QDir(path("dst")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Linked files are copied as files; a linked folder is not followed, since it
// could lead back up the tree.
TEST_F(FolderSyncTest, CopiesLinkedFilesButDoesNotFollowLinkedFolders) {
    writeFile(path("elsewhere/shared.css"), "shared", kBase);
    writeFile(path("src/page.html"), "page", kBase);
    ASSERT_TRUE(QFile::link(path("elsewhere/shared.css"), path("src/style.css")));
    ASSERT_TRUE(QFile::link(path("src"), path("src/loop")));

    ASSERT_TRUE(SyncFolders(ui_, path("src"), path("dst"), false));
    EXPECT_EQ(filesBelow("dst"), QStringList({"page.html", "style.css"}));
    EXPECT_EQ(readFile(path("dst/style.css")), "shared");
    EXPECT_FALSE(QFileInfo(path("dst/style.css")).isSymLink());
}

// A destination that holds a folder where the source has a file cannot be
// compared: the walk stops with the message and copies nothing after it.
TEST_F(FolderSyncTest, AFolderInTheWayOfAFileEndsTheWalk) {
    writeFile(path("src/a.html"), "a", kBase);
    writeFile(path("src/b.html"), "b", kBase);
    writeFile(path("src/c.html"), "c", kBase);
    ASSERT_TRUE(QDir().mkpath(path("dst/b.html")));

    EXPECT_FALSE(SyncFolders(ui_, path("src"), path("dst"), false));
    EXPECT_EQ(prompts_.messages(), QStringList({"File Open error"}));
    EXPECT_EQ(readFile(path("dst/a.html")), "a");
    EXPECT_FALSE(QFile::exists(path("dst/c.html")));
}

TEST_F(FolderSyncTest, WithoutATestingServerThePageOpensAsItIs) {
    writeFile(path("Web/Mixed Case/Page.HTML"), "p");
    CZDKSiteItem site("Site", path("Web"));
    QString target;
    const CZDKSiteItem* sites[] = {nullptr, &site};
    for (const CZDKSiteItem* current : sites) {
        EXPECT_EQ(preview(current, "Web/Mixed Case/Page.HTML", target), 0);
        EXPECT_EQ(target, path("Web/Mixed Case/Page.HTML"));
    }
    PreviewRequest noPage;
    noPage.site = &site;
    EXPECT_EQ(PreparePreviewLocation(ui_, noPage, target), -1);
}

// The page's folder is copied into the testing folder, whose address keeps the
// page's place below the site root.
TEST_F(FolderSyncTest, PreviewCopiesThePageFolderAndBuildsTheAddress) {
    writeFile(path("Web/sub/page.html"), "page");
    writeFile(path("Web/sub/new/img.png"), "img");
    CZDKSiteItem site("Site", path("Web"));
    site.accessKind = SiteAccessLocal;
    site.testServerFolder = path("Server");
    QString target;
    EXPECT_EQ(preview(&site, "Web/sub/page.html", target), 0);
    EXPECT_EQ(target, path("Server/page.html"));
    EXPECT_EQ(filesBelow("Server"), QStringList({"new/img.png", "page.html"}));

    site.useUrlPrefix = 1;
    site.urlPrefix = "http://localhost";
    EXPECT_EQ(preview(&site, "Web/sub/page.html", target), 1);
    EXPECT_EQ(target, "http://localhost/sub/page.html");
}

// A testing folder nested with the page's folder mirrors the whole site, and never into itself.
TEST_F(FolderSyncTest, NestedFoldersMirrorTheSiteRoot) {
    writeFile(path("Web/index.html"), "home");
    writeFile(path("Web/sub/page.html"), "page");
    CZDKSiteItem site("Site", path("Web"));
    site.accessKind = SiteAccessLocal;
    QString target;

    site.testServerFolder = path("Web/test");  // inside the page's folder
    EXPECT_EQ(preview(&site, "Web/index.html", target), 0);
    EXPECT_EQ(target, path("Web/test/index.html"));
    EXPECT_EQ(filesBelow("Web/test"), QStringList({"index.html", "sub/page.html"}));

    site.testServerFolder = path("Web");  // holds the page's folder: the site is already there
    EXPECT_EQ(preview(&site, "Web/sub/page.html", target), 0);
    EXPECT_EQ(target, path("Web/sub/page.html"));
    EXPECT_EQ(filesBelow("Web"), QStringList({"index.html", "sub/page.html", "test/index.html", "test/sub/page.html"}));
}

}  // namespace
