/*
 * Drives the Manage Sites dialog over a three-site collection without ever showing the Site
 * definition dialog. The fixture hands the dialog an editor callback that replays queued steps and
 * records the name each call was shown. Each test stores a current site name, builds the dialog,
 * calls its handlers directly, and checks the listed names, the selected name and the collection.
 * The settings object is declared before the collection because the collection is built from its
 * site name setting, and members are built in declaration order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <deque>

#include "platform/environment.h"
#include "dialogs/manage_sites_dlg.h"
#include "dialogs/site_definition_dlg.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

namespace {

class ManageSitesTest : public ::testing::Test {
protected:
    ManageSitesTest() {
        // Added out of order and in mixed case, so the expected list Alpha, Alpine, beta shows
        // that sorting ignores case.
        for (const char* name : {"beta", "Alpine", "Alpha"})
            sites.AddSite(CZDKSiteItem(name, QStringLiteral("/srv/%1").arg(name)));
    }

    // The Site definition dialog as the user fills it in: each step edits the
    // record it is shown (and records the name it showed); no step left cancels.
    CZDKSites::SiteEditor editor() {
        return [this](CZDKSiteItem& record) {
            shown << record.name;
            // With no step queued the callback returns false, which the dialog takes as Cancel.
            // The name is recorded before that, so a cancelled call still shows up in shown.
            if (steps.empty()) return false;
            steps.front()(record);
            steps.pop_front();
            return true;
        };
    }
    QStringList listed(const CZDKManageSitesDlg& dialog) const {
        QStringList names;
        for (int row = 0; row < dialog.siteList()->count(); ++row)
            names << dialog.siteList()->item(row)->text();
        return names;
    }

    TempHome home;
    RecordingPrompts prompts;
    CZDKSettings settings;
    // Must follow settings, since it is built from settings.siteName.
    CZDKSites sites{settings.siteName};
    std::deque<std::function<void(CZDKSiteItem&)>> steps;
    QStringList shown;
};

}  // namespace

TEST_F(ManageSitesTest, OpensSortedWithTheCurrentSiteSelected) {
    const std::pair<QString, QString> cases[] = {
        {"", "Alpha"}, {"alpi", "Alpine"}, {"BETA", "beta"}, {"Gone", ""}};
    for (const auto& [current, selected] : cases) {
        settings.siteName.setValue(current);
        CZDKManageSitesDlg dialog(sites, nullptr, editor());
        EXPECT_EQ(listed(dialog), (QStringList{"Alpha", "Alpine", "beta"}));
        EXPECT_EQ(dialog.selectedName(), selected) << current.toStdString();
    }
}

TEST_F(ManageSitesTest, EditAsksAgainUntilTheNameIsFree) {
    settings.siteName.setValue("Alpine");
    CZDKManageSitesDlg dialog(sites, nullptr, editor());
    // The first step picks a name that differs from Alpha only in case, so the dialog refuses it
    // with a message. It then reopens the editor on the same record, still holding the typed name
    // and FTP host. The second step picks a free name, which is accepted.
    steps = {[](CZDKSiteItem& r) { r.name = "alpha"; r.ftpHost = "ftp.example.org"; },
             [](CZDKSiteItem& r) { r.name = "Gamma"; }};
    dialog.OnEdit();
    EXPECT_EQ(shown, (QStringList{"Alpine", "alpha"})) << "shown again with the name still typed";
    EXPECT_EQ(prompts.messages(),
              QStringList{"There is already another site named \"alpha\".\nPlease enter a different name."});
    EXPECT_EQ(listed(dialog), (QStringList{"Alpha", "beta", "Gamma"}));
    EXPECT_EQ(dialog.selectedName(), "Gamma");
    ASSERT_NE(sites.FindSite("Gamma"), nullptr);
    EXPECT_EQ(sites.FindSite("Gamma")->ftpHost, "ftp.example.org");
    // The rename replaces the old entry rather than adding one beside it.
    EXPECT_EQ(sites.FindSite("Alpine"), nullptr);

    shown.clear();
    // No steps are left, so the editor returns false and the list is unchanged.
    dialog.OnEdit();  // cancelled
    EXPECT_EQ(shown, QStringList{"Gamma"});
    EXPECT_EQ(listed(dialog), (QStringList{"Alpha", "beta", "Gamma"}));
}

TEST_F(ManageSitesTest, NewAndDuplicateAddTheSiteAndSelectIt) {
    CZDKManageSitesDlg dialog(sites, nullptr, editor());
    steps = {[](CZDKSiteItem&) {}};
    dialog.OnNew();
    // The empty step accepts the record as offered, so the new site keeps its default name and
    // becomes current. Its local root is the documents folder followed by that name.
    EXPECT_EQ(dialog.selectedName(), "Unnamed Site 1");
    EXPECT_EQ(sites.GetCurrentSiteName(), "Unnamed Site 1");
    EXPECT_EQ(sites.FindSite("Unnamed Site 1")->localRoot,
              Environment::documentsFolder() + "Unnamed Site 1");

    // Row 0 is Alpha, so the duplicate is named Alpha copy and sorts right after it.
    dialog.siteList()->setCurrentRow(0);
    dialog.OnDuplicate();
    EXPECT_EQ(dialog.selectedName(), "Alpha copy");
    EXPECT_EQ(listed(dialog),
              (QStringList{"Alpha", "Alpha copy", "Alpine", "beta", "Unnamed Site 1"}));
}

TEST_F(ManageSitesTest, RemoveFollowsTheCurrentSiteAndDoneStoresTheSelection) {
    settings.siteName.setValue("Alpine");
    CZDKManageSitesDlg dialog(sites, nullptr, editor());
    // Removes the current site, Alpine. The test expects Alpha to become current, and no prompt to
    // be recorded.
    dialog.OnRemove();
    EXPECT_EQ(listed(dialog), (QStringList{"Alpha", "beta"}));
    EXPECT_EQ(sites.GetCurrentSiteName(), "Alpha") << "the last site of the collection";
    EXPECT_EQ(dialog.selectedName(), "Alpha");
    EXPECT_TRUE(prompts.records().empty()) << "removal asks nothing";

    // After the removal the list is Alpha, beta, so row 1 is beta.
    dialog.siteList()->setCurrentRow(1);
    dialog.OnDone();
    EXPECT_EQ(sites.GetCurrentSiteName(), "beta");

    CZDKManageSitesDlg again(sites, nullptr, editor());
    // With no row selected, Done stores an empty current name, and the setting is written at once.
    again.siteList()->clearSelection();
    again.OnDone();
    EXPECT_EQ(sites.GetCurrentSiteName(), "");
    EXPECT_EQ(settings.siteName.Read(kSettingsSection), "") << "written at once";
}
