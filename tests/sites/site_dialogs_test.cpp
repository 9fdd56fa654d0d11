/*
 * Exercises the Site definition dialog on the record of one site, across its Local Info page and
 * its Testing Server page with local and FTP sub-pages. The helpers reach widgets through the page
 * accessors. A recording prompts object answers message boxes and folder browsers from queued
 * answers and records what was asked. Each test edits widgets and calls accept(), then checks one
 * of two outcomes. Either the dialog stayed open with focus on an entry, or it closed and wrote
 * its values into the record it was built on. Several tests open a second dialog on the same
 * record to check what reopening shows.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>

#include "dialogs/ftp_prop_server_dlg.h"
#include "dialogs/net_prop_server_dlg.h"
#include "dialogs/prop_site_dlg.h"
#include "dialogs/remote_server_dlg.h"
#include "dialogs/site_definition_dlg.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

namespace {

using Dialog = CZDKSiteDefinitionDlg;

QLineEdit* nameEdit(Dialog& d) { return d.localInfoPage()->siteNameEdit(); }
QLineEdit* rootEdit(Dialog& d) { return d.localInfoPage()->localRootEdit(); }
CNetPropServerDlg* local(Dialog& d) { return d.testingServerPage()->localPage(); }
CFtpPropServerDlg* ftp(Dialog& d) { return d.testingServerPage()->ftpPage(); }
// The combo's row index is taken as the access kind itself, so rows follow the SiteAccess
// constants.
void setAccess(Dialog& d, int access) { d.testingServerPage()->accessList()->setCurrentIndex(access); }

// An FTP testing server with every entry filled in.
void fillFtp(Dialog& d) {
    // Access is set first, so the FTP sub-page is the one whose entries are checked.
    setAccess(d, SiteAccessFtp);
    ftp(d)->hostEdit()->setText("ftp.example.org");
    // The port is entered as text; PortIsReadAsItsLeadingDigits shows how it is read.
    ftp(d)->portEdit()->setText("21");
    ftp(d)->loginEdit()->setText("webmaster");
    ftp(d)->passwordEdit()->setText("secret");
}

class SiteDefinitionTest : public ::testing::Test {
protected:
    // A record named Shop whose local root lies under the temporary home.
    CZDKSiteItem siteIn(const QString& folder) { return CZDKSiteItem("Shop", home.file(folder)); }

    TempHome home;
    RecordingPrompts prompts;
};

}  // namespace

TEST_F(SiteDefinitionTest, OkChecksTheEntriesInOrder) {
    // answers are queued replies to message boxes, and messages lists, in order, every message
    // expected.
    struct Row {
        const char* name;
        std::function<void(Dialog&)> enter;
        std::initializer_list<int> answers;
        QStringList messages;
        std::function<QWidget*(Dialog&)> focus;  // null when the dialog is accepted
    };
    // Rows follow the order of the checks. Several rows break two entries: name and root, host and
    // port, login and password. Only the first message is expected each time, which shows that
    // accept stops at the first failing entry.
    const Row rows[] = {
        {"name first", [](Dialog& d) { nameEdit(d)->clear(); rootEdit(d)->clear(); }, {},
         {"Please enter a name for your site"}, nameEdit},
        {"local root", [](Dialog& d) { rootEdit(d)->clear(); }, {},
         {"Please select a folder in which to store\nlocal copies of your web site's files."}, rootEdit},
        {"testing folder", [](Dialog& d) { setAccess(d, SiteAccessLocal); local(d)->folderEdit()->clear(); },
         {}, {"Please, choose test server path"}, [](Dialog& d) { return local(d)->folderEdit(); }},
        {"web address",
         [](Dialog& d) {
             // Local access with a web address in use but left empty.
             setAccess(d, SiteAccessLocal);
             // Checking the box enables the prefix edit, which then must not be empty.
             local(d)->usePrefixCheck()->setChecked(true);
             local(d)->prefixEdit()->clear();
         },
         {}, {"Please, choose server host URL"}, [](Dialog& d) { return local(d)->prefixEdit(); }},
        {"host", [](Dialog& d) { fillFtp(d); ftp(d)->hostEdit()->clear(); ftp(d)->portEdit()->clear(); },
         {}, {"Please type host address"}, [](Dialog& d) { return ftp(d)->hostEdit(); }},
        {"port", [](Dialog& d) { fillFtp(d); ftp(d)->portEdit()->clear(); }, {},
         {"Please enter ftp port"}, [](Dialog& d) { return ftp(d)->portEdit(); }},
        {"login", [](Dialog& d) { fillFtp(d); ftp(d)->loginEdit()->clear(); ftp(d)->passwordEdit()->clear(); },
         {}, {"Please enter login"}, [](Dialog& d) { return ftp(d)->loginEdit(); }},
        {"empty password refused", [](Dialog& d) { fillFtp(d); ftp(d)->passwordEdit()->clear(); },
         {Prompts::No}, {"You leave password empty. Proceed?"},
         [](Dialog& d) { return ftp(d)->passwordEdit(); }},
        {"empty password accepted", [](Dialog& d) { fillFtp(d); ftp(d)->passwordEdit()->clear(); },
         {Prompts::Yes}, {"You leave password empty. Proceed?"}, nullptr},
        {"anonymous needs no login",
         [](Dialog& d) { fillFtp(d); ftp(d)->anonymousCheck()->setChecked(true); }, {}, {}, nullptr},
        {"no testing server ignores the others",
         [](Dialog& d) { fillFtp(d); ftp(d)->hostEdit()->clear(); setAccess(d, SiteAccessNone); }, {}, {},
         nullptr},
        {"folder that cannot be made",
         [this](Dialog& d) { rootEdit(d)->setText(home.file("plain-file/site")); }, {},
         {"Can't create folder " + home.file("plain-file/site")}, rootEdit},
    };
    // A plain file stands where a folder would have to go, so creating the local root below it
    // fails for the last row.
    QFile plainFile(home.file("plain-file"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));

    for (const Row& row : rows) {
        // Cleared for each row, so one row's messages and unused answers do not carry into the
        // next.
        prompts.clear();
        // For the password rows, No keeps the dialog open on the password entry, while Yes lets it
        // close.
        prompts.answerMessages(row.answers);
        CZDKSiteItem record = siteIn("sites/shop");
        // Copied so a refused accept can be shown to have left the record untouched.
        const CZDKSiteItem before = record;
        Dialog dialog(record);
        // Shown, so that visibility and the focus widget can be checked.
        dialog.show();
        row.enter(dialog);
        dialog.accept();
        EXPECT_EQ(prompts.messages(), row.messages) << row.name;
        if (row.focus) {
            EXPECT_TRUE(dialog.isVisible()) << row.name;
            EXPECT_EQ(dialog.focusWidget(), row.focus(dialog)) << row.name;
            // The page on screen must contain the focused entry, so a failing check switches to
            // the page that holds it.
            EXPECT_TRUE(dialog.currentPage()->isAncestorOf(row.focus(dialog))) << row.name;
            EXPECT_EQ(record, before) << row.name << ": a refused entry writes nothing";
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << row.name;
            // An accepted dialog has created the local root folder.
            EXPECT_TRUE(QDir(record.localRoot).exists()) << row.name;
        }
    }
}

TEST_F(SiteDefinitionTest, OkWithoutChangesKeepsEveryStoredValue) {
    CZDKSiteItem record = siteIn("shop");
    // Every field gets a value other than its default, so any field that accept rewrites shows up
    // in the comparison.
    record.useUrlPrefix = 1;
    record.urlPrefix = "http://intranet/shop/";
    record.accessKind = SiteAccessLocal;
    record.testServerFolder = home.file("testing");
    record.ftpHost = "ftp.example.org";
    record.ftpPort = 2121;
    record.ftpLogin = "webmaster";
    record.ftpPassword = "secret";
    record.ftpInitialPath = "/www";
    record.savePassword = 1;
    record.ftpUrlPrefix = "http://www.example.org/";
    const CZDKSiteItem stored = record;
    Dialog dialog(record);
    // A stored testing folder is shown as it is, not replaced by the local root.
    EXPECT_EQ(local(dialog)->folderEdit()->text(), home.file("testing"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(record, stored);
}

TEST_F(SiteDefinitionTest, EmptyValuesShowTheirDefaults) {
    CZDKSiteItem record = siteIn("shop");
    Dialog dialog(record);
    EXPECT_EQ(dialog.windowTitle(), "Site definition for Shop");
    nameEdit(dialog)->setText("Blog");
    EXPECT_EQ(dialog.windowTitle(), "Site definition for Blog");
    EXPECT_EQ(local(dialog)->folderEdit()->text(), record.localRoot);
    EXPECT_EQ(local(dialog)->prefixEdit()->text(), "http://localhost/");
    EXPECT_FALSE(local(dialog)->prefixEdit()->isEnabled());
    EXPECT_EQ(ftp(dialog)->portEdit()->text(), "21");
    EXPECT_EQ(ftp(dialog)->prefixEdit()->text(), "http://");

    fillFtp(dialog);
    // The root is changed after the testing folder showed the old root. On accept the testing
    // folder takes the new root, and the default web address is written.
    rootEdit(dialog)->setText(home.file("elsewhere"));
    dialog.accept();
    EXPECT_EQ(record.testServerFolder, home.file("elsewhere"))
        << "a testing folder that was the local root follows it";
    EXPECT_EQ(record.urlPrefix, "http://localhost/");
}

TEST_F(SiteDefinitionTest, PasswordIsKeptOnlyWhenSaveIsChecked) {
    for (const bool save : {false, true}) {
        CZDKSiteItem record = siteIn("shop");
        record.ftpPassword = "old";
        Dialog dialog(record);
        // The stored password is expected to stay out of the edit for a record built by siteIn.
        EXPECT_EQ(ftp(dialog)->passwordEdit()->text(), "") << "an unsaved password is never shown";
        fillFtp(dialog);
        ftp(dialog)->passwordEdit()->setText("new");
        ftp(dialog)->saveCheck()->setChecked(save);
        dialog.accept();
        // Unchecked: the typed password is dropped, the old one kept, and the save flag stored as
        // 0. Checked: the new password and flag 1 are stored.
        EXPECT_EQ(record.ftpPassword, save ? "new" : "old");
        EXPECT_EQ(record.savePassword, save ? 1 : 0);

        Dialog again(record);
        // A reopened dialog shows the password only when it was saved.
        EXPECT_EQ(ftp(again)->passwordEdit()->text(), save ? "new" : "");
    }
}

TEST_F(SiteDefinitionTest, TheFtpPageSaysWhereThePasswordIsKept) {
    const struct {
        const char* password;
        int32_t inKeychain;
        const char* shown;
    } cases[] = {
        {"pw", 1, "The password is kept in the desktop's keychain."},
        {"pw", 0, "The password is kept in the settings file, enciphered."},
        {"", 0, "No password is stored."},
    };
    // The label text and its accessible name follow the record. The keychain flag selects the
    // keychain sentence, the flag at 0 selects the settings-file sentence, and an empty password
    // says none is stored.
    for (const auto& c : cases) {
        CZDKSiteItem record = siteIn("shop");
        record.ftpPassword = c.password;
        record.ftpPasswordInKeychain = c.inKeychain;
        Dialog dialog(record);
        const QLabel* place = ftp(dialog)->passwordPlaceLabel();
        EXPECT_EQ(place->text(), c.shown);
        EXPECT_EQ(place->accessibleName(), c.shown) << "read out by assistive technology";

        // Where no keychain answers, the user learns what keeps a saved password.
        ftp(dialog)->SetPasswordStorage({false, "/home/u/.config/Zondrivet/site-password.key"});
        const QString withoutKeychain =
            "No keychain answers on this desktop: a saved password is stored in the settings file, "
            "enciphered with a key kept on this computer in /home/u/.config/Zondrivet/site-password.key.";
        EXPECT_EQ(place->text(), withoutKeychain);
        EXPECT_EQ(place->accessibleName(), withoutKeychain);
    }
}

TEST_F(SiteDefinitionTest, RequiredEncryptionIsKeptWithTheSite) {
    CZDKSiteItem record = siteIn("shop");
    record.ftpRequireTls = -1;  // a site stored before the choice existed
    Dialog dialog(record);
    // The stored -1 shows as unchecked.
    EXPECT_FALSE(ftp(dialog)->tlsCheck()->isChecked());
    fillFtp(dialog);
    ftp(dialog)->tlsCheck()->setChecked(true);
    dialog.accept();
    // Checking the box and accepting stores 1, and the next dialog shows it checked.
    EXPECT_EQ(record.ftpRequireTls, 1);
    Dialog again(record);
    EXPECT_TRUE(ftp(again)->tlsCheck()->isChecked());
}

// The page shows the certificate trusted for the site, and the user can take
// the trust back; Cancel keeps it.
TEST_F(SiteDefinitionTest, ATrustedCertificateIsShownAndCanBeRemoved) {
    // The stored fingerprint carries a host, the fingerprint itself and a time, and each is
    // expected in the label.
    CZDKSiteItem record = siteIn("shop");
    record.ftpTrustedFingerprint = "ftp.example.org AB:CD:EF 2027-03-01T10:00:00Z";
    // The first pass accepts without removing, and the second clicks Remove. The record is empty
    // only at the end, so the first pass kept the trust.
    for (const bool remove : {false, true}) {
        Dialog dialog(record);
        const QLabel* shown = ftp(dialog)->trustedCertificateLabel();
        EXPECT_TRUE(shown->text().contains("ftp.example.org")) << shown->text().toStdString();
        EXPECT_TRUE(shown->text().contains("AB:CD:EF"));
        EXPECT_TRUE(shown->text().contains("2027-03-01"));
        EXPECT_EQ(shown->accessibleName(), shown->text());
        ASSERT_TRUE(ftp(dialog)->removeTrustButton()->isEnabled());
        if (remove) ftp(dialog)->removeTrustButton()->click();
        fillFtp(dialog);
        dialog.accept();
    }
    EXPECT_TRUE(record.ftpTrustedFingerprint.isEmpty());
    Dialog again(record);
    // With no trusted certificate the button is disabled.
    EXPECT_FALSE(ftp(again)->removeTrustButton()->isEnabled());
    EXPECT_FALSE(ftp(again)->trustedCertificateLabel()->text().contains("AB:CD:EF"));
}

TEST_F(SiteDefinitionTest, PortIsReadAsItsLeadingDigits) {
    // Only the leading digits count: 2121x gives 2121, and abc, with none, gives 0.
    const std::pair<const char*, int32_t> cases[] = {{"8021", 8021}, {"2121x", 2121}, {"abc", 0}};
    for (const auto& [typed, port] : cases) {
        CZDKSiteItem record = siteIn("shop");
        Dialog dialog(record);
        fillFtp(dialog);
        ftp(dialog)->portEdit()->setText(typed);
        dialog.accept();
        EXPECT_EQ(record.ftpPort, port) << typed;
    }
    CZDKSiteItem record = siteIn("shop");
    // A stored 0 reopens showing 21.
    record.ftpPort = 0;
    Dialog reopened(record);
    EXPECT_EQ(ftp(reopened)->portEdit()->text(), "21");
}

TEST_F(SiteDefinitionTest, AnonymousFillsAndLocksTheLogin) {
    CZDKSiteItem record = siteIn("shop");
    record.ftpLogin = "webmaster";
    record.ftpPassword = "secret";
    record.savePassword = 1;
    Dialog dialog(record);
    CFtpPropServerDlg* page = ftp(dialog);
    // Anonymous fills the login with anonymous, clears the password and disables both. Unchecking
    // clears the login rather than restoring webmaster, and enables both again.
    page->anonymousCheck()->setChecked(true);
    EXPECT_EQ(page->loginEdit()->text(), "anonymous");
    EXPECT_EQ(page->passwordEdit()->text(), "");
    EXPECT_FALSE(page->loginEdit()->isEnabled() || page->passwordEdit()->isEnabled());
    page->anonymousCheck()->setChecked(false);
    EXPECT_EQ(page->loginEdit()->text(), "");
    EXPECT_TRUE(page->loginEdit()->isEnabled() && page->passwordEdit()->isEnabled());
}

// Values that were missing from the registry read as -1.
TEST_F(SiteDefinitionTest, MissingStoredNumbersShowUsableDefaults) {
    CZDKSiteItem record = siteIn("shop");
    // The chained assignment sets all four numbers to -1.
    record.accessKind = record.ftpPort = record.ftpAnonymous = record.savePassword = -1;
    Dialog dialog(record);
    EXPECT_EQ(dialog.testingServerPage()->accessList()->currentIndex(), SiteAccessNone);
    EXPECT_EQ(ftp(dialog)->portEdit()->text(), "21");
    EXPECT_FALSE(ftp(dialog)->anonymousCheck()->isChecked());
    EXPECT_TRUE(ftp(dialog)->loginEdit()->isEnabled());
}

TEST_F(SiteDefinitionTest, CategoriesAndAccessChooseThePageShown) {
    CZDKSiteItem record = siteIn("shop");
    record.accessKind = SiteAccessFtp;
    Dialog dialog(record);
    dialog.show();
    // The dialog opens on Local Info, and choosing row 1 switches both the page and the header
    // text.
    EXPECT_EQ(dialog.currentPage(), dialog.localInfoPage());
    EXPECT_EQ(dialog.headerStrip()->text(), "Local Info");
    dialog.categoryList()->setCurrentRow(1);
    EXPECT_EQ(dialog.currentPage(), dialog.testingServerPage());
    EXPECT_EQ(dialog.headerStrip()->text(), "Testing Server");
    // The box around the settings fits the settings shown, at once.
    const QGroupBox* box = dialog.testingServerPage()->findChild<QGroupBox*>();
    const std::tuple<int, bool, bool> cases[] = {
        {SiteAccessFtp, false, true}, {SiteAccessLocal, true, false}, {SiteAccessNone, false, false}};
    // Each case expects the box to be shorter than in the case before. FTP settings make it
    // tallest, then local settings, then none.
    int previousHeight = INT_MAX;
    for (const auto& [access, localShown, ftpShown] : cases) {
        setAccess(dialog, access);
        // Only the sub-page for the chosen access is visible.
        EXPECT_EQ(local(dialog)->isVisible(), localShown) << access;
        EXPECT_EQ(ftp(dialog)->isVisible(), ftpShown) << access;
        EXPECT_LT(box->height(), previousHeight) << access;
        previousHeight = box->height();
    }
}

TEST_F(SiteDefinitionTest, BrowseButtonsOfferTheFolderBrowser) {
    CZDKSiteItem record = siteIn("shop");
    Dialog dialog(record);
    const std::pair<const char*, QLineEdit*> cases[] = {
        {"Browse for the local root folder", rootEdit(dialog)},
        {"Browse for the testing server folder", local(dialog)->folderEdit()}};
    for (const auto& [button, edit] : cases) {
        prompts.clear();
        // The first browse returns a folder. The second returns an empty path, which counts as a
        // cancel.
        prompts.answerPaths({"/chosen/folder", ""});
        const QString typed = edit->text();
        QPushButton* target = nullptr;
        // The button is found by its accessible name; if several match, the last one is used.
        for (QPushButton* candidate : dialog.findChildren<QPushButton*>())
            if (candidate->accessibleName() == button) target = candidate;
        ASSERT_NE(target, nullptr) << button;
        target->click();
        ASSERT_EQ(prompts.records().size(), 1u);
        EXPECT_EQ(prompts.records()[0].text, "Select root folder");
        // The browser opens at the text already in the edit.
        EXPECT_EQ(prompts.records()[0].folder, typed);
        EXPECT_EQ(edit->text(), "/chosen/folder");
        target->click();
        // The empty answer leaves the edit holding the folder chosen before.
        EXPECT_EQ(edit->text(), "/chosen/folder") << "a cancelled browser changes nothing";
    }
}
