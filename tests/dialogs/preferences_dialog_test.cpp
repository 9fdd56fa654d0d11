/*
 * Builds the preferences dialog on its own, without the main window, from a settings object and a
 * browser list, and checks it against those inputs. open passes charset names and their display
 * descriptions as two lists taken in the same order from one encoding list, so index i in one
 * matches index i in the other. home_ is declared before settings_, so it is constructed first and
 * destroyed last. Values typed into the pages reach settings_ only when accept is called, and the
 * tests read them back from there.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "dialogs/edit_browser_dlg.h"
#include "dialogs/preference_pages.h"
#include "dialogs/preferences_dlg.h"
#include "dialogs/prop_browser_dlg.h"
#include "platform/charsets.h"
#include "support/screenshot.h"
#include "sample_browsers.h"
#include "support/temp_home.h"

namespace {

// Same order as charsetDescriptions, which the fallback test uses to map a display line back to
// its charset.
QStringList charsetNames() {
    QStringList names;
    for (const EncodingEntry& entry : Charsets::encodingList()) names << entry.charset;
    return names;
}

QStringList charsetDescriptions() {
    QStringList descriptions;
    for (const EncodingEntry& entry : Charsets::encodingList()) descriptions << entry.description;
    return descriptions;
}

class PreferencesDialog : public ::testing::Test {
protected:
    // A startPosition of -1 requests no category, so the stored editingItem decides which one is
    // shown.
    std::unique_ptr<CZDKPreferencesDlg> open(int startPosition = -1, BrowserList browsers = {}) {
        return std::make_unique<CZDKPreferencesDlg>(settings_, std::move(browsers), charsetNames(),
                                                    charsetDescriptions(), startPosition);
    }

    TempHome home_;
    CZDKSettings settings_;
};

}  // namespace

// The category shown first: a requested position only when it is one of the
// four, else the one last used; a stored position that is none shows "General".
TEST_F(PreferencesDialog, OpensOnTheRequestedOrLastCategory) {
    // Traced: {7, 2} shows 2 because 7 lies outside 0 to 3; {4, 1} falls back to 1 the same way;
    // {7, 7} and {-1, 9} have no valid value at all and show General.
    const struct {
        int requested;
        int editingItem;
        int shown;
        const char* caption;
    } cases[] = {
        {-1, 1, 1, "Editor"},
        {3, 1, 3, "Preview in browser"},
        {7, 2, 2, "New document"},
        {4, 1, 1, "Editor"},
        {-1, 9, 0, "General"},
        {-1, -3, 0, "General"},
        {7, 7, 0, "General"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "requested " << c.requested << ", editing item " << c.editingItem);
        // Set before open, since the dialog is built from settings_ at construction.
        settings_.editingItem.setValue(c.editingItem);
        auto dialog = open(c.requested);
        EXPECT_EQ(dialog->currentPosition(), c.shown);
        // The position, the list row and the caption must all agree on the same category.
        EXPECT_EQ(dialog->categoryList()->currentRow(), c.shown);
        EXPECT_EQ(dialog->captionBar()->text(), c.caption);
    }
}

// The pages are listed in their fixed order; switching keeps what was typed,
// and only OK puts it into the settings.
TEST_F(PreferencesDialog, PagesKeepTheirEditsUntilOk) {
    auto dialog = open(0);
    QStringList categories;
    // Collects the row captions so that order and count are checked together.
    for (int row = 0; row < dialog->categoryList()->count(); ++row) categories << dialog->categoryList()->item(row)->text();
    EXPECT_EQ(categories, QStringList({"General", "Editor", "New document", "Preview in browser"}));

    // Selecting a row switches the page; row 2 is the new document page.
    dialog->categoryList()->setCurrentRow(2);
    EXPECT_EQ(dialog->currentPage(), dialog->newDocumentPage());
    dialog->newDocumentPage()->defaultExtension()->setText(".htm");
    dialog->categoryList()->setCurrentRow(1);
    dialog->editorPage()->automaticWrapping()->setChecked(true);
    dialog->categoryList()->setCurrentRow(2);
    EXPECT_EQ(dialog->newDocumentPage()->defaultExtension()->text(), ".htm");
    // Typed and switched away from, yet settings_ is untouched until accept.
    EXPECT_EQ(settings_.defaultDocumentExtension.value(), ".html") << "nothing is stored before OK";

    dialog->accept();
    EXPECT_EQ(settings_.defaultDocumentExtension.value(), ".htm");
    EXPECT_EQ(settings_.automaticWrapping.value(), 1);
    // 2 because row 2 was the current category when OK was pressed.
    EXPECT_EQ(settings_.editingItem.value(), 2);
}

// "Encode type" selects its display name's line; a name the list does not hold
// exactly selects the first line, and OK then stores that line's charset.
TEST_F(PreferencesDialog, DefaultEncodingFollowsEncodeType) {
    // A throwaway dialog gives the first line, the expected fallback in the cases below.
    auto probe = open();
    const QComboBox* lines = probe->newDocumentPage()->defaultEncoding();
    const QString firstLine = lines->itemText(0);
    // Maps the line's description to its index, then picks the charset at that index in the
    // parallel names list.
    const QString firstCharset = charsetNames().at(charsetDescriptions().indexOf(firstLine));
    ASSERT_GT(lines->count(), 10);
    // Sorted case-insensitively by display text, so the first line is the alphabetically first
    // description, not necessarily the first entry of the encoding list.
    for (int row = 1; row < lines->count(); ++row)
        EXPECT_LE(lines->itemText(row - 1).compare(lines->itemText(row), Qt::CaseInsensitive), 0) << "sorted";

    // An empty type selects "Western European (ISO)", not the first line; "ISO-8859-2" matches a
    // charset only if case is ignored, so it falls back to the first line.
    const struct {
        const char* encodeType;
        QString line;
        QString stored;
    } cases[] = {
        {"windows-1251", "Cyrillic (Windows)", "windows-1251"},
        {"", "Western European (ISO)", "iso-8859-1"},
        {"x-unknown-charset", firstLine, firstCharset},
        {"ISO-8859-2", firstLine, firstCharset},  // compared exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encodeType);
        settings_.encodeType.setValue(c.encodeType);
        auto dialog = open();
        EXPECT_EQ(dialog->newDocumentPage()->defaultEncoding()->currentText(), c.line);
        // OK stores the charset of the line shown, so an unmatched value is replaced by the first
        // line's charset.
        dialog->accept();
        EXPECT_EQ(settings_.encodeType.value(), c.stored);
    }
}

// The extension box refuses a ninth character.
TEST_F(PreferencesDialog, DefaultExtensionTakesEightCharacters) {
    auto dialog = open(2);
    QLineEdit* extension = dialog->newDocumentPage()->defaultExtension();
    extension->clear();
    // Eleven characters are typed one key at a time; only the first eight, ".abcdefg", stay.
    QTest::keyClicks(extension, ".abcdefghij");
    EXPECT_EQ(extension->text(), ".abcdefg");
    dialog->accept();
    EXPECT_EQ(settings_.defaultDocumentExtension.value(), ".abcdefg");
}

// Pictures of the dialog on each page for a person to look at, when
// $QUORVANE_SCREENSHOT_DIR is set.
TEST_F(PreferencesDialog, Screenshots) {
    // Skipped rather than failed when no output folder is given.
    if (qEnvironmentVariableIsEmpty("QUORVANE_SCREENSHOT_DIR")) GTEST_SKIP() << "QUORVANE_SCREENSHOT_DIR not set";
    // Three browsers, so the browser page has rows to show.
    auto dialog = open(0, threeBrowsers());
    dialog->show();
    const char* const names[] = {"preferences_general.png", "preferences_editor.png",
                                 "preferences_new_document.png", "preferences_browsers.png"};
    for (int position = 0; position < CZDKPreferencesDlg::CategoryCount; ++position) {
        dialog->categoryList()->setCurrentRow(position);
        // Lets the page switch paint before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*dialog, names[position]));
    }
    // Built directly with the preferences dialog as parent, showing a secondary browser.
    CDlgEditBrowser edit("Chromium", "/usr/bin/chromium", BrowserRole::Secondary, dialog.get());
    edit.show();
    QApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(edit, "browser_edit.png"));
}
