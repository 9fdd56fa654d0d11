/*
 * Runs UpdateTestingServer end to end against a TLS test server that answers MLSD. The site lives
 * in a temporary home. The test checks the status bar, both uploaded pages, and, after reloading
 * the sites from the registry file, the stored certificate.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStatusBar>

#include "core/settings_store.h"
#include "ftp_server.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "platform/trusted_certificate.h"
#include "publishui/testing_server_command.h"
#include "publish_fixture.h"
#include "sites/sites.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

namespace {

// The studio's command publishes the current site's page over FTPS and keeps
// the certificate the user trusted with the site for the next run.
TEST(TestingServerCommand, PublishesThePageAndStoresTheTrustedCertificate) {
    TempHome home;
    RecordingPrompts prompts;
    TestFtpServer server({.tls = true, .mlsd = true});
    ASSERT_TRUE(server.started());
    writeFile(home.file("Site/index.html"), "home");
    writeFile(home.file("Site/menu/page.html"), "page");

    CZDKSettings settings;
    CZDKSites sites{settings.siteName};
    CZDKSiteItem site = ftpSiteOf(server, "Shop", home.file("Site"), "http://shop.example");
    site.ftpHost = "ftp://127.0.0.1";
    site.ftpRequireTls = 1;
    ASSERT_TRUE(sites.AddSite(site));
    ASSERT_TRUE(sites.SetSiteName("Shop"));

    // The one queued Yes answers the only message shown; the final check expects exactly one.
    prompts.answerMessages({Prompts::Yes});
    QMainWindow window;
    // Only page.html is named, yet index.html also reaches the server.
    EXPECT_EQ(UpdateTestingServer(home.file("Site/menu/page.html"), sites, &window), 1);
    // The address joins the URL prefix, the "www" initial path and the page's path under the local
    // root.
    EXPECT_EQ(window.statusBar()->currentMessage(), "Testing server up to date: http://shop.example/www/menu/page.html");
    EXPECT_EQ(readFile(server.root() + "www/index.html"), "home");
    EXPECT_EQ(readFile(server.root() + "www/menu/page.html"), "page");

    // Reopens the registry from its file, so the reload reads what was written out rather than
    // what is held in memory.
    RegistryHive::resetInstance(Environment::registryFilePath());
    settings.siteName.Read(kSettingsSection);
    CZDKSites reloaded{settings.siteName};
    reloaded.LoadSites();
    ASSERT_NE(reloaded.FindSite("Shop"), nullptr);
    const TrustedCertificate trusted = TrustedCertificate::FromText(reloaded.FindSite("Shop")->ftpTrustedFingerprint);
    EXPECT_EQ(trusted.host, "127.0.0.1");
    EXPECT_EQ(trusted.fingerprint, server.fingerprint());
    EXPECT_TRUE(trusted.expires > QDateTime::currentDateTimeUtc());
    EXPECT_EQ(prompts.messages().size(), 1);
}

}  // namespace
