/*
 * Shows the menu's items as an editable tree, with fields for the selected item's text, link and
 * target, over a menu held by reference. Structural commands, from buttons or keys, run through
 * `MenuEdits` on the menu; `apply` then rebuilds the tree from the menu and selects the path the
 * edit returned. Field edits and in-place renames write into both the menu item and its tree node.
 * A drag is the one case where the tree changes first and the menu is read back from it. Items are
 * addressed by `ItemPath`, the child indexes from the top, taken from the tree's current item, and
 * `filling_` silences signals while the code fills widgets itself.
 */
#include "structure_pane.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace {

// Column 0 holds the item's text; link and target ride along as item data under these roles.
enum Role { LinkRole = Qt::UserRole, TargetRole };

// A tree that reports when the user has dropped an item in a new place.
class DropTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> dropped;

protected:
    void dropEvent(QDropEvent* event) override {
        // The base class moves the item first, so the callback reads the structure as it is after
        // the drop.
        QTreeWidget::dropEvent(event);
        if (dropped) dropped();
    }
};

// Rebuilds the items depth first, so the menu's nesting and order match the tree's exactly.
QList<MenuItem> itemsOf(const QTreeWidgetItem* parent) {
    QList<MenuItem> items;
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem* child = parent->child(i);
        items.append(MenuItem{child->text(0), child->data(0, LinkRole).toString(),
                              child->data(0, TargetRole).toString(), itemsOf(child)});
    }
    return items;
}

QPushButton* button(const QString& text, const QString& keys, QWidget* parent) {
    auto* result = new QPushButton(text, parent);
    // The tooltip names the shortcut, e.g. "Indent (Alt+Right)", which `eventFilter` implements.
    result->setToolTip(QStringLiteral("%1 (%2)").arg(text, keys));
    return result;
}

}  // namespace

StructurePane::StructurePane(Menu& menu, QWidget* parent) : QWidget(parent), menu_(menu) {
    auto* tree = new DropTree(this);
    tree_ = tree;
    tree_->setHeaderLabel(QStringLiteral("Menu items"));
    tree_->setAccessibleName(QStringLiteral("Menu items"));
    tree_->setDragDropMode(QAbstractItemView::InternalMove);
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    tree_->installEventFilter(this);
    tree->dropped = [this] { readTreeAfterDrop(); };

    auto* buttons = new QHBoxLayout;
    const struct {
        const char* text;
        const char* keys;
        void (StructurePane::*edit)();
    } commands[] = {{"Add", "Insert", &StructurePane::addItem},
                    {"Remove", "Delete", &StructurePane::removeItem},
                    {"Indent", "Alt+Right", &StructurePane::indentItem},
                    {"Outdent", "Alt+Left", &StructurePane::outdentItem},
                    {"Up", "Alt+Up", &StructurePane::moveItemUp},
                    {"Down", "Alt+Down", &StructurePane::moveItemDown}};
    for (const auto& command : commands) {
        QPushButton* pushButton = button(QString::fromLatin1(command.text), QString::fromLatin1(command.keys), this);
        // `clicked` carries a bool that these no-argument slots drop.
        connect(pushButton, &QPushButton::clicked, this, command.edit);
        buttons->addWidget(pushButton);
    }

    text_ = new QLineEdit(this);
    link_ = new QLineEdit(this);
    target_ = new QComboBox(this);
    target_->setEditable(true);
    // The empty first entry stands for no target; the box is editable, so any other name can be
    // typed.
    target_->addItems({QString(), QStringLiteral("_blank"), QStringLiteral("_self"), QStringLiteral("_parent"),
                       QStringLiteral("_top")});
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setAccessibleName(QStringLiteral("Choose a page of the site to link to"));
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(link_);
    linkRow->addWidget(browse);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Text"), text_);
    auto* linkLabel = new QLabel(QStringLiteral("&Link"), this);
    // A separate label is needed because the row is a layout; the buddy gives the `&Link` mnemonic
    // its focus target.
    linkLabel->setBuddy(link_);
    fields->addRow(linkLabel, linkRow);
    fields->addRow(QStringLiteral("Tar&get"), target_);
    text_->setAccessibleName(QStringLiteral("Text"));
    link_->setAccessibleName(QStringLiteral("Link"));
    target_->setAccessibleName(QStringLiteral("Target"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    layout->addLayout(fields);

    connect(tree_, &QTreeWidget::currentItemChanged, this, &StructurePane::showSelected);
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        // `itemChanged` also fires when code sets text or data, and `filling_` covers those cases.
        if (filling_) return;
        // Only a rename of the current item is stored, since the menu item is found through the
        // current selection's path.
        if (MenuItem* edited = MenuEdits::find(menu_, selectedPath()); edited && tree_->currentItem() == item) {
            edited->text = item->text(0);
            // Refreshes the fields so the Text field shows the new name.
            showSelected();
            emit changed();
        }
    });
    for (QLineEdit* field : {text_, link_})
        connect(field, &QLineEdit::textEdited, this, &StructurePane::storeFields);
    // `currentTextChanged` also fires on `setCurrentText` in `showSelected`, which `storeFields`
    // ignores through `filling_`.
    connect(target_, &QComboBox::currentTextChanged, this, &StructurePane::storeFields);
    connect(browse, &QPushButton::clicked, this, &StructurePane::pickLink);
    reload();
}

