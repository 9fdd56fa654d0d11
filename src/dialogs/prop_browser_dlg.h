#pragma once

#include "core/browser_list_edits.h"
#include "dialogs/embedded_dlg.h"

class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

// "Preview in browser": edits a copy of the browser list, which the
// Preferences dialog hands back to the studio on OK.
class CDlgPropBrowser : public CZDKEmbeddedDlg {
    Q_OBJECT
public:
    explicit CDlgPropBrowser(BrowserList browsers, QWidget* parent = nullptr);

    const BrowserList& browsers() const { return browsers_; }

    // Add and Edit... run "Browser edit"; its OK with a name and a program
    // changes the list.
    void OnAdd();
    void OnEdit();
    void OnRemove();

    QToolButton* addButton() const { return add_; }
    QToolButton* removeButton() const { return remove_; }
    QListWidget* browserLines() const { return lines_; }
    QPushButton* editButton() const { return edit_; }
    QRadioButton* primaryButton() const { return primary_; }
    QRadioButton* secondaryButton() const { return secondary_; }

private:
    // Shows the list again with `row` selected (none when out of range).
    void refill(int row);
    // Checks the role buttons to match the selected browser.
    void showRoleOfSelection();
    void giveSelectionRole(BrowserRole role);
    int selectedRow() const;

    BrowserList browsers_;
    QToolButton* add_;
    QToolButton* remove_;
    QListWidget* lines_;
    QPushButton* edit_;
    QRadioButton* primary_;
    QRadioButton* secondary_;
};
