/*
 * Runs the New Site and Manage Sites commands through the main window of a started application in
 * a temporary home. Each modal dialog is answered by a callback registered with whenShown before
 * the command that opens it. The test then reads the settings file as text to check which site
 * sections and values were written. Finally it reloads the sites into a fresh collection and
 * checks that the FTP password reads back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <functional>

#include "app/kestrova_app.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "dialogs/ftp_prop_server_dlg.h"
#include "dialogs/manage_sites_dlg.h"
#include "dialogs/prop_site_dlg.h"
#include "dialogs/remote_server_dlg.h"
#include "dialogs/site_definition_dlg.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"
#include "support/when_shown.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"

namespace {

void select(CZDKManageSitesDlg& dialog, const QString& name) {
    // findItems with an exact match; value(0) yields null when no row has that name.
    dialog.siteList()->setCurrentItem(dialog.siteList()->findItems(name, Qt::MatchExactly).value(0));
}

QByteArray hiveText() {
    QFile file(Environment::registryFilePath());
    // Empty when the file cannot be opened, so every contains check below then fails, or passes
    // where the test expects the text to be absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A site made with "New Site...", given an FTP testing server, duplicated and
// another removed in "Manage Sites...", as the user does it in the studio.
TEST(SiteCommands, NewAndManageSitesInTheStudio) {
    TempHome home;
    RecordingPrompts prompts;
    // One site section is written before start-up, so the count of 1 proves that start-up loads
    // the stored sites.
    RegistryHive::instance().writeString(sectionPath(kSitesSection) + "\\Old", "SitePath", "/srv/old");
    CKestrovaApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(app.sites().GetCount(), 1) << "sites are loaded at start-up";
    auto* frame = qobject_cast<CMainFrame*>(app.mainWindow());

    const QString root = home.file("Sites/Shop");
    // Registered before the trigger, so the callback is in place when the command shows the
    // dialog.
    whenShown<CZDKSiteDefinitionDlg>([&](CZDKSiteDefinitionDlg& dialog) {
        dialog.localInfoPage()->siteNameEdit()->setText("Shop");
        dialog.localInfoPage()->localRootEdit()->setText(root);
        dialog.accept();
    });
    frame->action(Cmd::NewSite)->trigger();
    ASSERT_NE(app.sites().FindSite("Shop"), nullptr);
    EXPECT_EQ(app.GetCurrentSiteName(), "Shop");
    EXPECT_EQ(app.GetCurrentSiteRoot(), root);

    QStringList events;
    // The two signals are expected around the dialog: before it appears and after it closes.
    // Recording shown in between proves that order.
    QObject::connect(&app.pageEvents(), &PageEvents::manageSitesStarting, [&] { events << "before"; });
    QObject::connect(&app.pageEvents(), &PageEvents::manageSitesFinished, [&] { events << "after"; });
    whenShown<CZDKManageSitesDlg>([&](CZDKManageSitesDlg& manage) {
        events << "shown";
        EXPECT_EQ(manage.selectedName(), "Shop");
        // A nested registration, answered by the Site definition dialog that OnEdit opens for the
        // selected site, Shop.
        whenShown<CZDKSiteDefinitionDlg>([&](CZDKSiteDefinitionDlg& dialog) {
            CRemoteServerDlg* server = dialog.testingServerPage();
            server->accessList()->setCurrentIndex(SiteAccessFtp);
            server->ftpPage()->hostEdit()->setText("ftp.example.org");
            server->ftpPage()->loginEdit()->setText("webmaster");
            server->ftpPage()->passwordEdit()->setText("s3cret-pass");
            server->ftpPage()->saveCheck()->setChecked(true);
            dialog.accept();
        });
        // Edit gives Shop an FTP testing server, Duplicate makes Shop copy, then Old is removed
        // and Shop is selected again, so Done stores Shop as current.
        manage.OnEdit();
        manage.OnDuplicate();
        select(manage, "Old");
        manage.OnRemove();
        select(manage, "Shop");
        manage.OnDone();
    });
    frame->action(Cmd::ManageSites)->trigger();
    EXPECT_EQ(events, (QStringList{"before", "shown", "after"}));

    const QByteArray text = hiveText();
    EXPECT_TRUE(text.contains("\\Sites\\Shop]")) << text.constData();
    EXPECT_TRUE(text.contains("\\Sites\\Shop copy]"));
    EXPECT_FALSE(text.contains("\\Sites\\Old]"));
    EXPECT_TRUE(text.contains("\"TestServerFtpAddress\"=\"ftp.example.org\""));
    // The typed password must not appear anywhere in the settings text.
    EXPECT_FALSE(text.contains("s3cret-pass")) << "the password is stored enciphered";
    // The testing server path is expected to equal the site's local root.
    EXPECT_TRUE(text.contains("\"TestServerPath\"=\"" + root.toUtf8() + "\""));
    EXPECT_TRUE(text.contains("\"Site Name\"=\"Shop\""));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();

    CZDKSettings settings;
    CZDKSites reloaded(settings.siteName);
    // A fresh collection loads from the written settings, so this checks the stored password
    // deciphers back to what was typed.
    reloaded.LoadSites();
    ASSERT_NE(reloaded.FindSite("Shop"), nullptr);
    EXPECT_EQ(reloaded.FindSite("Shop")->ftpPassword, "s3cret-pass");
    // When the variable is set, the settings text is printed for a person to read.
    if (qEnvironmentVariableIsSet("QUORVANE_SHOW_HIVE")) fputs(text.constData(), stdout);
}
