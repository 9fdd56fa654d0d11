// The Menu Structure pane: the menu's items as a tree, edited by keyboard,
// buttons and drag, with the selected item's text, link and target below.
#pragma once

#include <QWidget>

#include "menu_model.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class StructurePane : public QWidget {
    Q_OBJECT
public:
    // `menu` outlives the pane; `siteRoot` and `pagePath` guide the link picker.
    StructurePane(Menu& menu, QWidget* parent);
    void setLocation(const QString& siteRoot, const QString& pagePath);
    // Shows the menu again after it was replaced as a whole.
    void reload();

    // The edits, as the keys and buttons run them on the selected item.
    void addItem();
    void removeItem();
    void indentItem();
    void outdentItem();
    void moveItemUp();
    void moveItemDown();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const QList<MenuItem>& items, QTreeWidgetItem* parent);
    ItemPath selectedPath() const;
    void select(const ItemPath& path);
    void apply(const std::optional<ItemPath>& path);
    void showSelected();
    void storeFields();
    void readTreeAfterDrop();
    void pickLink();

    Menu& menu_;
    QTreeWidget* tree_;
    QLineEdit* text_;
    QLineEdit* link_;
    QComboBox* target_;
    QString siteRoot_, pagePath_;
    bool filling_ = false;
};
