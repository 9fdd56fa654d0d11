/*
 * Checks that widgets Qt creates lazily get accessible names. A tree item's in-place line edit is
 * named after the tree plus "item text", and a focus proxy inside a named widget takes that
 * widget's name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "ui/accessibility.h"

// Widgets Qt makes on the fly, named as they first show.
TEST(AccessibleNames, InPlaceEditorsAndInnerFocusWidgetsAreNamed) {
    InstallAccessibility();
    QTreeWidget tree;
    tree.setAccessibleName("Menu items");
    auto* item = new QTreeWidgetItem(&tree, {"Home"});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    tree.show();
    tree.editItem(item);
    auto* editor = tree.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // The name is only set once the editor has appeared, so the test waits for it before
    // comparing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->accessibleName().isEmpty(); }));
    EXPECT_EQ(editor->accessibleName(), "Menu items: item text");

    QWidget view;
    view.setAccessibleName("Page View");
    auto* surface = new QWidget(&view);
    view.setFocusProxy(surface);
    view.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !surface->accessibleName().isEmpty(); }));
    EXPECT_EQ(surface->accessibleName(), "Page View");
}
