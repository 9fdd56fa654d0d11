/*
 * Checks, through Qt's accessibility interfaces, that the main window, the dialogs and the page
 * tabs expose names. It also checks that the code editor's accessible text shows a NUL as U+2400
 * and counts offsets in UTF-16 units that match the editor's UTF-8 bytes. A recursive walk over
 * visible accessible nodes builds slash-joined paths of names. unnamedIn collects the paths of
 * operable roles with empty names, so a failure lists exactly where a name is missing. The tests
 * open pages and reach the app through PageFixture.
 */
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>

#include "document/page_fixture.h"
#include "dialogs/edit_browser_dlg.h"
#include "dialogs/plugin_manager.h"
#include "dialogs/preferences_dlg.h"
#include "dialogs/manage_sites_dlg.h"
#include "dialogs/site_definition_dlg.h"
#include "ui/main_frame.h"
#include "views/child_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"

namespace {

// Roles a screen reader announces and lets the user operate or read.
bool needsName(QAccessible::Role role) {
    // Any role not listed, such as static text or panes, may stay unnamed; adding a role here
    // makes every visible node of that role need a name.
    switch (role) {
    case QAccessible::PushButton: case QAccessible::CheckBox: case QAccessible::RadioButton:
    case QAccessible::ComboBox: case QAccessible::EditableText: case QAccessible::SpinBox:
    case QAccessible::Slider: case QAccessible::ScrollBar: case QAccessible::PageTab:
    case QAccessible::PageTabList: case QAccessible::MenuBar: case QAccessible::MenuItem:
    case QAccessible::ButtonMenu: case QAccessible::ButtonDropDown: case QAccessible::List:
    case QAccessible::Tree: case QAccessible::Table: case QAccessible::Document:
    case QAccessible::Window: case QAccessible::Dialog: case QAccessible::StatusBar:
    case QAccessible::ToolBar:
        return true;
    default:
        return false;
    }
}

// Falls back to the role number and class name, as in "<unnamed N QPushButton>", so an unnamed
// node still shows where it sits in a failure path.
QString describe(QAccessibleInterface* node) {
    const QString name = node->text(QAccessible::Name).trimmed();
    if (!name.isEmpty()) return name;
    const QObject* object = node->object();
    return QStringLiteral("<unnamed %1 %2>")
        .arg(int(node->role()))
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QString());
}

// Walks the visible accessible tree below `node`, calling `visit` with each
// node and its path.
template <typename Visit>
void walk(QAccessibleInterface* node, const QString& path, Visit visit, int depth = 0) {
    // Invisible nodes are skipped together with their subtrees; the depth cap of 40 ends the walk
    // on a very deep or cyclic tree.
    if (!node || !node->isValid() || node->state().invisible || depth > 40) return;
    const QString here = path + QLatin1Char('/') + describe(node);
    visit(node, here);
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), here, visit, depth + 1);
}

QStringList unnamedIn(QWidget* root) {
    // Pending events are processed first, so shown widgets and their layout are settled before the
    // tree is read.
    QApplication::processEvents();
    QStringList unnamed;
    walk(QAccessible::queryAccessibleInterface(root), {}, [&](QAccessibleInterface* node, const QString& path) {
        if (needsName(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) unnamed << path;
    });
    return unnamed;
}

using Accessibility = PageFixture;

}  // namespace

