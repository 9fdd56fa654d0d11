#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <iostream>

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

// The keychain entry the settings name for the site's password.
QString keychainEntry(const QString& site) {
    return QString::fromUtf8(RegistryHive::instance()
                                 .readString(siteKey(site), "TestServerFtpKeychainEntry")
                                 .value_or("<missing>"));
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
    QString inKeychain(const QString& entry) {
        const SiteKeychain::Answer answer = keychain.read(entry);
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
    const QString added = keychainEntry("Shop");
    EXPECT_TRUE(added.startsWith("Shop ")) << added.toStdString();
    EXPECT_EQ(inKeychain(added), kPassword);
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
    const QString moved = keychainEntry("Store");
    EXPECT_EQ(inKeychain(added), "<none>");
    EXPECT_EQ(inKeychain(moved), kPassword);

    CZDKSiteItem cleared = renamed;
    cleared.ftpPassword.clear();
    ASSERT_TRUE(loaded->UpdateSite(cleared, "Store"));
    EXPECT_EQ(inKeychain(moved), "<none>") << "an emptied password leaves no entry";
    EXPECT_FALSE(keychainMark("Store"));
    EXPECT_EQ(keychainEntry("Store"), "<missing>");

    ASSERT_TRUE(loaded->UpdateSite(renamed, "Store"));
    const QString last = keychainEntry("Store");
    EXPECT_EQ(inKeychain(last), kPassword);
    ASSERT_TRUE(loaded->RemoveSite("Store"));
    EXPECT_EQ(inKeychain(last), "<none>");
    EXPECT_TRUE(prompts.records().empty());
}

// Sites stored before there was a keychain keep their enciphered password
// until they are saved again; it goes only once the keychain holds it. One
// whose entry is under the site's name (kept before entries had names of
// their own) is read from there and moves to an entry of its own when saved.
TEST_F(Keychain, SitesStoredBeforeAreReadAndMoveWhenSaved) {
    CZDKSites before(settings.siteName);
    ASSERT_TRUE(before.AddSite(ftpSite("Old")));
    ASSERT_TRUE(before.AddSite(ftpSite("Named")));
    const QByteArray enciphered = storedPassword("Old");
    ASSERT_TRUE(RegistryHive::instance().writeDword(siteKey("Named"), "TestServerFtpPasswordInKeychain", 1));
    ASSERT_EQ(keychain.write("Named", kPassword).result, SiteKeychain::Result::Done);

    const auto loaded = reload(&keychain);
    EXPECT_EQ(*loaded->FindSite("Old"), ftpSite("Old"));
    EXPECT_EQ(storedPassword("Old"), enciphered);
    EXPECT_EQ(inKeychain("Old"), "<none>");
    EXPECT_EQ(loaded->FindSite("Named")->ftpPassword, kPassword);

    for (const QString name : {"Old", "Named"}) {
        ASSERT_TRUE(loaded->UpdateSite(*loaded->FindSite(name), name));
        EXPECT_EQ(inKeychain(keychainEntry(name)), kPassword);
        EXPECT_EQ(storedPassword(name), "");
        EXPECT_EQ(keychainMark(name), 1u);
    }
    EXPECT_EQ(inKeychain("Named"), "<none>");
    EXPECT_TRUE(prompts.records().empty());
}

// Two studios add a site of one name while the keychain is slow to answer
// (held stopped until both have asked it). One of them stores the site; the
// site keeps that studio's password, not the one the other studio put into
// the keychain before it lost.
TEST_F(Keychain, TwoStudiosAddingOneNameKeepTheWinnersPassword) {
    const pid_t keyring = pid_t(qEnvironmentVariableIntValue("QUORVANE_KEYRING_PID"));
    ASSERT_EQ(::kill(keyring, SIGSTOP), 0);
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=KeychainStudio.DISABLED_AddsShared"});
    ASSERT_TRUE(other.waitForReadyRead(60000)) << "the other studio did not start";
    // Its keychain write is on its way once it said so; this one's follows.
    QTimer::singleShot(1000, [keyring] { ::kill(keyring, SIGCONT); });
    CZDKSites sites(settings.siteName, &keychain);
    CZDKSiteItem mine = ftpSite("Shared");
    mine.ftpPassword = "this studio's";
    const bool added = sites.AddSite(mine);
    ::kill(keyring, SIGCONT);
    // It may have ended already while this studio waited for the keychain.
    ASSERT_TRUE(other.state() == QProcess::NotRunning || other.waitForFinished(60000));
    const QByteArray otherSaid = other.readAllStandardOutput();

    const bool otherAdded = otherSaid.contains("added");
    EXPECT_NE(added, otherAdded) << otherSaid.toStdString();
    const auto loaded = reload(&keychain);
    ASSERT_TRUE(loaded->FindSite("Shared"));
    EXPECT_EQ(loaded->FindSite("Shared")->ftpPassword.toStdString(),
              otherAdded ? "the other studio's" : mine.ftpPassword.toStdString());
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
    EXPECT_FALSE(slow.isAvailable());
    EXPECT_EQ(slow.write("Slow", kPassword).result, SiteKeychain::Result::Unavailable)
        << "a call after the time-out waited for the keychain again";
    ASSERT_TRUE(sites.AddSite(ftpSite("Slower")));
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_EQ(DecipherSitePassword(storedPassword("Slower"), SitePasswordKey()), kPassword.toUtf8());
    ::kill(keyring, SIGCONT);
}

// The other studio of TwoStudiosAddingOneNameKeepTheWinnersPassword, run in a
// process of its own in that test's home and keychain.
TEST(KeychainStudio, DISABLED_AddsShared) {
    RecordingPrompts prompts;
    CZDKSettings settings;
    SiteKeychain keychain;
    CZDKSites sites(settings.siteName, &keychain);
    CZDKSiteItem site = ftpSite("Shared");
    site.ftpPassword = "the other studio's";
    std::cout << "adding" << std::endl;
    std::cout << (sites.AddSite(site) ? "added" : "refused") << std::endl;
}
