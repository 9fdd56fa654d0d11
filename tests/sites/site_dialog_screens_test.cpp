/*
 * Saves pictures of the Manage Sites dialog and of the Site definition dialog, on each of its
 * pages and testing server choices, for a person to inspect. It checks only that each picture file
 * was saved.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPixmap>

#include "dialogs/manage_sites_dlg.h"
#include "dialogs/remote_server_dlg.h"
#include "dialogs/site_definition_dlg.h"
#include "support/temp_home.h"

// Saves pictures of the site dialogs into $QUORVANE_SCREENSHOT_DIR for a
// person to look at; skipped when it is not set.
TEST(SiteDialogScreens, SavePictures) {
    const QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QUORVANE_SCREENSHOT_DIR not set";
    TempHome home;
    CZDKSettings settings;
    CZDKSites sites(settings.siteName);
    for (const char* name : {"Shop", "Blog", "Intranet"})
        sites.AddSite(CZDKSiteItem(name, QStringLiteral("/home/user/Sites/%1").arg(name)));
    // Blog is stored as current, so the Manage Sites picture shows it selected.
    settings.siteName.setValue("Blog");

    CZDKManageSitesDlg manage(sites);
    manage.show();
    EXPECT_TRUE(manage.grab().save(folder + "/manage_sites.png"));

    // A copy of the stored Shop record, given FTP values so the FTP page has content to show.
    CZDKSiteItem record(*sites.FindSite("Shop"));
    record.accessKind = SiteAccessFtp;
    record.ftpHost = "ftp.example.org";
    record.ftpLogin = "webmaster";
    CZDKSiteDefinitionDlg definition(record);
    definition.show();
    // Lets pending events run before each grab, so the picture shows the page just chosen.
    QApplication::processEvents();
    EXPECT_TRUE(definition.grab().save(folder + "/site_definition_local.png"));
    // Row 1 is the Testing Server category.
    definition.categoryList()->setCurrentRow(1);
    QApplication::processEvents();
    EXPECT_TRUE(definition.grab().save(folder + "/site_definition_ftp.png"));
    definition.testingServerPage()->accessList()->setCurrentIndex(SiteAccessLocal);
    QApplication::processEvents();
    EXPECT_TRUE(definition.grab().save(folder + "/site_definition_local_server.png"));
    definition.testingServerPage()->accessList()->setCurrentIndex(SiteAccessNone);
    QApplication::processEvents();
    EXPECT_TRUE(definition.grab().save(folder + "/site_definition_no_server.png"));
}
