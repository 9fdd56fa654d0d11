/*
 * Checks the entries windowMenuEntries builds from window captions and the active index, turned
 * into readable strings by render. No windows give no entries; otherwise a separator comes first,
 * then numbered captions with the active one checked, then the Windows... item.
 */
#include <gtest/gtest.h>

#include "ui/window_menu.h"

namespace {

// The menu as a person reads it: "-" for a separator, "*" marks the checked window.
QStringList render(const QVector<WindowMenuEntry>& entries) {
    QStringList out;
    for (const WindowMenuEntry& e : entries)
        out << (e.kind == WindowMenuEntry::Separator ? QStringLiteral("-")
                                                     : (e.checked ? "*" : "") + e.text);
    return out;
}

QStringList pages(int count) {
    QStringList captions;
    for (int i = 1; i <= count; ++i) captions << QStringLiteral("Page%1").arg(i);
    return captions;
}

}  // namespace

TEST(WindowMenu, EntriesForNoneTwoAndTenPageWindows) {
    EXPECT_TRUE(windowMenuEntries({}, -1).isEmpty());
    EXPECT_EQ(render(windowMenuEntries(pages(2), 1)),
              QStringList({"-", "&1 Page1", "*&2 Page2", "-", "&Windows..."}));
    const QStringList ten = render(windowMenuEntries(pages(10), 0));
    // One separator, nine numbered captions and Windows... make 11 lines, so ten pages leave no
    // line for a tenth caption.
    ASSERT_EQ(ten.size(), 11);
    EXPECT_EQ(ten[1], "*&1 Page1");
    EXPECT_EQ(ten[9], "&9 Page9");
    EXPECT_EQ(ten[10], "&Windows...") << "in place of the more-windows item, no separator";
}
