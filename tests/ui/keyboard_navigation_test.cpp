#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/temp_home.h"
#include "ui/command_ids.h"
#include "ui/keyboard_navigation.h"
#include "ui/main_frame.h"

namespace {

// A page window as the studio builds one: a code view that takes the focus
// and a design view that frames the engine's own view.
struct Page {
    QWidget* code;
    QWidget* design;
};

Page addPage(CMainFrame& frame, const QString& name) {
    auto* window = new QWidget;
    window->setWindowTitle(name);
    auto* layout = new QVBoxLayout(window);
    auto* code = new QPushButton(name + " code", window);
    auto* designArea = new QWidget(window);
    auto* design = new QPushButton(name + " design", designArea);
    layout->addWidget(code);
    layout->addWidget(designArea);
    KeyboardNavigation::MarkFocusStop(*designArea, 2);
    KeyboardNavigation::MarkFocusStop(*code, 1);
    frame.mdiArea()->addSubWindow(window)->show();
    return {code, design};
}

// A plug-in's controls in a pane, below the pane's own content window.
QPushButton* fillPane(CMainFrame& frame, int index, const QString& text) {
    QWidget* content = frame.ShowPluginPaneContent(index);
    auto* layout = new QVBoxLayout(content);
    auto* first = new QPushButton(text, content);
    layout->addWidget(first);
    layout->addWidget(new QPushButton(QStringLiteral("another"), content));
    first->show();
    return first;
}

class KeyboardNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }

    QWidget* pressF6(bool backwards = false) {
        frame.action(backwards ? Cmd::PrevPane : Cmd::NextPane)->trigger();
        return QApplication::focusWidget();
    }

    TempHome home;
    CMainFrame frame;
};

}  // namespace

TEST(NextPaneIndex, WrapsBothWays) {
    const struct {
        int current, count;
        bool backwards;
        int next;
    } cases[] = {{-1, 3, false, 0}, {-1, 3, true, 2}, {0, 3, false, 1}, {2, 3, false, 0},
                 {0, 3, true, 2},   {1, 1, false, 0}, {-1, 0, false, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(NextPaneIndex(c.current, c.count, c.backwards), c.next) << c.current << "/" << c.count;
}

// F6 visits the page's code view, its design view and the first control of
// each open pane, never a pane's empty container; Shift+F6 goes back.
TEST_F(KeyboardNavigationTest, F6CyclesThroughThePageViewsAndThePanesFirstControls) {
    const Page page = addPage(frame, "a.html");
    QPushButton* tree = fillPane(frame, 0, "Tree");
    QPushButton* name = fillPane(frame, 1, "Name");
    page.code->setFocus();
    const QList<QWidget*> forwards = {pressF6(), pressF6(), pressF6(), pressF6()};
    EXPECT_EQ(forwards, (QList<QWidget*>{page.design, tree, name, page.code}));
    const QList<QWidget*> back = {pressF6(true), pressF6(true)};
    EXPECT_EQ(back, (QList<QWidget*>{name, tree}));
    // From a control deep inside a pane, F6 leaves that pane.
    QWidget* other = frame.pluginPane(0)->findChildren<QPushButton*>().last();
    other->setFocus();
    EXPECT_EQ(pressF6(), name);
    frame.HidePluginPanes();
    EXPECT_EQ(QApplication::focusWidget(), page.code) << "the focus leaves hidden panes for the page";
    EXPECT_EQ(pressF6(), page.design);
    EXPECT_EQ(pressF6(), page.code) << "hidden panes are not visited";
}

TEST_F(KeyboardNavigationTest, SwitchingPagesTakesTheFocusIntoThePagesCodeView) {
    const Page first = addPage(frame, "a.html");
    const Page second = addPage(frame, "b.html");
    frame.mdiArea()->setActiveSubWindow(frame.mdiArea()->subWindowList().first());
    EXPECT_EQ(QApplication::focusWidget(), first.code);
    frame.mdiArea()->activateNextSubWindow();
    EXPECT_EQ(QApplication::focusWidget(), second.code);
}

// A plug-in's "&Site" in a docked pane does not take Alt+S from the menu bar.
TEST_F(KeyboardNavigationTest, AltLetterOpensTheMenuBarsMenuOverAPanesMnemonic) {
    addPage(frame, "a.html");
    QPushButton* clashing = fillPane(frame, 1, "&Sites of the plug-in");
    int clicked = 0;
    QObject::connect(clashing, &QPushButton::clicked, [&] { ++clicked; });
    clashing->setFocus();
    for (int press = 0; press < 2; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(open) << "press " << press;
        EXPECT_EQ(open->title(), "&Site");
        open->close();
    }
    EXPECT_EQ(clicked, 0);
}
