/*
 * Tests for the browser preference page and its Browser edit dialog. CDlgPropBrowser shows a
 * BrowserList as one line per browser, with F12 marking the primary and Ctrl+F12 the secondary.
 * Its add, edit, remove and role buttons change the list, and add and edit open a Browser edit
 * dialog that answerBrowserEdit fills in through whenShown. Judging by the expected lines,
 * threeBrowsers starts with Firefox as primary, Chromium as secondary and Epiphany with no role.
 * The browse button of CDlgEditBrowser is driven through RecordingPrompts, with XDG_DATA_DIRS
 * pointed into the test home so only desktop entries written here are found.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "dialogs/edit_browser_dlg.h"
#include "dialogs/prop_browser_dlg.h"
#include "support/recording_prompts.h"
#include "sample_browsers.h"
#include "support/temp_home.h"
#include "support/when_shown.h"

namespace {

// Reads the list widget's line texts from top to bottom, the form the expected lines are written
// in.
QStringList linesOf(const CDlgPropBrowser& page) {
    QStringList lines;
    for (int row = 0; row < page.browserLines()->count(); ++row) lines << page.browserLines()->item(row)->text();
    return lines;
}

// What "Browser edit" is given when it opens, and how the user leaves it.
struct EditAnswer {
    QString name;
    QString application;
    BrowserRole role = BrowserRole::None;
    bool ok = true;
};

// Sets up a handler for a Browser edit dialog once it is shown, ahead of the click that opens it.
// The handler first copies the values the dialog opened with into shown. It then types the
// answer's name and program, checks the role buttons, and accepts or rejects.
void answerBrowserEdit(const EditAnswer& answer, EditAnswer* shown) {
    whenShown<CDlgEditBrowser>([answer, shown](CDlgEditBrowser& edit) {
        *shown = {edit.name(), edit.application(), edit.role(), true};
        edit.nameEdit()->setText(answer.name);
        edit.applicationEdit()->setText(answer.application);
        // A role of None leaves both role buttons unchecked.
        edit.primaryButton()->setChecked(answer.role == BrowserRole::Primary);
        edit.secondaryButton()->setChecked(answer.role == BrowserRole::Secondary);
        if (answer.ok) edit.accept();
        else edit.reject();
    });
}

enum class Action { Add, Edit, Remove, MakePrimary, MakeSecondary };

}  // namespace

// Every way the page changes the list, from Firefox (F12), Chromium (Ctrl+F12)
// and Epiphany: the lines show the roles, and the selection lands where the
// user expects it.
TEST(BrowserPage, EditsKeepOnePrimaryAndOneSecondary) {
    // Each case gives the action, the row selected before it, the answer for Browser edit, and the
    // lines and selected row expected after. For example, "add as primary" moves F12 from Firefox
    // to Opera and selects the new row 3. "remove the last" drops row 2 and selects row 1.
    const struct {
        const char* what;
        Action action;
        int row;
        EditAnswer answer;
        QStringList lines;
        int selected;
    } cases[] = {
        {"add as primary", Action::Add, 2, {"Opera", "/opt/opera", BrowserRole::Primary},
         {"Firefox", "Chromium     Ctrl+F12", "Epiphany", "Opera     F12"}, 3},
        {"add as secondary", Action::Add, 0, {"Opera", "/opt/opera", BrowserRole::Secondary},
         {"Firefox     F12", "Chromium", "Epiphany", "Opera     Ctrl+F12"}, 3},
        {"add with no role", Action::Add, 0, {"Opera", "/opt/opera"},
         {"Firefox     F12", "Chromium     Ctrl+F12", "Epiphany", "Opera"}, 3},
        {"add without a name", Action::Add, 1, {"", "/opt/opera", BrowserRole::Primary},
         {"Firefox     F12", "Chromium     Ctrl+F12", "Epiphany"}, 1},
        {"add cancelled", Action::Add, 1, {"Opera", "/opt/opera", BrowserRole::Primary, false},
         {"Firefox     F12", "Chromium     Ctrl+F12", "Epiphany"}, 1},
        {"edit the secondary into the primary", Action::Edit, 1, {"Chrome", "/opt/chrome", BrowserRole::Primary},
         {"Firefox", "Chrome     F12", "Epiphany"}, 1},
        {"edit the primary into the secondary", Action::Edit, 0, {"Firefox", "/usr/bin/firefox", BrowserRole::Secondary},
         {"Firefox     Ctrl+F12", "Chromium", "Epiphany"}, 0},
        {"edit keeping no role", Action::Edit, 2, {"GNOME Web", "/usr/bin/epiphany"},
         {"Firefox     F12", "Chromium     Ctrl+F12", "GNOME Web"}, 2},
        {"edit without a program", Action::Edit, 2, {"GNOME Web", "", BrowserRole::Primary},
         {"Firefox     F12", "Chromium     Ctrl+F12", "Epiphany"}, 2},
        {"remove the primary", Action::Remove, 0, {}, {"Chromium     Ctrl+F12", "Epiphany"}, 0},
        {"remove the secondary", Action::Remove, 1, {}, {"Firefox     F12", "Epiphany"}, 1},
        {"remove the last", Action::Remove, 2, {}, {"Firefox     F12", "Chromium     Ctrl+F12"}, 1},
        {"make a third browser primary", Action::MakePrimary, 2, {},
         {"Firefox", "Chromium     Ctrl+F12", "Epiphany     F12"}, 2},
        {"make the secondary primary", Action::MakePrimary, 1, {}, {"Firefox", "Chromium     F12", "Epiphany"}, 1},
        {"make the primary secondary", Action::MakeSecondary, 0, {},
         {"Firefox     Ctrl+F12", "Chromium", "Epiphany"}, 0},
    };
    // A fresh page for each case, so no case sees another's changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDlgPropBrowser page(threeBrowsers());
        page.browserLines()->setCurrentRow(c.row);
        // The list before the action is kept to check the values Browser edit opened with.
        const BrowserList before = page.browsers();
        EditAnswer shown;
        switch (c.action) {
            case Action::Add: answerBrowserEdit(c.answer, &shown); page.addButton()->click(); break;
            case Action::Edit: answerBrowserEdit(c.answer, &shown); page.editButton()->click(); break;
            case Action::Remove: page.removeButton()->click(); break;
            case Action::MakePrimary: page.primaryButton()->click(); break;
            case Action::MakeSecondary: page.secondaryButton()->click(); break;
        }
        // Edit must open on the selected row: its name, program and role as they were before the
        // change.
        if (c.action == Action::Edit) {
            EXPECT_EQ(shown.name, before.names[c.row]) << "Browser edit opens on the selected browser";
            EXPECT_EQ(shown.application, before.applications[c.row]);
            EXPECT_EQ(shown.role, BrowserListEdits::RoleOf(before, c.row));
        }
        // Add must open the dialog empty, not on the selected browser.
        if (c.action == Action::Add) {
            EXPECT_EQ(shown.name, "") << "Browser edit opens empty";
        }
        EXPECT_EQ(linesOf(page), c.lines);
        EXPECT_EQ(page.browserLines()->currentRow(), c.selected);
        const BrowserList& after = page.browsers();
        // These hold after every action: names and programs stay the same length, and the primary
        // and secondary never share a row while there is a primary (-1 meaning none).
        EXPECT_EQ(after.names.size(), after.applications.size());
        EXPECT_TRUE(after.primary == -1 || after.primary != after.secondary);
        // The role buttons must show the role of whichever line ends up selected.
        EXPECT_EQ(page.primaryButton()->isChecked(), after.primary == c.selected) << "buttons follow the line";
        EXPECT_EQ(page.secondaryButton()->isChecked(), after.secondary == c.selected);
    }
}

// Assistive technology checks a role button through its "Toggle" action,
// which is no click: the list follows all the same.
TEST(BrowserPage, RoleButtonsToggledByAssistiveTechnologyGiveTheRole) {
    CDlgPropBrowser page(threeBrowsers());
    // Epiphany, which has no role, is selected. Toggling secondary gives it Ctrl+F12 and clears
    // Chromium's mark. Toggling primary then takes F12 from Firefox and drops Epiphany's secondary
    // role.
    page.browserLines()->setCurrentRow(2);
    const struct {
        QRadioButton* button;
        QStringList lines;
    } toggles[] = {
        {page.secondaryButton(), {"Firefox     F12", "Chromium", "Epiphany     Ctrl+F12"}},
        {page.primaryButton(), {"Firefox", "Chromium", "Epiphany     F12"}},
    };
    for (const auto& toggle : toggles) {
        // The Toggle action goes through the accessibility interface rather than a click; the list
        // must still change.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(toggle.button);
        ASSERT_TRUE(button && button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(toggle.button->isChecked());
        EXPECT_EQ(linesOf(page), toggle.lines);
    }
}

// Selecting a line shows its role; the page opens on the first line, and an
// empty list leaves nothing to edit, remove or mark.
TEST(BrowserPage, RoleButtonsFollowTheSelection) {
    CDlgPropBrowser page(threeBrowsers());
    EXPECT_EQ(page.browserLines()->currentRow(), 0);
    const struct {
        int row;
        bool primary, secondary;
    } rows[] = {{0, true, false}, {1, false, true}, {2, false, false}, {0, true, false}};
    for (const auto& r : rows) {
        page.browserLines()->setCurrentRow(r.row);
        EXPECT_EQ(page.primaryButton()->isChecked(), r.primary) << r.row;
        EXPECT_EQ(page.secondaryButton()->isChecked(), r.secondary) << r.row;
    }

    // Three clicks on Remove empty the list, so each removal must leave another line selected for
    // the next click.
    for (int left = 3; left > 0; --left) page.removeButton()->click();
    EXPECT_EQ(page.browsers(), BrowserList());
    // With no lines there is nothing to edit, remove or mark, so these controls are disabled.
    for (QWidget* control : {static_cast<QWidget*>(page.removeButton()), static_cast<QWidget*>(page.editButton()),
                             static_cast<QWidget*>(page.primaryButton())})
        EXPECT_FALSE(control->isEnabled());
}

namespace {

class BrowseForBrowser : public ::testing::Test {
protected:
    // Points XDG_DATA_DIRS at a folder in the test home, so the only system desktop entries are
    // the ones the test writes.
    void SetUp() override {
        savedDataDirs_ = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", home_.file("system").toUtf8());
    }
    void TearDown() override {
        // A null saved value means the variable was unset before, so it is unset again rather than
        // set to empty.
        if (savedDataDirs_.isNull()) qunsetenv("XDG_DATA_DIRS");
        else qputenv("XDG_DATA_DIRS", savedDataDirs_);
    }
    QString writeFile(const QString& relative, const QByteArray& text, bool executable) {
        const QString path = home_.file(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // Adds owner execute permission; the text file without it is the one the dialog must
        // refuse as no program.
        if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
        return path;
    }

    TempHome home_;
    RecordingPrompts prompts_;
    QByteArray savedDataDirs_;
};

}  // namespace

// A chosen program goes into the application field; an empty name comes from
// the desktop entry that runs it (the user's entries before the system's),
// else from its file name; a typed name stays; a file that is no program is
// refused with the fields left as they were.
TEST_F(BrowseForBrowser, FillsTheNameFromTheDesktopEntry) {
    const QString fox = writeFile("bin/fox", "#!/bin/sh\n", true);
    const QString plain = writeFile("bin/plain-browser", "#!/bin/sh\n", true);
    const QString text = writeFile("notes.txt", "not a program\n", false);
    // The system entry names the program System Fox, but the expected name is Fox Browser, from
    // the user entry below.
    writeFile("system/applications/fox.desktop",
              "[Desktop Entry]\nType=Application\nName=System Fox\nExec=" + fox.toUtf8() + " %u\n", false);
    // The expected Fox Browser shows several things: \s reads as a space, the plain Name is used
    // rather than Name[de] or the action's Name, and a quoted Exec with extra arguments still
    // matches fox.
    writeFile("data/applications/fox.desktop",
              "[Desktop Entry]\nType=Application\nName=Fox\\sBrowser\nName[de]=Fuchs\nExec=\"" +
                  fox.toUtf8() + "\" --new-window %u\n[Desktop Action private]\nName=Private\n",
              false);
    // This entry runs plain but is marked Hidden, so plain's name falls back to its file name,
    // plain-browser.
    writeFile("data/applications/hidden.desktop",
              "[Desktop Entry]\nName=Hidden\nHidden=true\nExec=" + plain.toUtf8() + "\n", false);

    const struct {
        QString typedName;
        QString chosen;
        QString name;
        QString application;
        bool refused;
    } cases[] = {
        {"", fox, "Fox Browser", fox, false},
        {"", plain, "plain-browser", plain, false},
        {"My fox", fox, "My fox", fox, false},
        {"", text, "", "/old/app", true},
        {"", "", "", "/old/app", false},  // the Open dialog cancelled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        prompts_.clear();
        // Each case starts from the typed name and /old/app, so an application field still reading
        // /old/app shows a refused or cancelled choice.
        CDlgEditBrowser edit(c.typedName, "/old/app", BrowserRole::None);
        // The path is queued as the Open dialog's answer. The first recorded prompt must be titled
        // Select Browser, and a refused file adds exactly one message.
        prompts_.answerPaths({c.chosen});
        edit.browseButton()->click();
        ASSERT_GE(prompts_.records().size(), 1u);
        EXPECT_EQ(prompts_.records()[0].text, "Select Browser");
        EXPECT_EQ(edit.name(), c.name);
        EXPECT_EQ(edit.application(), c.application);
        EXPECT_EQ(prompts_.messages().size(), c.refused ? 1 : 0);
    }
}

// "Browser edit" opens with the browser's values, its role checked and the
// focus in the name field.
TEST(BrowserEdit, OpensOnTheBrowser) {
    CDlgEditBrowser edit("Chromium", "/usr/bin/chromium", BrowserRole::Secondary);
    EXPECT_EQ(edit.windowTitle(), "Browser edit");
    EXPECT_EQ(edit.name(), "Chromium");
    EXPECT_EQ(edit.application(), "/usr/bin/chromium");
    EXPECT_FALSE(edit.primaryButton()->isChecked());
    EXPECT_TRUE(edit.secondaryButton()->isChecked());
    EXPECT_EQ(edit.focusWidget(), edit.nameEdit());
}