void StructurePane::setLocation(const QString& siteRoot, const QString& pagePath) {
    siteRoot_ = siteRoot;
    pagePath_ = pagePath;
}

void StructurePane::reload() {
    // The path is taken before `clear()`, which drops the current item.
    const ItemPath path = selectedPath();
    filling_ = true;
    tree_->clear();
    build(menu_.items, tree_->invisibleRootItem());
    tree_->expandAll();
    filling_ = false;
    // If the old path no longer exists, for example after a removal, the first top-level item is
    // selected; on an empty menu, `{0}` selects nothing.
    select(MenuEdits::find(menu_, path) ? path : ItemPath{0});
}

void StructurePane::build(const QList<MenuItem>& items, QTreeWidgetItem* parent) {
    for (const MenuItem& item : items) {
        auto* node = new QTreeWidgetItem(parent, {item.text});
        node->setData(0, LinkRole, item.link);
        node->setData(0, TargetRole, item.target);
        node->setFlags(node->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
        build(item.children, node);
    }
}

// Walks up from the current item, prepending its index under each parent; e.g. the second child of
// the third top item gives `{2, 1}`, and no selection gives an empty path.
ItemPath StructurePane::selectedPath() const {
    ItemPath path;
    for (const QTreeWidgetItem* node = tree_->currentItem(); node; node = node->parent()) {
        const QTreeWidgetItem* parent = node->parent() ? node->parent() : tree_->invisibleRootItem();
        path.prepend(parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)));
    }
    return path;
}

void StructurePane::select(const ItemPath& path) {
    QTreeWidgetItem* node = tree_->invisibleRootItem();
    for (int index : path) {
        // Stops at the first index out of range, leaving the deepest valid node selected; `{1,
        // 5}`, where item 1 has two children, selects item 1.
        if (index < 0 || index >= node->childCount()) break;
        node = node->child(index);
    }
    tree_->setCurrentItem(node == tree_->invisibleRootItem() ? nullptr : node);
    showSelected();
}

void StructurePane::apply(const std::optional<ItemPath>& path) {
    // An edit that returns no path changed nothing, so the tree is left alone and no signal is
    // sent.
    if (!path) return;
    reload();
    // Overrides the selection `reload` restored with the one the edit reports, e.g. the moved or
    // added item.
    select(*path);
    emit changed();
}

void StructurePane::addItem() { apply(MenuEdits::add(menu_, selectedPath(), QStringLiteral("New item"))); }
void StructurePane::removeItem() { apply(MenuEdits::remove(menu_, selectedPath())); }
void StructurePane::indentItem() { apply(MenuEdits::indent(menu_, selectedPath())); }
void StructurePane::outdentItem() { apply(MenuEdits::outdent(menu_, selectedPath())); }
void StructurePane::moveItemUp() { apply(MenuEdits::moveUp(menu_, selectedPath())); }
void StructurePane::moveItemDown() { apply(MenuEdits::moveDown(menu_, selectedPath())); }

