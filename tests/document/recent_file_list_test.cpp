/*
 * Checks that RecentFileList takes in what another process stored between its own reads. Adding
 * puts the new path first and keeps each path only once. Removing is written back at once, so a
 * list loaded afresh sees both the other process's entries and the removal.
 */
#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "document/recent_file_list.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "support/temp_home.h"

// Another studio with the same home opened a page after this one read the list.
TEST(RecentFileList, KeepsWhatAnotherRunningStudioAdded) {
    TempHome home;
    RecentFileList list;
    list.Add("/site/a.html");
    RegistryHive otherStudio(Environment::registryFilePath());
    ASSERT_TRUE(otherStudio.writeString(sectionPath(kRecentFileSection), "File1", "/site/theirs.html"));
    ASSERT_TRUE(otherStudio.writeString(sectionPath(kRecentFileSection), "File2", "/site/a.html"));

    list.Add("/site/b.html");
    EXPECT_EQ(list.entries(), (QStringList{"/site/b.html", "/site/theirs.html", "/site/a.html"}));
    list.Remove("/site/theirs.html");
    RecentFileList reread;
    reread.Load();
    EXPECT_EQ(reread.entries(), (QStringList{"/site/b.html", "/site/a.html"}));
}
