/*
 * Lists the area's page windows by caption, sorted without regard to case, to activate one or
 * close several. Each item carries a QPointer to its window, so a window destroyed meanwhile reads
 * back as null and is skipped. updateButtons enables Activate for exactly one selection and Close
 * Window(s) for any.
 */
#include "ui/windows_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

// Registered so a QPointer<QMdiSubWindow> can be kept in a QVariant as item data.
Q_DECLARE_METATYPE(QPointer<QMdiSubWindow>)

namespace {

// Sorted as people read a list of names: without regard to letter case.
class CaptionItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

QMdiSubWindow* windowOf(const QListWidgetItem* item) {
    // Null once the window has been destroyed, since the QPointer clears itself.
    return item->data(Qt::UserRole).value<QPointer<QMdiSubWindow>>();
}

}  // namespace

CWindowsDlg::CWindowsDlg(QMdiArea* area, QWidget* parent) : QDialog(parent), area_(area) {
    setWindowTitle(QStringLiteral("Windows"));
    auto* label = new QLabel(QStringLiteral("Select &window:"), this);
    list_ = new QListWidget(this);
    // MultiSelection toggles an item on each plain click, which lets Close Window(s) act on
    // several windows.
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    list_->setSortingEnabled(true);
    list_->setAccessibleName(QStringLiteral("Select window"));
    label->setBuddy(list_);
    activate_ = new QPushButton(QStringLiteral("&Activate"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    closeWindows_ = new QPushButton(QStringLiteral("&Close Window(s)"), this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(list_, 1, 0, 4, 1);
    layout->addWidget(activate_, 0, 1);
    layout->addWidget(ok, 1, 1);
    layout->addWidget(closeWindows_, 2, 1);
    layout->setRowStretch(4, 1);
    resize(440, 260);

    connect(list_, &QListWidget::itemSelectionChanged, this, &CWindowsDlg::updateButtons);
    connect(activate_, &QPushButton::clicked, this, &CWindowsDlg::activateSelected);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeWindows_, &QPushButton::clicked, this, &CWindowsDlg::closeSelected);
    fillList();
}

bool CWindowsDlg::fillList() {
    list_->clear();
    QMdiSubWindow* active = area_->currentSubWindow();
    bool found = false;
    // Without a current window the list stays empty even if the area holds windows, and the caller
    // learns this from the false return.
    if (active) {
        for (QMdiSubWindow* window : area_->subWindowList()) {
            auto* item = new CaptionItem(window->windowTitle(), list_);
            item->setData(Qt::UserRole, QVariant::fromValue(QPointer<QMdiSubWindow>(window)));
            if (window == active) {
                item->setSelected(true);
                // NoUpdate makes the item current for the keyboard without touching the selection
                // just set.
                list_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
            }
        }
        found = true;
    }
    updateButtons();
    return found;
}

void CWindowsDlg::updateButtons() {
    const qsizetype selected = list_->selectedItems().size();
    activate_->setEnabled(selected == 1);
    closeWindows_->setEnabled(selected > 0);
}

void CWindowsDlg::activateSelected() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    if (QMdiSubWindow* window = windowOf(selected.first())) area_->setActiveSubWindow(window);
    // The dialog closes after activating, also when the selected window has already gone.
    accept();
}

void CWindowsDlg::closeSelected() {
    for (const QListWidgetItem* item : list_->selectedItems())
        if (QMdiSubWindow* window = windowOf(item)) window->close();
    // Rebuilt so closed windows disappear; once no page window remains the dialog closes itself.
    fillList();
    if (area_->subWindowList().isEmpty()) accept();
}
