/*
 * Checks that the two-row splitter keeps its rows' proportions as weights across resizes, bar
 * drags, copies, and hiding and showing a row. TwoRows builds a shown 300 by 400 splitter holding
 * two labels.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "views/zdk_splitter_wnd.h"

namespace {

class TwoRows : public CZDKSplitterWnd {
public:
    TwoRows() {
        addWidget(new QLabel("editor"));
        addWidget(new QLabel("preview"));
        resize(300, 400);
        show();
    }
    // As the user ends dragging the bar at `y`.
    void dragBarTo(int y) { moveSplitter(y, 1); }
    // The upper row's height over both rows' heights. For example, 200 and 600 give 0.25. The
    // tests allow 0.02 of slack for the bar and rounding.
    double upperShare() const { return double(sizes()[0]) / (sizes()[0] + sizes()[1]); }
};

}  // namespace

TEST(Splitter, RowsKeepTheirProportionsThroughResizeAndDrag) {
    TwoRows rows;
    rows.SetWeights({1, 1}, 2);
    EXPECT_NEAR(rows.upperShare(), 0.5, 0.02);
    rows.resize(300, 800);
    EXPECT_NEAR(rows.upperShare(), 0.5, 0.02);

    rows.dragBarTo(200);  // a quarter of 800
    // After a drag at height 800, the weights total 800.
    EXPECT_EQ(rows.weightTotal(), 800);
    rows.resize(300, 400);
    EXPECT_NEAR(rows.upperShare(), 0.25, 0.02) << "the dragged proportion survives a resize";

    TwoRows copy;
    copy.CopyWeights(rows);
    EXPECT_NEAR(copy.upperShare(), 0.25, 0.02);
}

TEST(Splitter, HidingTheLowerRowAndShowingItRestoresTheProportions) {
    TwoRows rows;
    // Weights of 300 and 100 give the upper row three quarters, which ShowAllRows must restore
    // even after a resize while the lower row was hidden.
    rows.SetWeights({300, 100}, 400);
    rows.ShowOnlyRow(0);
    EXPECT_EQ(rows.singleRow(), 0);
    EXPECT_FALSE(rows.widget(1)->isVisible());
    EXPECT_EQ(rows.handleWidth(), 0) << "no splitter bar while one row shows";
    // With the bar gone, the shown row fills the whole height.
    EXPECT_EQ(rows.widget(0)->height(), rows.height());
    rows.resize(300, 1000);
    rows.ShowAllRows();
    EXPECT_EQ(rows.singleRow(), -1);
    EXPECT_TRUE(rows.widget(1)->isVisible());
    EXPECT_GT(rows.handleWidth(), 0);
    EXPECT_NEAR(rows.upperShare(), 0.75, 0.02);
}
