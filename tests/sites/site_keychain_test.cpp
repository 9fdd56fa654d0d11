#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <csignal>

#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "sites/site_keychain.h"
#include "sites/site_password.h"
#include "sites/sites.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

namespace {

const QString kPassword = QStringLiteral("s3cret-\u00e4\u20ac");

QString siteKey(const QString& name) { return sectionPath(kSitesSection) + '\\' + name; }

CZDKSiteItem ftpSite(const QString& name) {
    CZDKSiteItem site(name, "/srv/" + name);
    site.accessKind = SiteAccessFtp;
    site.ftpHost = "ftp.example.org";
    site.ftpLogin = "webmaster";
    site.ftpPassword = kPassword;
    site.savePassword = 1;
    return site;
}

QByteArray storedPassword(const QString& site) {
    return RegistryHive::instance().readString(siteKey(site), "TestServerFtpPassword").value_or("<missing>");
}

std::optional<uint32_t> keychainMark(const QString& site) {
    return RegistryHive::instance().readDword(siteKey(site), "TestServerFtpPasswordInKeychain");
}

QByteArray settingsFile() {
    QFile file(Environment::registryFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SiteStore : public ::testing::Test {
protected:
    // The sites as a new run of the studio reads them.
    std::unique_ptr<CZDKSites> reload(SiteKeychain* with) {
        RegistryHive::resetInstance(Environment::registryFilePath());
        auto loaded = std::make_unique<CZDKSites>(settings.siteName, with);
        loaded->LoadSites();
        return loaded;
    }

    TempHome home;
    RecordingPrompts prompts;
    CZDKSettings settings;
    SiteKeychain keychain;
};

// A Secret Service of its own is started for these by tests/sites/with-secret-service.
class Keychain : public SiteStore {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QUORVANE_KEYRING_PID"))
            GTEST_SKIP() << "runs under tests/sites/with-secret-service";
        ASSERT_TRUE(keychain.isAvailable());
    }
    QString inKeychain(const QString& site) {
        const SiteKeychain::Answer answer = keychain.read(site);
        return answer.result == SiteKeychain::Result::Done ? answer.password : QStringLiteral("<none>");
    }
};

using NoKeychain = SiteStore;

}  // namespace

TEST_F(NoKeychain, WithoutASecretServiceTheSettingsKeepThePasswordAsBefore) {
    EXPECT_FALSE(keychain.isAvailable());
    CZDKSites sites(settings.siteName, &keychain);
    ASSERT_TRUE(sites.AddSite(ftpSite("Shop")));
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_EQ(sites.FindSite("Shop")->ftpPasswordInKeychain, 0);
    EXPECT_EQ(storedPassword("Shop"), EncipherSitePassword(kPassword.toUtf8(), SitePasswordKey()));
    EXPECT_FALSE(keychainMark("Shop")) << "the settings file keeps its form";
    EXPECT_EQ(*reload(&keychain)->FindSite("Shop"), ftpSite("Shop"));

    // A site whose password went into a keychain that is not there now.
    RegistryHive::instance().writeDword(siteKey("Shop"), "TestServerFtpPasswordInKeychain", 1);
    const auto loaded = reload(&keychain);
    EXPECT_TRUE(loaded->FindSite("Shop")->ftpPassword.isEmpty());
    EXPECT_EQ(prompts.messages(),
              QStringList{"The FTP password of the site \"Shop\" is kept in the keychain, which cannot "
                          "be read now.\nThere is no keychain."});
}

TEST_F(Keychain, PasswordsAreKeptThereAndFollowTheirSite) {
    CZDKSites sites(settings.siteName, &keychain);
    ASSERT_TRUE(sites.AddSite(ftpSite("Shop")));
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_EQ(inKeychain("Shop"), kPassword);
    EXPECT_EQ(storedPassword("Shop"), "");
    EXPECT_EQ(keychainMark("Shop"), 1u);
    EXPECT_FALSE(settingsFile().contains(EncipherSitePassword(kPassword.toUtf8(), SitePasswordKey()).left(16)));

    const auto loaded = reload(&keychain);
    ASSERT_TRUE(loaded->FindSite("Shop"));
    EXPECT_EQ(loaded->FindSite("Shop")->ftpPassword, kPassword);
    EXPECT_EQ(loaded->FindSite("Shop")->ftpPasswordInKeychain, 1);

    CZDKSiteItem renamed = *loaded->FindSite("Shop");
    renamed.name = "Store";
    ASSERT_TRUE(loaded->UpdateSite(renamed, "Shop"));
    EXPECT_EQ(inKeychain("Shop"), "<none>");
    EXPECT_EQ(inKeychain("Store"), kPassword);

    CZDKSiteItem cleared = renamed;
    cleared.ftpPassword.clear();
    ASSERT_TRUE(loaded->UpdateSite(cleared, "Store"));
    EXPECT_EQ(inKeychain("Store"), "<none>") << "an emptied password leaves no entry";
    EXPECT_FALSE(keychainMark("Store"));

    ASSERT_TRUE(loaded->UpdateSite(renamed, "Store"));
    ASSERT_TRUE(loaded->RemoveSite("Store"));
    EXPECT_EQ(inKeychain("Store"), "<none>");
    EXPECT_TRUE(prompts.records().empty());
}

// Sites stored before there was a keychain keep their enciphered password
// until they are saved again; it goes only once the keychain holds it.
TEST_F(Keychain, ASiteStoredBeforeMovesIntoItWhenSaved) {
    CZDKSites before(settings.siteName);
    ASSERT_TRUE(before.AddSite(ftpSite("Old")));
    const QByteArray enciphered = storedPassword("Old");

    const auto loaded = reload(&keychain);
    EXPECT_EQ(*loaded->FindSite("Old"), ftpSite("Old"));
    EXPECT_EQ(storedPassword("Old"), enciphered);
    EXPECT_EQ(inKeychain("Old"), "<none>");

    ASSERT_TRUE(loaded->UpdateSite(*loaded->FindSite("Old"), "Old"));
    EXPECT_EQ(inKeychain("Old"), kPassword);
    EXPECT_EQ(storedPassword("Old"), "");
    EXPECT_EQ(keychainMark("Old"), 1u);
}

// Stops the keyring so that it keeps its name on the bus but answers nothing.
// Last in the program: the call left waiting holds up the keychain library's queue.
TEST_F(Keychain, ATimeOutFallsBackToTheSettingsWithAMessage) {
    const pid_t keyring = pid_t(qEnvironmentVariableIntValue("QUORVANE_KEYRING_PID"));
    ASSERT_EQ(::kill(keyring, SIGSTOP), 0);
    SiteKeychain slow(300);
    ASSERT_TRUE(slow.isAvailable());
    CZDKSites sites(settings.siteName, &slow);
    ASSERT_TRUE(sites.AddSite(ftpSite("Slow")));
    EXPECT_EQ(prompts.messages(),
              QStringList{"The FTP password of the site \"Slow\" could not be put into the keychain; "
                          "the settings keep it enciphered.\nThe keychain did not answer within 0.3 seconds."});
    EXPECT_EQ(DecipherSitePassword(storedPassword("Slow"), SitePasswordKey()), kPassword.toUtf8());
    EXPECT_FALSE(keychainMark("Slow"));

    // The keychain is not asked again in this run: no second wait, no second message.
    prompts.clear();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(sites.AddSite(ftpSite("Slower")));
    EXPECT_LT(timer.elapsed(), 300);
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_EQ(DecipherSitePassword(storedPassword("Slower"), SitePasswordKey()), kPassword.toUtf8());
    ::kill(keyring, SIGCONT);
}
