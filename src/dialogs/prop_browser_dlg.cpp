/*
 * Edits a private copy of the browser list on the "Preview in browser" page. Every change goes
 * through a BrowserListEdits call on browsers_ and then through refill, which rebuilds the list
 * widget from the copy and selects a row. refill then calls showRoleOfSelection, which sets the
 * Primary and Secondary buttons to the selected browser's role and enables the controls that need
 * a selection. Signals are blocked while the code itself changes the list or the buttons. As a
 * result only the user's own selection changes and checks reach showRoleOfSelection and
 * giveSelectionRole, and updates do not loop back.
 */
#include "dialogs/prop_browser_dlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "dialogs/edit_browser_dlg.h"

namespace {

// A plus or minus sign, for themes that have no list-add/list-remove icons.
QIcon drawnSign(bool plus) {
    // A 16-pixel transparent square with a horizontal stroke across the middle; the plus sign adds
    // the vertical one.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.drawLine(3, 8, 13, 8);
    if (plus) painter.drawLine(8, 3, 8, 13);
    return QIcon(pixmap);
}

QToolButton* pictureButton(const QString& themeIcon, bool plus, const QString& name) {
    auto* button = new QToolButton;
    // The theme icon when the theme has one, else the drawn sign.
    button->setIcon(QIcon::fromTheme(themeIcon, drawnSign(plus)));
    // The button shows only an icon, so the name is both what assistive technology reads and the
    // tooltip.
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

}  // namespace

CDlgPropBrowser::CDlgPropBrowser(BrowserList browsers, QWidget* parent)
    : CZDKEmbeddedDlg(QStringLiteral("Preview in browser"), parent),
      browsers_(std::move(browsers)),
      add_(pictureButton(QStringLiteral("list-add"), true, QStringLiteral("Add browser"))),
      remove_(pictureButton(QStringLiteral("list-remove"), false, QStringLiteral("Remove browser"))),
      lines_(new QListWidget),
      edit_(new QPushButton(QStringLiteral("&Edit..."))),
      primary_(new QRadioButton(QStringLiteral("&Primary browser"))),
      secondary_(new QRadioButton(QStringLiteral("&Secondary browser"))) {
    lines_->setAccessibleName(QStringLiteral("Browsers"));
    // A QButtonGroup is exclusive by default, so checking one role button unchecks the other.
    auto* roles = new QButtonGroup(this);
    roles->addButton(primary_);
    roles->addButton(secondary_);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* listButtons = new QHBoxLayout;
    listButtons->addStretch();
    listButtons->addWidget(add_);
    listButtons->addWidget(remove_);
    grid->addLayout(listButtons, 0, 0);
    // The list fills rows 1 to 4 of the first column; the stretch on row 4 keeps Edit and the role
    // buttons at the top.
    grid->addWidget(lines_, 1, 0, 4, 1);
    grid->addWidget(edit_, 1, 1);
    grid->addWidget(primary_, 2, 1);
    grid->addWidget(secondary_, 3, 1);
    grid->setRowStretch(4, 1);

    connect(add_, &QToolButton::clicked, this, &CDlgPropBrowser::OnAdd);
    connect(remove_, &QToolButton::clicked, this, &CDlgPropBrowser::OnRemove);
    connect(edit_, &QPushButton::clicked, this, &CDlgPropBrowser::OnEdit);
    connect(lines_, &QListWidget::currentRowChanged, this, &CDlgPropBrowser::showRoleOfSelection);
    // Checked by the user in any way: a click, a key, or assistive technology's "Toggle".
    connect(primary_, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) giveSelectionRole(BrowserRole::Primary);
    });
    connect(secondary_, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) giveSelectionRole(BrowserRole::Secondary);
    });
    // Selects the first browser when there is one, else nothing.
    refill(0);
}

int CDlgPropBrowser::selectedRow() const { return lines_->currentRow(); }

void CDlgPropBrowser::refill(int row) {
    // Clearing and reselecting would each emit currentRowChanged; blocked here, the buttons are
    // synced once at the end.
    QSignalBlocker quiet(lines_);
    lines_->clear();
    // Lines are made only for indexes present in both names and applications.
    const qsizetype count = std::min(browsers_.names.size(), browsers_.applications.size());
    for (int index = 0; index < count; ++index)
        lines_->addItem(BrowserListEdits::Line(browsers_, index));
    // Out of range means no selection: with 3 lines, row 3 selects nothing.
    lines_->setCurrentRow(row < lines_->count() ? row : -1);
    showRoleOfSelection();
}

void CDlgPropBrowser::showRoleOfSelection() {
    const int row = selectedRow();
    const BrowserRole role = BrowserListEdits::RoleOf(browsers_, row);
    // An exclusive group cannot show neither button checked.
    const QSignalBlocker quietPrimary(primary_);
    const QSignalBlocker quietSecondary(secondary_);
    // Exclusivity is lifted so that both buttons can be unchecked for a browser with no role, then
    // restored.
    primary_->group()->setExclusive(false);
    primary_->setChecked(role == BrowserRole::Primary);
    secondary_->setChecked(role == BrowserRole::Secondary);
    primary_->group()->setExclusive(true);
    // Without a selection, Remove, Edit and both role buttons are disabled; Add stays usable.
    for (QWidget* control : {static_cast<QWidget*>(remove_), static_cast<QWidget*>(edit_),
                             static_cast<QWidget*>(primary_), static_cast<QWidget*>(secondary_)})
        control->setEnabled(row >= 0);
}

void CDlgPropBrowser::giveSelectionRole(BrowserRole role) {
    const int row = selectedRow();
    BrowserListEdits::GiveRole(browsers_, row, role);
    // Rebuilds every line from the edited list and keeps the same row selected.
    refill(row);
}

void CDlgPropBrowser::OnAdd() {
    CDlgEditBrowser edit({}, {}, BrowserRole::None, this);
    // Cancel, or an empty name or program, leaves the list as it was.
    if (edit.exec() != QDialog::Accepted || edit.name().isEmpty() || edit.application().isEmpty()) return;
    // The row that Append returns is the one selected after the rebuild.
    refill(BrowserListEdits::Append(browsers_, edit.name(), edit.application(), edit.role()));
}

void CDlgPropBrowser::OnEdit() {
    const int row = selectedRow();
    if (row < 0) return;
    // The edit dialog opens with the selected browser's name, program and role.
    CDlgEditBrowser edit(browsers_.names[row], browsers_.applications[row],
                         BrowserListEdits::RoleOf(browsers_, row), this);
    if (edit.exec() != QDialog::Accepted || edit.name().isEmpty() || edit.application().isEmpty()) return;
    BrowserListEdits::Replace(browsers_, row, edit.name(), edit.application(), edit.role());
    refill(row);
}

void CDlgPropBrowser::OnRemove() {
    const int row = selectedRow();
    if (row < 0) return;
    BrowserListEdits::Remove(browsers_, row);
    // With 3 lines, removing row 2 selects row 1; removing the only line gives -1, so nothing is
    // selected.
    refill(std::min(row, int(browsers_.names.size()) - 1));  // the same line, or the new last
}
