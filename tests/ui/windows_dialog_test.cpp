/*
 * Drives the window-list dialog against a real QMdiArea filled by Pages with PageWindow
 * sub-windows. The dialog lists the captions sorted and preselects the area's active window.
 * Activate is enabled only with one item selected, and Close with one or more. activateSelected
 * makes the chosen window current and accepts the dialog. closeSelected closes the selected
 * windows, keeps refusing ones in the list, and accepts only once the list is empty.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "ui/windows_dialog.h"

namespace {

// A page window that can refuse to close, as one whose save question was cancelled.
class PageWindow : public QMdiSubWindow {
public:
    // Set before a close to make closeEvent ignore it, so the window stays in the area and in the
    // dialog's list.
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (refuse)
            event->ignore();
        else
            QMdiSubWindow::closeEvent(event);
    }
};

// With WA_DeleteOnClose an accepted close deletes the window, so only windows that refused may be
// used after closeSelected.
struct Pages {
    QMdiArea area;
    QList<PageWindow*> windows;
    explicit Pages(const QStringList& captions) {
        for (const QString& caption : captions) {
            auto* window = new PageWindow;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setWidget(new QWidget);
            window->setWindowTitle(caption);
            area.addSubWindow(window);
            window->show();
            windows << window;
        }
    }
};

QStringList texts(const QList<QListWidgetItem*>& items) {
    QStringList out;
    for (const QListWidgetItem* item : items) out << item->text();
    return out;
}

QStringList allTexts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

TEST(WindowsDialog, ListsCaptionsSortedWithTheActiveOneSelected) {
    Pages pages({"zeta.html", "Page1", "alpha.html"});
    pages.area.setActiveSubWindow(pages.windows[0]);
    CWindowsDlg dialog(&pages.area);
    EXPECT_EQ(allTexts(dialog.list()), QStringList({"alpha.html", "Page1", "zeta.html"}));
    // The active window, windows[0] (zeta.html), is the one preselected, though it sorts last.
    EXPECT_EQ(texts(dialog.list()->selectedItems()), QStringList({"zeta.html"}));
    EXPECT_TRUE(dialog.activateButton()->isEnabled());
    EXPECT_TRUE(dialog.closeWindowsButton()->isEnabled());
    // A picture for a person to look at, when asked for.
    if (const QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(dialog.grab().save(folder + "/windows_dialog.png"));
    }

    // Adding item 0 to the preselected one makes two selected, which turns Activate off but leaves
    // Close on.
    dialog.list()->item(0)->setSelected(true);
    EXPECT_FALSE(dialog.activateButton()->isEnabled()) << "two selected";
    EXPECT_TRUE(dialog.closeWindowsButton()->isEnabled());
    dialog.list()->clearSelection();
    EXPECT_FALSE(dialog.activateButton()->isEnabled());
    EXPECT_FALSE(dialog.closeWindowsButton()->isEnabled());

    // After the clear, item 0 alone is selected; it is alpha.html, which is windows[2].
    dialog.list()->item(0)->setSelected(true);
    dialog.activateSelected();
    EXPECT_EQ(pages.area.currentSubWindow(), pages.windows[2]);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(WindowsDialog, ClosingKeepsRefusingWindowsAndEndsWhenNoneIsLeft) {
    Pages pages({"a", "b", "c"});
    // b refuses, so after closing all three only b stays listed and the dialog is not accepted.
    pages.windows[1]->refuse = true;
    CWindowsDlg dialog(&pages.area);
    for (int i = 0; i < dialog.list()->count(); ++i) dialog.list()->item(i)->setSelected(true);
    dialog.closeSelected();
    EXPECT_EQ(allTexts(dialog.list()), QStringList({"b"}));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Once b lets itself close, the list empties and the dialog ends as accepted.
    pages.windows[1]->refuse = false;
    dialog.list()->item(0)->setSelected(true);
    dialog.closeSelected();
    EXPECT_EQ(dialog.list()->count(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(WindowsDialog, NoPageWindowLeavesTheListEmpty) {
    QMdiArea area;
    CWindowsDlg dialog(&area);
    // fillList answers false when the area has no sub-window, and both buttons stay disabled.
    EXPECT_FALSE(dialog.fillList());
    EXPECT_FALSE(dialog.activateButton()->isEnabled());
    EXPECT_FALSE(dialog.closeWindowsButton()->isEnabled());
}
