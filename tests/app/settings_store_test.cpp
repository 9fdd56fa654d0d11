/*
 * Tests for the settings layer over the registry hive. CZDKSettings maps a stored line-break code
 * to bytes. It reads its entries at start-up and writes the layout entries at exit, each in a
 * fixed order, and it keeps its in-memory value when a stored value is missing or has the wrong
 * type. AccessLog captures the entry names touched under the Settings section.
 * CZDKSettingValueBinary and the subkey handling of CZDKSectionKey are checked against a fresh
 * TempHome.
 */
#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "platform/registry_hive.h"
#include "support/registry_access_log.h"
#include "support/temp_home.h"

namespace {

// The entry names of the values read or written under "Settings", in order.
class AccessLog : public RegistryAccessLog {
public:
    // Narrows the base log to one access kind and the Settings section path, so names holds only
    // those entries, in the order they were touched.
    explicit AccessLog(RegistryHive::Access kind) : RegistryAccessLog(kind, sectionPath(kSettingsSection)) {}
};

const QString kSettings = sectionPath(kSettingsSection);

}  // namespace

TEST(Settings, LineBreakForEachStoredValue) {
    CZDKSettings settings;
    // Stored codes 0, 1 and 2 give CRLF, CR and LF; any other code, here 5, gives an empty line
    // break.
    const std::pair<int, QByteArray> cases[] = {{0, "\r\n"}, {1, "\r"}, {2, "\n"}, {5, ""}};
    for (const auto& [stored, expected] : cases) {
        settings.returnCaretType.setValue(stored);
        EXPECT_EQ(settings.GetLineBreak(), expected) << stored;
    }
}

TEST(Settings, StartUpReadsEveryEntryInItsOrder) {
    TempHome home;
    CZDKSettings settings;
    AccessLog reads(RegistryHive::Access::Read);
    // The whole list must match in order, so a read that is added, dropped or moved fails the
    // test.
    settings.ReadAll();
    EXPECT_EQ(reads.names,
              QStringList({"Editing item", "Show Last Open Documents", "Automatic Wrapping",
                           "Site Name", "Show design view", "Nominator", "Denominator",
                           "Child maximized", "Active child left", "Active child top",
                           "Active child right", "Active child bottom", "Return caret type",
                           "Encode type", "Detect type", "Default Document Type",
                           "Default document extension", "Selected Button Browser",
                           "Reload Changed Pages", "Large Page Size"}));
}

TEST(Settings, ExitWriteWritesTheLayoutInItsOrder) {
    TempHome home;
    CZDKSettings settings;
    AccessLog writes(RegistryHive::Access::Write);
    // Only these nine layout entries are written on exit; for example, Editing item is not among
    // them.
    settings.WriteExitValues();
    EXPECT_EQ(writes.names,
              QStringList({"Show design view", "Nominator", "Denominator", "Child maximized",
                           "Active child left", "Active child top", "Active child right",
                           "Active child bottom", "Selected Button Browser"}));
}

TEST(Settings, MissingOrWrongTypedValuesReadAsTheInMemoryValue) {
    TempHome home;
    RegistryHive& hive = RegistryHive::instance();
    // Nominator is stored as a string and Encode type as a DWORD, neither the type its setting
    // reads. ReadAll therefore keeps 3 and the default encoding, while the correctly typed
    // Denominator and extension are taken.
    hive.writeString(kSettings, "Nominator", "7");   // wrong type
    hive.writeDword(kSettings, "Encode type", 5);    // wrong type
    hive.writeDword(kSettings, "Denominator", 9);
    hive.writeString(kSettings, "Default document extension", ".htm");
    CZDKSettings settings;
    settings.nominator.setValue(3);
    settings.ReadAll();
    EXPECT_EQ(settings.nominator.value(), 3);
    EXPECT_EQ(settings.encodeType.value(), "iso-8859-1");
    EXPECT_EQ(settings.denominator.value(), 9);
    EXPECT_EQ(settings.defaultDocumentExtension.value(), ".htm");
    // Entries never written keep their defaults, here 1 and 400.
    EXPECT_EQ(settings.showLastOpenDocuments.value(), 1);
    EXPECT_EQ(settings.activeChildRight.value(), 400);
}

TEST(Settings, BinaryValueWithNoBytesReadsEmpty) {
    TempHome home;
    CZDKSettingValueBinary value("Browser list");
    ASSERT_TRUE(value.SetBytes("abc", 3));
    ASSERT_TRUE(value.Write(kSettingsSection));
    // A binary value that was never given bytes still writes, and it overwrites the stored abc
    // with an empty value.
    CZDKSettingValueBinary empty("Browser list");
    EXPECT_TRUE(empty.Write(kSettingsSection));
    value.Read(kSettingsSection);
    // The outputs are seeded with non-null values so the test sees GetBytes reset them to nullptr
    // and 0 for the empty value. A null output pointer is refused.
    const char* bytes = "x";
    uint32_t count = 1;
    EXPECT_TRUE(value.GetBytes(&bytes, &count));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(value.GetBytes(nullptr, &count));
}

TEST(SectionKey, DeleteSubkeyLeavesTheSectionAsItFoundIt) {
    TempHome home;
    RegistryHive::instance().createKey(sectionPath(kSitesSection) + "\\One");
    RegistryHive::instance().createKey(sectionPath(kSitesSection) + "\\Two");
    // On a section that is not open, DeleteSubkey opens it for the call and closes it again. The
    // second call fails because One is already gone.
    CZDKSectionKey closed(kSitesSection);
    EXPECT_TRUE(closed.DeleteSubkey("One"));
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_FALSE(closed.DeleteSubkey("One"));

    CZDKSectionKey open(kSitesSection);
    ASSERT_TRUE(open.OpenSection());
    EXPECT_EQ(open.GetSubkeyCount(), 1u);
    // Only Two is left: one subkey, whose name is 3 characters long.
    EXPECT_EQ(open.GetLongestSubkeyLength(), 3u);
    // Lower-case two still deletes Two, so subkey names match regardless of case, and an open
    // section stays open after the call.
    EXPECT_TRUE(open.DeleteSubkey("two"));
    EXPECT_TRUE(open.IsOpen());
    open.CloseSection();
    EXPECT_EQ(open.GetSubkeyCount(), 0u);
}
