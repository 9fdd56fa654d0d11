// The menu a user builds: a tree of items and the settings that style it, and
// the edits the Menu Structure pane makes to the tree. No widgets here.
#pragma once

#include <QList>
#include <QString>

#include <optional>

struct MenuItem {
    QString text;
    QString link;
    QString target;  // empty, or a browsing context such as "_blank"
    QList<MenuItem> children;

    // Written out: QList cannot see the equality of an element type that is
    // still incomplete where the list is declared.
    bool operator==(const MenuItem& other) const;
};

enum class MenuOrientation { Horizontal, Vertical };
enum class SubmenuOpening { OnHover, OnClick };

struct MenuSettings {
    MenuOrientation orientation = MenuOrientation::Horizontal;
    // Background colours as #rrggbb; the text colour on each is chosen for contrast.
    QString normalColour = QStringLiteral("#1f3a5f");
    QString hoverColour = QStringLiteral("#2f5d8a");
    QString currentColour = QStringLiteral("#a63d0a");
    QString font = QStringLiteral("sans-serif");
    int spacing = 8;  // pixels between items and inside them
    SubmenuOpening opening = SubmenuOpening::OnHover;
    int breakpoint = 600;  // below this width in pixels the menu folds behind a toggle

    bool operator==(const MenuSettings&) const = default;
};

struct Menu {
    QString name = QStringLiteral("Main menu");
    QList<MenuItem> items;
    MenuSettings settings;

    bool operator==(const Menu& other) const;
};

// An item's place: its index in the top list, then in each list below.
using ItemPath = QList<int>;

// The tree edits. Each returns the edited item's new path, or nothing when the
// edit does not apply (no such item, nothing to indent under, already first...),
// in which case the menu is unchanged.
namespace MenuEdits {
// Adds a new item after `after` at its level (at the end of the top list when
// `after` is empty).
ItemPath add(Menu& menu, const ItemPath& after, const QString& text);
// Removes the item with everything below it; returns the path of the item to
// select next (the one now in its place, else the one before, else the parent).
std::optional<ItemPath> remove(Menu& menu, const ItemPath& path);
std::optional<ItemPath> indent(Menu& menu, const ItemPath& path);
std::optional<ItemPath> outdent(Menu& menu, const ItemPath& path);
std::optional<ItemPath> moveUp(Menu& menu, const ItemPath& path);
std::optional<ItemPath> moveDown(Menu& menu, const ItemPath& path);
// The item at `path`, or null.
MenuItem* find(Menu& menu, const ItemPath& path);
}  // namespace MenuEdits