bool StructurePane::eventFilter(QObject* watched, QEvent* event) {
    // Keys typed into an open item editor reach the tree too; they are the editor's.
    const QWidget* focus = QApplication::focusWidget();
    // Passes the event on unless it is a key press on the tree itself while no child of the tree,
    // such as an item editor, has focus.
    if (watched != tree_ || event->type() != QEvent::KeyPress || (focus && focus != tree_ && tree_->isAncestorOf(focus)))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Modifiers must match exactly, so Alt+Shift+Right does not indent.
    const bool alt = key->modifiers() == Qt::AltModifier;
    const bool plain = key->modifiers() == Qt::NoModifier;
    void (StructurePane::*edit)() = nullptr;
    if (plain && key->key() == Qt::Key_Insert) edit = &StructurePane::addItem;
    else if (plain && key->key() == Qt::Key_Delete) edit = &StructurePane::removeItem;
    else if (alt && key->key() == Qt::Key_Right) edit = &StructurePane::indentItem;
    else if (alt && key->key() == Qt::Key_Left) edit = &StructurePane::outdentItem;
    else if (alt && key->key() == Qt::Key_Up) edit = &StructurePane::moveItemUp;
    else if (alt && key->key() == Qt::Key_Down) edit = &StructurePane::moveItemDown;
    if (!edit) return QWidget::eventFilter(watched, event);
    (this->*edit)();
    // The key is consumed so the tree does not also act on it, e.g. Alt+Up moving the current row.
    return true;
}

// With no selection, the fields are emptied and disabled so nothing can be typed into a missing
// item.
void StructurePane::showSelected() {
    const MenuItem* item = MenuEdits::find(menu_, selectedPath());
    filling_ = true;
    text_->setText(item ? item->text : QString());
    link_->setText(item ? item->link : QString());
    target_->setCurrentText(item ? item->target : QString());
    for (QWidget* field : {static_cast<QWidget*>(text_), static_cast<QWidget*>(link_), static_cast<QWidget*>(target_)})
        field->setEnabled(item);
    filling_ = false;
}

void StructurePane::storeFields() {
    MenuItem* item = MenuEdits::find(menu_, selectedPath());
    if (filling_ || !item) return;
    item->text = text_->text();
    // The link and target are trimmed, while the text is kept exactly as typed.
    item->link = link_->text().trimmed();
    item->target = target_->currentText().trimmed();
    QTreeWidgetItem* node = tree_->currentItem();
    // Without `filling_`, `setText` would fire `itemChanged`, store the text again and emit
    // `changed` twice.
    filling_ = true;
    node->setText(0, item->text);
    node->setData(0, LinkRole, item->link);
    node->setData(0, TargetRole, item->target);
    filling_ = false;
    emit changed();
}

// The tree is the truth after a drag: the menu is read back from it.
void StructurePane::readTreeAfterDrop() {
    menu_.items = itemsOf(tree_->invisibleRootItem());
    // The rebuild replaces the dropped nodes with fresh ones and reselects by path.
    reload();
    emit changed();
}

void StructurePane::pickLink() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Link to"), siteRoot_,
                                                      QStringLiteral("Pages (*.html *.htm);;All files (*)"));
    if (file.isEmpty()) return;
    // Links are relative to the page's folder, or to the site root when there is no page; e.g.
    // page /s/a/p.html and file /s/b/q.html give "../b/q.html". With neither, the link is an
    // absolute file URL.
    const QString from = pagePath_.isEmpty() ? siteRoot_ : QFileInfo(pagePath_).path();
    link_->setText(from.isEmpty() ? QUrl::fromLocalFile(file).toString() : QDir(from).relativeFilePath(file));
    // `setText` does not emit `textEdited`, so the new link is stored here explicitly.
    storeFields();
}
