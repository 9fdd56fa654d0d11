/*
 * Checks how the app writes its settings. SaveSettings writes its value names under the settings
 * section in a fixed order. A site name reaches disk at once while layout values do not. The
 * encoding list copies the charset table into whichever lists are asked for.
 */
#include <gtest/gtest.h>

#include "app/kestrova_app.h"
#include "core/settings_store.h"
#include "platform/charsets.h"
#include "platform/registry_hive.h"
#include "support/registry_access_log.h"
#include "support/temp_home.h"

namespace {

const QString kSettings = sectionPath(kSettingsSection);

TEST(AppSettings, SaveSettingsWritesThePreferencesAndTheBrowserListInTheirOrder) {
    TempHome home;
    CKestrovaApp app;
    // Records, in order, the value names written under the settings section from here on.
    RegistryAccessLog writes(RegistryHive::Access::Write, kSettings);
    EXPECT_TRUE(app.SaveSettings());
    EXPECT_EQ(writes.names,
              QStringList({"Editing item", "Show Last Open Documents", "Automatic Wrapping",
                           "Return caret type", "Encode type", "Detect type",
                           "Default Document Type", "Default document extension",
                           "Reload Changed Pages", "Large Page Size", "Browser list"}));
}

TEST(AppSettings, SiteNameIsOnDiskAtOnce) {
    TempHome home;
    CKestrovaApp app;
    EXPECT_TRUE(app.SetSiteName("Shop"));
    // A fresh hive reads the file itself, so it sees only what has already reached disk.
    RegistryHive fresh(RegistryHive::instance().filePath());
    EXPECT_EQ(fresh.readString(kSettings, "Site Name"), "Shop");
    EXPECT_FALSE(fresh.readDword(kSettings, "Nominator")) << "layout values wait for the exit";
}

TEST(AppSettings, TheEncodingListCopiesTheCharsetTableIntoTheListsAskedFor) {
    CKestrovaApp app;
    // The stale entry must not survive: the sizes below must equal the table's exactly.
    QStringList names{"left from before"};
    QVector<uint32_t> codePages;
    // The null second list is not asked for and must be left alone while the other two are filled.
    app.GetEncodingList(&names, nullptr, &codePages);
    const QVector<EncodingEntry>& table = Charsets::encodingList();
    ASSERT_EQ(names.size(), table.size());
    ASSERT_EQ(codePages.size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        EXPECT_EQ(names[i], table[i].charset);
        EXPECT_EQ(codePages[i], table[i].codePage);
    }
}

}  // namespace
