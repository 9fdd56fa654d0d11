/*
 * Deep equality for items and menus, and the tree edits of MenuEdits. Every edit first resolves
 * its path with siblingsOf, which checks each index on the way down and yields the list holding
 * the item, so a path naming no item leaves the menu untouched; the edit then changes that list in
 * place and builds the item's new path from the old one.
 */
#include "menu_model.h"

#include <algorithm>

namespace {

bool sameItems(const QList<MenuItem>& left, const QList<MenuItem>& right) {
    // The four-iterator form compares lengths first and then each pair through
    // MenuItem::operator==, which calls back here for children, so equality recurses through the
    // whole tree.
    return std::equal(left.begin(), left.end(), right.begin(), right.end());
}

}  // namespace

bool MenuItem::operator==(const MenuItem& other) const {
    return text == other.text && link == other.link && target == other.target &&
           sameItems(children, other.children);
}

bool Menu::operator==(const Menu& other) const {
    return name == other.name && settings == other.settings && sameItems(items, other.items);
}

namespace MenuEdits {
namespace {

// The list holding the item at `path` (its siblings), or null.
QList<MenuItem>* siblingsOf(Menu& menu, const ItemPath& path) {
    if (path.isEmpty()) return nullptr;
    QList<MenuItem>* list = &menu.items;
    // Descends through every index but the last: {1, 0} yields menu.items[1].children when that
    // list holds at least one item.
    for (qsizetype level = 0; level + 1 < path.size(); ++level) {
        const int index = path.at(level);
        if (index < 0 || index >= list->size()) return nullptr;
        list = &(*list)[index].children;
    }
    return path.last() >= 0 && path.last() < list->size() ? list : nullptr;
}

ItemPath withLast(ItemPath path, int last) {
    path.last() = last;
    return path;
}

}  // namespace

MenuItem* find(Menu& menu, const ItemPath& path) {
    QList<MenuItem>* list = siblingsOf(menu, path);
    return list ? &(*list)[path.last()] : nullptr;
}

ItemPath add(Menu& menu, const ItemPath& after, const QString& text) {
    QList<MenuItem>* list = siblingsOf(menu, after);
    if (!list) {
        // Any path that names no item, not only an empty one, appends to the top list.
        menu.items.append(MenuItem{text, {}, {}, {}});
        return {int(menu.items.size() - 1)};
    }
    list->insert(after.last() + 1, MenuItem{text, {}, {}, {}});
    return withLast(after, after.last() + 1);
}

std::optional<ItemPath> remove(Menu& menu, const ItemPath& path) {
    QList<MenuItem>* list = siblingsOf(menu, path);
    if (!list) return std::nullopt;
    list->removeAt(path.last());
    // Removing {2, 1} from three siblings returns {2, 1}, now the old third; removing {2, 2}
    // returns {2, 1}; removing an only child {2, 0} returns the parent {2}, and removing the only
    // top item returns an empty path.
    if (path.last() < list->size()) return path;
    if (path.last() > 0) return withLast(path, path.last() - 1);
    return path.mid(0, path.size() - 1);
}

std::optional<ItemPath> indent(Menu& menu, const ItemPath& path) {
    QList<MenuItem>* list = siblingsOf(menu, path);
    if (!list || path.last() == 0) return std::nullopt;
    MenuItem item = list->takeAt(path.last());
    // The item becomes the last child of its previous sibling: {3} becomes {2, n}, n being that
    // sibling's old child count.
    QList<MenuItem>& newSiblings = (*list)[path.last() - 1].children;
    newSiblings.append(item);
    ItemPath moved = withLast(path, path.last() - 1);
    moved.append(int(newSiblings.size() - 1));
    return moved;
}

std::optional<ItemPath> outdent(Menu& menu, const ItemPath& path) {
    QList<MenuItem>* list = siblingsOf(menu, path);
    if (!list || path.size() < 2) return std::nullopt;
    MenuItem item = list->takeAt(path.last());
    const ItemPath parent = path.mid(0, path.size() - 1);
    // The parent path still resolves after takeAt, since only a list below it shrank; the item
    // goes right after its former parent, so {1, 2} becomes {2}.
    siblingsOf(menu, parent)->insert(parent.last() + 1, item);
    return withLast(parent, parent.last() + 1);
}

std::optional<ItemPath> moveUp(Menu& menu, const ItemPath& path) {
    QList<MenuItem>* list = siblingsOf(menu, path);
    if (!list || path.last() == 0) return std::nullopt;
    list->swapItemsAt(path.last(), path.last() - 1);
    return withLast(path, path.last() - 1);
}

std::optional<ItemPath> moveDown(Menu& menu, const ItemPath& path) {
    QList<MenuItem>* list = siblingsOf(menu, path);
    if (!list || path.last() + 1 >= list->size()) return std::nullopt;
    list->swapItemsAt(path.last(), path.last() + 1);
    return withLast(path, path.last() + 1);
}

}  // namespace MenuEdits