// Everything a user can operate in the main window (with a page open), the
// Plugin Manager, the site dialogs and the preferences carries a name.
TEST_F(Accessibility, EveryInteractiveObjectHasAName) {
    ASSERT_NE(openPage("<html><body><p>x</p></body></html>"), nullptr);
    app().mainWindow()->show();
    // The check runs once at full size and again after the narrowing resize, since the overflow
    // buttons only appear then.
    EXPECT_EQ(unnamedIn(app().mainWindow()), QStringList());
    app().mainWindow()->resize(120, 400);  // the tool bars overflow into their extension buttons
    EXPECT_EQ(unnamedIn(app().mainWindow()), QStringList());

    // Each dialog is shown before its check, because the walk skips invisible nodes.
    CPluignInstallDlg manager(app().plugins(), app().extensionInstaller(), app().mainWindow());
    manager.SetExtensionList(&app().extensionInstaller().extensions());
    manager.show();
    EXPECT_EQ(unnamedIn(&manager), QStringList());

    CZDKManageSitesDlg sites(app().sites(), app().mainWindow());
    sites.show();
    EXPECT_EQ(unnamedIn(&sites), QStringList());

    // A site record named "Site" rooted in the fixture's home folder, which the definition dialog
    // edits.
    CZDKSiteItem record(QStringLiteral("Site"), home_.path());
    CZDKSiteDefinitionDlg definition(record, app().mainWindow());
    definition.show();
    EXPECT_EQ(unnamedIn(&definition), QStringList());

    const BrowserList browsers{{"Fox"}, {"/usr/bin/fox"}, 0, -1};
    CZDKPreferencesDlg preferences(settings(), browsers, {"utf-8"}, {"Unicode (UTF-8)"}, 0, app().mainWindow());
    preferences.show();
    // Each category is selected in turn, because only the current page is visible and therefore
    // walked; the position is printed with a failure.
    for (int position = 0; position < CZDKPreferencesDlg::CategoryCount; ++position) {
        preferences.categoryList()->setCurrentRow(position);
        EXPECT_EQ(unnamedIn(&preferences), QStringList()) << position;
    }
    // The browser edit dialog gets the first entry of the same list.
    CDlgEditBrowser browserEdit(browsers.names[0], browsers.applications[0], BrowserRole::Primary,
                                app().mainWindow());
    browserEdit.show();
    EXPECT_EQ(unnamedIn(&browserEdit), QStringList());
}

// The page tabs are listed under the page area, named after their pages.
TEST_F(Accessibility, PageTabsAreInTheTree) {
    ASSERT_NE(openPage("<p>x</p>", "tabbed.html"), nullptr);
    app().mainWindow()->show();
    QApplication::processEvents();
    QStringList pageTabs;
    walk(QAccessible::queryAccessibleInterface(app().mainWindow()), {},
         [&](QAccessibleInterface* node, const QString&) {
             // Only tabs whose grandparent is named "Pages" are counted, so tabs under other tab
             // lists are left out.
             if (node->role() == QAccessible::PageTab && node->parent()->parent() &&
                 node->parent()->parent()->text(QAccessible::Name) == "Pages")
                 pageTabs << node->text(QAccessible::Name);
         });
    ASSERT_EQ(pageTabs.size(), 1);
    // Only the ending is compared, since the tab's name may carry the path before the file name.
    EXPECT_TRUE(pageTabs[0].endsWith("tabbed.html")) << pageTabs[0].toStdString();
}

// The editor's accessible text shows a NUL as U+2400, since the accessibility
// bus cuts a text at its first NUL; offsets stay one for one with the editor,
// across multi-byte and surrogate-pair characters too.
TEST_F(Accessibility, EditorTextShowsANulAsItsSymbol) {
    CKestrovaDoc* page = openPage("<p></p>");
    ASSERT_NE(page, nullptr);
    // 17 bytes: "<p>", é as two bytes, a NUL, a four-byte character, another NUL, then "b\n</p>".
    ViewOf(page)->SetEditorText(QByteArray("<p>\xC3\xA9\0\xF0\x9F\x98\x80\0b\n</p>", 17));
    QWidget* editor = ViewOf(page);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(editor);
    ASSERT_TRUE(node && node->textInterface() && node->editableTextInterface());
    QAccessibleTextInterface* text = node->textInterface();
    // 14 UTF-16 units: 3 for "<p>", 1 for é, 1 per NUL sign, 2 for the surrogate pair, then "b",
    // "\n" and 4 for "</p>".
    const QString whole = QStringLiteral("<p>\u00e9\u2400\U0001F600\u2400b\n</p>");
    EXPECT_EQ(node->role(), QAccessible::EditableText);
    EXPECT_EQ(text->characterCount(), whole.size());
    EXPECT_EQ(text->text(0, text->characterCount()), whole);
    EXPECT_EQ(node->text(QAccessible::Value), whole);
    // The ranges cover é with the first NUL sign, that sign with the surrogate pair, the pair
    // alone at 5..7, the second sign through the line end, and the line end into the closing tag.
    const std::pair<int, int> ranges[] = {{3, 5}, {4, 7}, {5, 7}, {7, 10}, {9, 13}};
    for (const auto& [start, end] : ranges)
        EXPECT_EQ(text->text(start, end), whole.mid(start, end - start)) << start << ".." << end;
}

