/*
 * Checks that version strings are normalised, with commas and spaces becoming dots, and that the
 * About dialog shows its title, the product name with that version, and a non-empty legal notice.
 */
#include <gtest/gtest.h>

#include "app/about_dialog.h"
#include "app/kestrova_app.h"

TEST(About, ShowsNameWithVersionAndTheLegalNotice) {
    EXPECT_EQ(CKestrovaApp::NormaliseVersion("1, 0, 3, 0"), "1.0.3.0");
    EXPECT_EQ(CKestrovaApp::NormaliseVersion("2,1"), "2.1");
    CAboutDlg about(CKestrovaApp::ProductVersion());
    EXPECT_EQ(about.windowTitle(), "About Zondrivet Quorvane");
    EXPECT_EQ(about.nameText(), "Zondrivet Quorvane version " + CKestrovaApp::ProductVersion());
    EXPECT_FALSE(about.legalText().isEmpty());
}
