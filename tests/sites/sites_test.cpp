/*
 * Tests the site list stored in the registry-style settings file: adding, renaming, duplicating
 * and removing sites, choosing the current site, and enciphering FTP passwords with a key file
 * kept per installation. Each test gets a fresh temporary home through TempHome and captures user
 * messages through RecordingPrompts. It works on a CZDKSites built over the settings' siteName
 * value. reload() points the RegistryHive singleton back at the settings file and builds a second
 * list from it, so a test can compare what one run stored with what a new run reads. The last test
 * has several threads create the key file at once.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <thread>

#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "sites/site_password.h"
#include "sites/sites.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

namespace {

// Each site has its own subkey under this section path; siteKey joins a site name to it with a
// backslash, one of the characters that site names may not contain.
const QString kSitesKey = sectionPath(kSitesSection);

QString siteKey(const QString& name) { return kSitesKey + '\\' + name; }

// Every FTP field is set to a value other than its default, so comparing sites after a reload
// checks each field. Only the name and password vary, and the root follows the name as
// "/srv/<name>".
CZDKSiteItem ftpSite(const QString& name, const QString& password) {
    CZDKSiteItem site(name, "/srv/" + name);
    site.useUrlPrefix = 1;
    site.urlPrefix = "http://localhost/" + name + "/";
    site.accessKind = SiteAccessFtp;
    site.testServerFolder = "/srv/upload";
    site.ftpHost = "ftp.example.org";
    site.ftpPort = 2121;
    site.ftpLogin = "webmaster";
    site.ftpPassword = password;
    site.ftpInitialPath = "/public_html";
    site.ftpAnonymous = 0;
    site.savePassword = 1;
    site.ftpUrlPrefix = "http://www.example.org/";
    site.ftpRequireTls = 1;
    site.ftpTrustedFingerprint = "AB:CD:EF";
    return site;
}

class SitesTest : public ::testing::Test {
protected:
    // The sites as a new run of the studio reads them from the settings file.
    std::unique_ptr<CZDKSites> reload() {
        // Resetting the singleton drops the hive state the running list used and reads the file
        // again. The current site name is then reread from the settings section before the new
        // list is built over it.
        RegistryHive::resetInstance(Environment::registryFilePath());
        settings.siteName.Read(kSettingsSection);
        auto loaded = std::make_unique<CZDKSites>(settings.siteName);
        loaded->LoadSites();
        return loaded;
    }
    QStringList names(const CZDKSites& from) const {
        QStringList out;
        for (int i = 0; i < from.GetCount(); ++i) out << from.GetAt(i)->name;
        return out;
    }
    // An empty root becomes "/srv/<name>", the same root ftpSite gives, so a plain site and an FTP
    // site of one name compare equal on their root.
    void add(const QString& name, const QString& root = {}) {
        ASSERT_TRUE(sites.AddSite(CZDKSiteItem(name, root.isEmpty() ? "/srv/" + name : root)));
    }

    // Members are built in declaration order, so the temporary home and the prompt recorder exist
    // before settings and sites are constructed, and sites is built over settings.siteName.
    TempHome home;
    RecordingPrompts prompts;
    CZDKSettings settings;
    CZDKSites sites{settings.siteName};
};

}  // namespace

TEST_F(SitesTest, SavedSiteHoldsTheThirteenValuesUnderTheirNames) {
    ASSERT_TRUE(sites.AddSite(ftpSite("Shop", "pw")));
    RegistryHive& hive = RegistryHive::instance();
    const QString key = siteKey("Shop");
    const std::pair<const char*, QByteArray> texts[] = {
        {"SitePath", "/srv/Shop"},
        {"TestServerHost", "http://localhost/Shop/"},
        {"TestServerPath", "/srv/upload"},
        {"TestServerFtpAddress", "ftp.example.org"},
        {"TestServerFtpLogin", "webmaster"},
        {"TestServerFtpInitalPath", "/public_html"},
        {"TestServerFtpPrefix", "http://www.example.org/"},
        {"TestServerFtpTrustedCertificate", "AB:CD:EF"}};
    for (const auto& [name, expected] : texts) EXPECT_EQ(hive.readString(key, name), expected) << name;
    // TestServerAccess holds 2 because ftpSite sets accessKind to SiteAccessFtp.
    const std::pair<const char*, uint32_t> numbers[] = {
        {"UseTestServerHost", 1}, {"TestServerAccess", 2},       {"TestServerFtpPort", 2121},
        {"TestServerAnnonymousUse", 0}, {"TestServerPasswordSave", 1}, {"TestServerFtpTls", 1}};
    for (const auto& [name, expected] : numbers) EXPECT_EQ(hive.readDword(key, name), expected) << name;

    const QByteArray storedPassword = hive.readString(key, "TestServerFtpPassword").value();
    // The two-byte password "pw" must be stored as 18 bytes, written here as 16 + 2; the test
    // checks only that length and that the clear text is absent.
    EXPECT_EQ(storedPassword.size(), 16 + 2);
    EXPECT_FALSE(storedPassword.contains("pw"));
    QFile file(Environment::registryFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray hiveText = file.readAll();
    // The raw file is searched as well as the value, which catches the clear password written
    // under any other value name.
    EXPECT_FALSE(hiveText.contains("\"pw\"")) << "the password is never stored in the clear";
}

// The lengths 0, 16 and 17 lie on either side of 16. The zero byte checks that a stored form is
// not cut short at a NUL, and the non-ASCII password checks the UTF-8 round trip.
TEST_F(SitesTest, EveryFieldAndPasswordsOfAnyLengthSurviveARestart) {
    // Look for a password whose stored form holds a zero byte.
    QString error;
    const Rc6::Key key = SitePasswordKeyFile().readOrCreate(error).value();
    QString withZero;
    // Tries "pw0", "pw1" and so on until one enciphers under the key file's key to bytes holding a
    // zero. The loop runs until such a candidate turns up.
    for (int n = 0; withZero.isEmpty(); ++n) {
        const QString candidate = QStringLiteral("pw%1").arg(n);
        if (EncipherSitePassword(candidate.toUtf8(), key).contains('\0'))
            withZero = candidate;
    }
    const std::pair<const char*, QString> passwords[] = {
        {"empty", ""}, {"16", "0123456789abcdef"}, {"17", "0123456789abcdefg"},
        {"zero byte", withZero}, {"non-ASCII", QStringLiteral("p\u00e4ss\u20ac")}};
    for (const auto& [name, password] : passwords) ASSERT_TRUE(sites.AddSite(ftpSite(name, password)));

    const auto loaded = reload();
    ASSERT_EQ(loaded->GetCount(), 5);
    for (const auto& [name, password] : passwords)
        EXPECT_EQ(*loaded->FindSite(name), ftpSite(name, password)) << name;
}

// Keys with no SitePath value ("Half") or an empty one ("Empty path") are passed over. A value of
// the wrong type reads as the default: -1 for numbers and empty for text. A password that does not
// decipher reads as empty, and none of this shows a message.
TEST_F(SitesTest, LoadingPassesOverKeysWithoutSitePathAndReadsBadValuesAsDefaults) {
    RegistryHive& hive = RegistryHive::instance();
    hive.writeString(siteKey("Half"), "TestServerHost", "http://x/");
    hive.writeString(siteKey("Empty path"), "SitePath", "");
    hive.writeString(siteKey("Odd"), "SitePath", "/srv/odd");
    hive.writeString(siteKey("Odd"), "TestServerAccess", "2");      // text where a number belongs
    hive.writeDword(siteKey("Odd"), "TestServerFtpAddress", 7);     // number where a text belongs
    hive.writeString(siteKey("Odd"), "TestServerFtpPassword", "not enciphered");

    const auto loaded = reload();
    ASSERT_EQ(names(*loaded), QStringList{"Odd"});
    const CZDKSiteItem& odd = *loaded->GetAt(0);
    EXPECT_EQ(odd.accessKind, -1);
    EXPECT_EQ(odd.ftpPort, -1);
    EXPECT_EQ(odd.ftpHost, "");
    EXPECT_EQ(odd.ftpPassword, "");
    EXPECT_TRUE(RegistryHive::instance().keyExists(siteKey("Half"))) << "skipped keys stay in the registry";
    EXPECT_TRUE(prompts.records().empty());
}

// Names are compared without regard to case. A name holding a backslash, slash or "]" is refused.
// Each refusal shows exactly one message, and an empty name has its own message.
TEST_F(SitesTest, NamesAreUniqueWithoutRegardToCaseAndMustBeKeyNames) {
    add("Shop");
    const QString taken = "There is already another site named \"%1\".\nPlease enter a different name.";
    const QString badName = "A site name cannot contain \"\\\", \"/\" or \"]\".\nPlease enter a different name.";
    const std::pair<QString, QString> cases[] = {
        {"Shop", taken.arg("Shop")}, {"SHOP", taken.arg("SHOP")}, {"a/b", badName},
        {"a\\b", badName},           {"a]b", badName},            {"", "Please enter a name for your site"}};
    for (const auto& [name, message] : cases) {
        // Cleared for each case, so every name's messages are checked on their own.
        prompts.clear();
        EXPECT_FALSE(sites.AddSite(CZDKSiteItem(name, "/srv/x"))) << name.toStdString();
        EXPECT_EQ(prompts.messages(), QStringList{message}) << name.toStdString();
    }
    // The reload shows that no refused name reached the settings file.
    EXPECT_EQ(names(*reload()), QStringList{"Shop"});
}

// NewSiteName takes the lowest free number, ignoring case: 1 and 3 are taken, so it gives 2. With
// no current site, or a current name not in the list, NewSiteFolder gives the documents folder.
// Otherwise it works from the current root: "/srv/sites/one" gives "/srv/sites/", while
// "/srv/sites/three/", which ends in a slash, comes back unchanged.
TEST_F(SitesTest, NewSiteNamesAndFolders) {
    add("Unnamed Site 1", "/srv/sites/one");
    add("unnamed site 3", "/srv/sites/three/");
    EXPECT_EQ(sites.NewSiteName(), "Unnamed Site 2");

    const std::pair<QString, QString> folders[] = {
        {"", Environment::documentsFolder()},
        {"Gone", Environment::documentsFolder()},
        {"Unnamed Site 1", "/srv/sites/"},
        {"unnamed site 3", "/srv/sites/three/"}};
    for (const auto& [current, folder] : folders) {
        settings.siteName.setValue(current);
        EXPECT_EQ(sites.NewSiteFolder(), folder) << current.toStdString();
    }
}

TEST_F(SitesTest, NewSiteAsksAgainOnATakenNameAndBecomesCurrent) {
    add("Shop");
    QStringList shownNames;
    // The first call renames the record to "shop", which clashes with "Shop" when case is ignored.
    // NewSite then shows one message and calls edit again with the refused record, which now
    // carries "shop"; the second call picks "Blog".
    const auto edit = [&](CZDKSiteItem& record) {
        shownNames << record.name;
        record.name = shownNames.size() == 1 ? "shop" : "Blog";
        return true;
    };
    QString created;
    ASSERT_TRUE(sites.NewSite(edit, &created));
    EXPECT_EQ(shownNames, (QStringList{"Unnamed Site 1", "shop"}));
    EXPECT_EQ(created, "Blog");
    EXPECT_EQ(prompts.messages().size(), 1);
    // The reload shows that the new site was also stored as the current site.
    EXPECT_EQ(reload()->GetCurrentSiteName(), "Blog");

    // An edit that returns false cancels NewSite, which adds nothing.
    EXPECT_FALSE(sites.NewSite([](CZDKSiteItem&) { return false; }));
    EXPECT_EQ(sites.GetCount(), 2);
}

// "A copy" is already taken, so copies of "A" are named "A copy0" and then "A copy1". "100% pure
// copy" is free and is used first. The percent sign is kept as it is in the copy's name.
TEST_F(SitesTest, DuplicateNamesAndContents) {
    add("A");
    add("A copy");
    add("100% pure");
    ASSERT_TRUE(sites.UpdateSite(ftpSite("A", "pw"), "A"));
    const std::pair<QString, QString> cases[] = {
        {"A", "A copy0"}, {"A", "A copy1"}, {"100% pure", "100% pure copy"}, {"100% pure", "100% pure copy0"}};
    for (const auto& [source, expected] : cases) {
        QString name;
        ASSERT_TRUE(sites.DuplicateSite(source, &name));
        EXPECT_EQ(name, expected);
    }
    // Although "A" was updated with FTP settings, the copy keeps only its root and has default
    // testing-server fields.
    EXPECT_EQ(*sites.FindSite("A copy0"), CZDKSiteItem("A copy0", "/srv/A"))
        << "the copy has the local root and no testing server";
    EXPECT_FALSE(sites.DuplicateSite("Missing"));
}

// The current name "b" matches "B" without regard to case. Removing the current site makes the
// next site current. Removing the last site leaves an empty current name, and removing a name that
// is gone returns false.
TEST_F(SitesTest, RemovingTheCurrentSiteMovesTheCurrentSite) {
    add("A");
    add("B");
    add("C");
    sites.SetSiteName("b");
    ASSERT_TRUE(sites.RemoveSite("B"));
    EXPECT_EQ(sites.GetCurrentSiteName(), "C");
    ASSERT_TRUE(sites.RemoveSite("A"));
    EXPECT_EQ(sites.GetCurrentSiteName(), "C") << "removing another site leaves it";
    ASSERT_TRUE(sites.RemoveSite("C"));
    EXPECT_EQ(sites.GetCurrentSiteName(), "");
    EXPECT_FALSE(sites.RemoveSite("C"));

    // Both the empty list and the empty current name reach the settings file.
    const auto loaded = reload();
    EXPECT_EQ(loaded->GetCount(), 0);
    EXPECT_EQ(loaded->GetCurrentSiteName(), "");
}

// With no sites the root is empty. An empty current name gives the first site's root, and a name
// missing from the list gives an empty root.
TEST_F(SitesTest, CurrentSiteRoot) {
    EXPECT_EQ(sites.GetCurrentSiteRoot(), "");
    add("First", "/srv/first");
    add("Second", "/srv/second");
    const std::pair<QString, QString> cases[] = {
        {"", "/srv/first"}, {"Second", "/srv/second"}, {"Gone", ""}};
    for (const auto& [current, root] : cases) {
        settings.siteName.setValue(current);
        EXPECT_EQ(sites.GetCurrentSiteRoot(), root) << current.toStdString();
    }
}

// A rename writes the site under its new key and deletes the old key. A clash of names shows one
// message. An old key that cannot be deleted leaves the file and the in-memory list unchanged, and
// a change of letter case alone still moves the key.
TEST_F(SitesTest, RenameMovesTheKeyOrWritesNothing) {
    add("Old");
    add("Other");
    CZDKSiteItem renamed = ftpSite("New", "pw");
    ASSERT_TRUE(sites.UpdateSite(renamed, "Old"));
    EXPECT_FALSE(RegistryHive::instance().keyExists(siteKey("Old")));
    EXPECT_EQ(*reload()->FindSite("New"), renamed);

    renamed.name = "other";
    EXPECT_FALSE(sites.UpdateSite(renamed, "New"));
    EXPECT_EQ(prompts.messages().size(), 1);

    // A key that cannot be deleted refuses the rename without a message.
    prompts.clear();
    ASSERT_TRUE(RegistryHive::instance().createKey(siteKey("New") + "\\Nested"));
    renamed.name = "Newer";
    EXPECT_FALSE(sites.UpdateSite(renamed, "New"));
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_FALSE(RegistryHive::instance().keyExists(siteKey("Newer")));
    EXPECT_EQ(sites.FindSite("New")->name, "New");

    // Changing only the letter case renames the key too.
    RegistryHive::instance().deleteKey(siteKey("New") + "\\Nested");
    renamed.name = "NEW";
    ASSERT_TRUE(sites.UpdateSite(renamed, "New"));
    EXPECT_EQ(names(*reload()), (QStringList{"NEW", "Other"}));
}

TEST_F(SitesTest, ASiteThatCannotBeStoredIsNeitherAddedNorChanged) {
    add("Shop");
    // A file named "blocker" stands where the hive's folder should be, so every write to
    // "blocker/registry.reg" fails.
    QFile blocker(home.file("blocker"));  // a file where the settings folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    RegistryHive::resetInstance(home.file("blocker/registry.reg"));

    EXPECT_FALSE(sites.AddSite(CZDKSiteItem("Blog", "/srv/blog")));
    EXPECT_FALSE(sites.UpdateSite(ftpSite("Shop", "pw"), "Shop"));
    EXPECT_EQ(prompts.messages(), (QStringList{"The site \"Blog\" could not be stored in the settings.",
                                               "The site \"Shop\" could not be stored in the settings."}));
    // The list in memory keeps "Shop" with its old contents, so a failed store changes nothing
    // there either.
    EXPECT_EQ(names(sites), QStringList{"Shop"});
    EXPECT_EQ(*sites.FindSite("Shop"), CZDKSiteItem("Shop", "/srv/Shop"));
}

// Another studio with the same home stored a site after this one read the list.
TEST_F(SitesTest, NamesTakenByAnotherRunningStudioAreNotOfferedOrOverwritten) {
    // A second hive on the same file writes two sites that the already loaded list has never read.
    add("Shop");
    RegistryHive otherStudio(Environment::registryFilePath());
    ASSERT_TRUE(otherStudio.writeString(siteKey("Unnamed Site 1"), "SitePath", "/srv/theirs"));
    ASSERT_TRUE(otherStudio.writeString(siteKey("Shop copy"), "SitePath", "/srv/theirs"));

    // NewSiteName and AddSite both see names in the file, not only in the loaded list: "Unnamed
    // Site 1" is skipped, and "unnamed site 1" is refused.
    EXPECT_EQ(sites.NewSiteName(), "Unnamed Site 2");
    EXPECT_FALSE(sites.AddSite(CZDKSiteItem("unnamed site 1", "/srv/mine")));
    EXPECT_EQ(prompts.messages(),
              QStringList{"There is already another site named \"unnamed site 1\".\n"
                          "Please enter a different name."});
    QString copy;
    ASSERT_TRUE(sites.DuplicateSite("Shop", &copy));
    // The copy's name skips "Shop copy", which only the other hive wrote.
    EXPECT_EQ(copy, "Shop copy0");
    // A fresh hive on the file shows that the other studio's value was not overwritten.
    EXPECT_EQ(RegistryHive(Environment::registryFilePath()).readString(siteKey("Unnamed Site 1"), "SitePath"),
              "/srv/theirs");
}

// Without a keychain the settings keep the password enciphered with a key of
// this installation's own, in a file beside them: the settings file alone
// (with the program and its built-in key) does not give the password back.
TEST_F(SitesTest, APasswordInTheSettingsNeedsTheKeyFileBesideThem) {
    const QString password = "s3cret password";
    ASSERT_TRUE(sites.AddSite(ftpSite("Shop", password)));
    const SitePasswordKeyFile keyFile;
    QFile key(keyFile.path());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray keyBytes = key.readAll();
    key.close();
    EXPECT_EQ(keyBytes.size(), 16);
    EXPECT_EQ(key.permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(*reload()->FindSite("Shop"), ftpSite("Shop", password));

    QFile settingsFile(Environment::registryFilePath());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray settingsText = settingsFile.readAll();
    // Neither the raw key bytes nor their hex form appear in the settings file.
    EXPECT_FALSE(settingsText.contains(keyBytes.toHex()) || settingsText.contains(keyBytes));
    const QByteArray stored = RegistryHive::instance().readString(siteKey("Shop"), "TestServerFtpPassword").value();
    // The stored password does not decipher to the clear text under the key that every
    // installation shares.
    EXPECT_NE(DecipherSitePassword(stored, LegacySitePasswordKey()), password.toUtf8());

    // The settings file carried to another computer (or read without the key).
    ASSERT_TRUE(QFile::remove(keyFile.path()));
    // With the key file gone, loading leaves the password empty and shows one message that lists
    // each affected site by name.
    const auto elsewhere = reload();
    EXPECT_EQ(elsewhere->FindSite("Shop")->ftpPassword, "");
    EXPECT_EQ(prompts.messages(),
              QStringList{"The FTP passwords of these sites cannot be read: the key they were enciphered with "
                          "is missing from " + keyFile.path() + ".\nShop\n"
                          "Please enter them again in the sites' definitions."});

    // Another installation has a key of its own.
    ASSERT_TRUE(sites.AddSite(ftpSite("Blog", password)));
    // The key file was removed, so storing "Blog" makes a new key, and its bytes differ from the
    // first key.
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_NE(key.readAll(), keyBytes);
}

// A password stored with the key every installation shared is still read, and
// is enciphered with the installation's key once the site is saved again.
TEST_F(SitesTest, PasswordsUnderTheOldKeyAreReadAndMoveToTheNewKeyWhenSaved) {
    const QByteArray password = "old password";
    ASSERT_TRUE(sites.AddSite(CZDKSiteItem("Old", "/srv/old")));
    // The password is written with LegacySitePasswordKey straight into the hive, bypassing
    // AddSite.
    ASSERT_TRUE(RegistryHive::instance().writeString(siteKey("Old"), "TestServerFtpPassword",
                                 EncipherSitePassword(password, LegacySitePasswordKey())));
    const auto loaded = reload();
    EXPECT_EQ(loaded->FindSite("Old")->ftpPassword.toUtf8(), password);
    // A password under the legacy key is read without creating the key file.
    EXPECT_FALSE(QFile::exists(SitePasswordKeyFile().path())) << "reading makes no key";

    // Saving the unchanged site enciphers it again, now with the installation's key, which this
    // save creates.
    ASSERT_TRUE(loaded->UpdateSite(*loaded->FindSite("Old"), "Old"));
    const QByteArray stored = RegistryHive::instance().readString(siteKey("Old"), "TestServerFtpPassword").value();
    EXPECT_EQ(DecipherSitePassword(stored, SitePasswordKeyFile().read().value()), password);
    EXPECT_EQ(reload()->FindSite("Old")->ftpPassword.toUtf8(), password);
    // Neither the read nor the move to the new key shows a message.
    EXPECT_TRUE(prompts.records().empty());
}

// A key file that does not hold a key is never replaced (passwords may need
// it back); a password cannot be stored until it is mended, and the user hears why.
TEST_F(SitesTest, AKeyFileThatHoldsNoKeyRefusesThePasswordAndStaysAsItIs) {
    const SitePasswordKeyFile keyFile;
    // The settings folder is made first so that the damaged key file can be written before any key
    // exists.
    ASSERT_TRUE(QDir().mkpath(Environment::settingsFolder()));
    QFile damaged(keyFile.path());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Five bytes, which are not a 16-byte key.
    damaged.write("short");
    damaged.close();

    // The site is refused rather than stored without its password, and it is not added to the
    // list.
    EXPECT_FALSE(sites.AddSite(ftpSite("Shop", "pw")));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(
        "The FTP password of the site \"Shop\" cannot be stored: the key it is enciphered with cannot be "
        "kept in " + keyFile.path() + ".\n"));
    EXPECT_FALSE(sites.FindSite("Shop"));
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), "short");
    EXPECT_TRUE(sites.AddSite(ftpSite("Shop", ""))) << "a site without a password needs no key";
}

// Studios making the key at once agree on one, and leave no half-made key.
TEST(SitePasswordKey, MadeOnceWhateverTheRace) {
    // Eight threads call readOrCreate on the same home at once. Each result must equal what the
    // file holds after all threads join. Of the files whose names contain "site-password", only
    // site-password.key may be left.
    TempHome home;
    constexpr int kMakers = 8;
    std::vector<std::optional<Rc6::Key>> keys(kMakers);
    std::vector<std::thread> makers;
    for (auto& key : keys)
        makers.emplace_back([&key] {
            QString error;
            key = SitePasswordKeyFile().readOrCreate(error);
        });
    for (auto& maker : makers) maker.join();
    for (const auto& key : keys) EXPECT_EQ(key, SitePasswordKeyFile().read());
    // If every read came back empty, the equality checks would still pass, so this checks that a
    // key was actually produced.
    EXPECT_TRUE(keys[0]);
    EXPECT_EQ(QDir(Environment::settingsFolder()).entryList(QDir::Files | QDir::Hidden).filter("site-password"),
              QStringList{"site-password.key"});
}