// Loading a page builds no UTF-16 line index (a pass over the whole text)
// until a client asks for an offset; then the offsets fit the loaded text.
TEST_F(Accessibility, TheOffsetIndexWaitsForTheFirstQuestion) {
    // A two-byte and a four-byte character sit on separate lines, so UTF-16 offsets drift from
    // byte offsets after each of them.
    CKestrovaDoc* page = openPage("<meta charset=\"utf-8\">\n<p>\xC3\xA9</p>\n<p>\xF0\x9F\x98\x80</p>\n");
    ASSERT_NE(page, nullptr);
    CKestrovaView* view = ViewOf(page);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(node && node->textInterface());
    // Zero means Scintilla keeps no line character index yet; the reads below must still give
    // correct offsets.
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX), 0);
    QAccessibleTextInterface* text = node->textInterface();
    EXPECT_EQ(text->text(0, text->characterCount()),
              QStringLiteral("<meta charset=\"utf-8\">\n<p>\u00e9</p>\n<p>\U0001F600</p>\n"));
    // Offset 35: the meta line with its newline is 23 units, "<p>é</p>\n" adds 9 to make 32, and
    // "<p>" brings it to 35, where the two-unit character starts; 35..39 is that character plus
    // "</".
    EXPECT_EQ(text->text(35, 39), QStringLiteral("\U0001F600</"));
}

// Caret, selection and editing keep working through the same offsets.
TEST_F(Accessibility, EditorCaretSelectionAndEditsFollowTheOffsets) {
    CKestrovaDoc* page = openPage("<p></p>");
    ASSERT_NE(page, nullptr);
    ViewOf(page)->SetEditorText(QByteArray("a\0\xF0\x9F\x98\x80z\nsecond", 14));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(ViewOf(page));
    QAccessibleTextInterface* text = node->textInterface();
    QAccessibleEditableTextInterface* editable = node->editableTextInterface();
    ASSERT_TRUE(text && editable);

    // Unit 4 comes after "a", the NUL sign and the two-unit character; in the editor's bytes that
    // is 1 + 1 + 4 = 6.
    text->setCursorPosition(4);
    EXPECT_EQ(text->cursorPosition(), 4);
    EXPECT_EQ(ViewOf(page)->CurrentPosition(), 6) << "after a, NUL and a four-byte character";
    EXPECT_EQ(text->selectionCount(), 0);
    // Selects units 1..5, the NUL sign through the four-byte character, in selection slot 0.
    text->setSelection(0, 1, 5);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 5));
    EXPECT_EQ(text->selectionCount(), 1);
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);

    // Units 2..4 are the surrogate pair, replaced by é; "!" then goes at the end and the leading
    // "a" is deleted, leaving a NUL, é's two bytes and "z\nsecond!", 12 bytes in all.
    editable->replaceText(2, 4, QStringLiteral("\u00e9"));
    editable->insertText(text->characterCount(), QStringLiteral("!"));
    editable->deleteText(0, 1);
    EXPECT_EQ(page->GetEditorText(), QByteArray("\0\xC3\xA9z\nsecond!", 12));
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("\u2400\u00e9z\nsecond!"));
}
