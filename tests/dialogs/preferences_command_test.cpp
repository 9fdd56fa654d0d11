/*
 * Drives the Preferences command through the main window and checks what it changes end to end.
 * Each test queues a handler with whenShown for the dialog about to open, then triggers the
 * action, so the handler has to be in place before the trigger. addBrowser nests a second
 * whenShown for the browser edit dialog before it clicks Add. Results are read back from the
 * application's browser list, the open editors' wrap mode, the settings object and the settings
 * file on disk, and the OK path is compared with the Cancel path.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

#include "dialogs/edit_browser_dlg.h"
#include "dialogs/preference_pages.h"
#include "dialogs/preferences_dlg.h"
#include "dialogs/prop_browser_dlg.h"
#include "document/page_fixture.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "support/when_shown.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"

namespace {

class PreferencesCommand : public PageFixture {
protected:
    // Runs Edit > "Preferences..." with `step` acting on the dialog.
    void runPreferences(std::function<void(CZDKPreferencesDlg&)> step) {
        // Queued first, because triggering the action is what opens the dialog, and `step` is what
        // then accepts or rejects it.
        whenShown<CZDKPreferencesDlg>(std::move(step));
        app().mainWindow()->action(Cmd::Preferences)->trigger();
    }
    // Adds a browser through the page's Add button and "Browser edit".
    static void addBrowser(CDlgPropBrowser& page, const QString& name, const QString& application) {
        // Queued before the click, since Add is what opens the edit dialog. Checking the primary
        // button is why the expected list after OK has 0 as its primary row.
        whenShown<CDlgEditBrowser>([name, application](CDlgEditBrowser& edit) {
            edit.nameEdit()->setText(name);
            edit.applicationEdit()->setText(application);
            edit.primaryButton()->setChecked(true);
            edit.accept();
        });
        page.addButton()->click();
    }
};

}  // namespace

// Ctrl+U (Edit > "Preferences...") opens the dialog on the category last
// closed with OK.
TEST_F(PreferencesCommand, OpensOnTheLastCategory) {
    QAction* preferences = app().mainWindow()->action(Cmd::Preferences);
    EXPECT_EQ(preferences->shortcut(), QKeySequence("Ctrl+U"));
    // -1 marks a handler that never ran, so a dialog that fails to open cannot pass on a stale
    // value.
    int shown = -1;
    runPreferences([&](CZDKPreferencesDlg& dialog) {
        shown = dialog.currentPosition();
        // Choosing row 1 and closing with OK is what makes row 1 the remembered category.
        dialog.categoryList()->setCurrentRow(1);
        dialog.accept();
    });
    EXPECT_EQ(shown, 0) << "a first run opens on General";
    // Closed with Cancel, so the remembered category stays 1 for the direct call below.
    runPreferences([&](CZDKPreferencesDlg& dialog) {
        shown = dialog.currentPosition();
        dialog.reject();
    });
    EXPECT_EQ(shown, 1);

    // ShowPreferences is called directly rather than through the action, so the handler is queued
    // by hand in the same way.
    whenShown<CZDKPreferencesDlg>([&](CZDKPreferencesDlg& dialog) {
        shown = dialog.currentPosition();
        dialog.reject();
    });
    // The requested 3 overrides the remembered 1.
    app().ShowPreferences(3);
    EXPECT_EQ(shown, 3) << "a requested category wins";
}

// OK stores every page's values, writes them to the settings file, takes the
// edited browser list and wraps the lines of every open editor.
TEST_F(PreferencesCommand, OkStoresWritesAndApplies) {
    // Two pages, so the wrap change is checked on more than one editor.
    CKestrovaDoc* first = openPage("<p>one</p>", "one.html");
    CKestrovaDoc* second = openPage("<p>two</p>", "two.html");
    ASSERT_TRUE(first && second);
    for (CChildFrame* window : pages().PageWindows())
        ASSERT_EQ(window->view()->wrapMode(), QsciScintilla::WrapNone);
    // With an empty start, the list after OK is exactly the one browser added.
    app().browserList() = BrowserList();  // whatever this machine's browsers discovered at start-up
    int listChanges = 0;
    // Counts emissions of the signal; OK must emit it exactly once.
    QObject::connect(&app(), &CKestrovaApp::browserListChanged, [&] { ++listChanges; });

    runPreferences([](CZDKPreferencesDlg& dialog) {
        dialog.generalPage()->reopenDocuments()->setChecked(false);
        // Index 2 is expected back as "Return caret type" 2 in the file.
        dialog.generalPage()->lineBreakType()->setCurrentIndex(2);
        dialog.editorPage()->automaticWrapping()->setChecked(true);
        CDlgPropNewDoc* newDocument = dialog.newDocumentPage();
        // Index 2 is stored as "Default Document Type" 2.
        newDocument->documentType()->setCurrentIndex(2);
        newDocument->defaultExtension()->setText(".htm");
        // Chosen by its display text; the file then holds that line's charset, "windows-1251",
        // under "Encode type".
        newDocument->defaultEncoding()->setCurrentText("Cyrillic (Windows)");
        // Index 1 is stored as "Detect type" 1.
        newDocument->missingCharsetEncoding()->setCurrentIndex(1);
        // The browser page is made current before its Add button is used, and row 3 at OK becomes
        // "Editing item" 3.
        dialog.categoryList()->setCurrentRow(3);
        addBrowser(*dialog.browserPage(), "Fox", "/usr/bin/fox");
        dialog.accept();
    });

    // Names and applications in parallel, then 0 for the primary row and -1 for no secondary,
    // matching the one browser added as primary.
    const BrowserList fox{{"Fox"}, {"/usr/bin/fox"}, 0, -1};
    EXPECT_EQ(app().browserList(), fox);
    EXPECT_EQ(listChanges, 1);
    for (CChildFrame* window : pages().PageWindows())
        EXPECT_EQ(window->view()->wrapMode(), QsciScintilla::WrapWord);

    // Read from the file on disk, so the expectations hold only if OK wrote the file and did not
    // just change values in memory.
    RegistryHive written(Environment::registryFilePath());
    const QString section = sectionPath(kSettingsSection);
    const struct {
        const char* entry;
        uint32_t value;
    } numbers[] = {{"Editing item", 3}, {"Show Last Open Documents", 0}, {"Automatic Wrapping", 1},
                   {"Return caret type", 2}, {"Detect type", 1}, {"Default Document Type", 2}};
    // The entry name is streamed so that a failure says which value differed.
    for (const auto& n : numbers) EXPECT_EQ(written.readDword(section, n.entry), n.value) << n.entry;
    EXPECT_EQ(written.readString(section, "Encode type"), QByteArray("windows-1251"));
    EXPECT_EQ(written.readString(section, "Default document extension"), QByteArray(".htm"));
}

// Cancel after editing the browser list and the other pages changes nothing,
// in memory or in the settings file.
TEST_F(PreferencesCommand, CancelChangesNothing) {
    // Saves a baseline first, so the byte comparison at the end has a file to compare against.
    ASSERT_TRUE(app().SaveSettings());
    const QByteArray fileBefore = readFile(Environment::registryFilePath());
    const BrowserList listBefore = app().browserList();
    int listChanges = 0;
    QObject::connect(&app(), &CKestrovaApp::browserListChanged, [&] { ++listChanges; });

    runPreferences([](CZDKPreferencesDlg& dialog) {
        dialog.categoryList()->setCurrentRow(3);
        addBrowser(*dialog.browserPage(), "Fox", "/usr/bin/fox");
        addBrowser(*dialog.browserPage(), "Web", "/usr/bin/web");
        // Two adds and a removal leave the dialog's list different from listBefore, so an
        // unchanged result shows that Cancel dropped it.
        dialog.browserPage()->removeButton()->click();
        dialog.editorPage()->automaticWrapping()->setChecked(true);
        dialog.newDocumentPage()->defaultExtension()->setText(".php");
        dialog.reject();
    });

    EXPECT_EQ(app().browserList(), listBefore);
    EXPECT_EQ(listChanges, 0);
    // 0 although row 3 was shown: a category seen before Cancel is not remembered.
    EXPECT_EQ(settings().editingItem.value(), 0);
    EXPECT_EQ(settings().automaticWrapping.value(), 0);
    EXPECT_EQ(settings().defaultDocumentExtension.value(), ".html");
    // Byte-for-byte equal: Cancel wrote nothing to the settings file.
    EXPECT_EQ(readFile(Environment::registryFilePath()), fileBefore);
}
