// The menu Menu Builder writes, in a real browser engine: driven by key
// events as a keyboard user would, and checked by axe-core.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QRegularExpression>
#include <QWebEngineView>

#include <functional>

#include "menu_markup.h"

namespace {

// Builds a three-item tree in which only Products has children, so the page holds exactly one
// submenu button, the one labelled "Products submenu". Its list is the one the submenu helper
// looks up by the id zdm-shop-menu-sub-1, which carries the class made from the name "Shop menu".
Menu shopMenu(SubmenuOpening opening) {
    Menu menu;
    menu.name = QStringLiteral("Shop menu");
    menu.settings.opening = opening;
    menu.items = {MenuItem{QStringLiteral("Home"), QStringLiteral("index.html"), {}, {}},
                  MenuItem{QStringLiteral("Products"), QStringLiteral("products.html"), {},
                           {MenuItem{QStringLiteral("Lamps"), QStringLiteral("lamps.html"), {}, {}},
                            MenuItem{QStringLiteral("Chairs"), QStringLiteral("chairs.html"), {}, {}}}},
                  MenuItem{QStringLiteral("Contact"), QStringLiteral("contact.html"), {}, {}}};
    return menu;
}

// Puts the style sheet in the head and the menu markup first in the body, followed by a main
// region. The paragraph in main is the target for clicks outside the menu, and the About link is a
// further focus stop after the menu. The location places the page at /site/index.html under the
// root /site, so Home's "index.html" link is the current page.
QString shopPage(const Menu& menu) {
    const PageLocation location{QStringLiteral("/site/index.html"), QStringLiteral("/site")};
    return QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Shop</title>\n%1\n"
                          "</head><body>\n%2\n<main><h1>Shop</h1><p>Lamps and chairs.</p>"
                          "<p><a href=\"about.html\">About us</a></p></main></body></html>")
        .arg(menuStyleSheet(menu), menuMarkup(menu, location));
}

// The fixture holds one view for the whole test. Each test calls load before any js or press, and
// some tests call load again inside a loop, replacing the page in the same view.
class MenuInBrowser : public ::testing::Test {
protected:
    // The width picks which side of the menu's breakpoint the page is laid out on; the height is
    // fixed at 600. The view is shown so that it can take keyboard focus.
    void load(const Menu& menu, int width, bool script = true) {
        view.resize(width, 600);
        view.show();
        QEventLoop loop;
        bool ok = false;
        // Connected before setHtml so that a fast loadFinished cannot be missed; ok stays false
        // unless the engine reports success.
        QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool result) {
            ok = result;
            loop.quit();
        });
        // Caps the wait at 60 s; if the page never finishes, the loop still ends and the ASSERT
        // below fails instead of hanging.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QString html = shopPage(menu);
        // The page's own script is left out, as a browser with scripts off would.
        if (!script) html.remove(QRegularExpression(QStringLiteral("<script>.*</script>"),
                                                    QRegularExpression::DotMatchesEverythingOption));
        // The file URL base makes relative links resolve under /site, in step with the location
        // given in shopPage.
        view.setHtml(html, QUrl(QStringLiteral("file:///site/index.html")));
        loop.exec();
        ASSERT_TRUE(ok);
        // Without focus on the view, the key events sent by press would not reach the page.
        view.setFocus();
    }

    // Blocks on a nested event loop until the engine's callback delivers the result, converted to
    // a QVariant. The browser keeps running while it waits. Later calls depend on this one having
    // finished.
    QVariant js(const QString& script) {
        QEventLoop loop;
        QVariant value;
        view.page()->runJavaScript(script, [&](const QVariant& result) {
            value = result;
            loop.quit();
        });
        loop.exec();
        return value;
    }

    // Waits until `script` yields `expected`; the page reacts to keys asynchronously.
    ::testing::AssertionResult becomes(const QString& script, const QVariant& expected) {
        // Polls up to 100 times with 50 ms pauses, roughly 5 s plus script time. QVariant equality
        // is used, so the expected value must match in type as well as text, for example the
        // string "false" from getAttribute. On failure, the message gives the script and the last
        // value seen.
        QVariant last;
        for (int attempt = 0; attempt < 100; ++attempt) {
            last = js(script);
            if (last == expected) return ::testing::AssertionSuccess();
            // Pauses through an event loop rather than a sleep so the page can go on handling
            // events and timers in the meantime.
            QEventLoop pause;
            QTimer::singleShot(50, &pause, &QEventLoop::quit);
            pause.exec();
        }
        return ::testing::AssertionFailure() << script.toStdString() << " gave " << last.toString().toStdString();
    }

    void press(Qt::Key key) {
        // The web view takes input through its focus proxy when it has one, so keys go there and
        // fall back to the view itself.
        QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, keyText(key));
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, keyText(key));
        // sendEvent delivers a press and then a release at once, as one keystroke; the page reacts
        // later, which is why checks go through becomes.
        QCoreApplication::sendEvent(target, &down);
        QCoreApplication::sendEvent(target, &up);
    }

    // Only Tab, Return, Escape and Space carry a character. Arrows, Home and End get empty text
    // and are known to the page by their key code alone.
    static QString keyText(Qt::Key key) {
        switch (key) {
        case Qt::Key_Tab: return QStringLiteral("\t");
        case Qt::Key_Return: return QStringLiteral("\r");
        case Qt::Key_Escape: return QStringLiteral("\x1b");
        case Qt::Key_Space: return QStringLiteral(" ");
        default: return {};
        }
    }

    ::testing::AssertionResult focused(const char* text) {
        // An element with an aria-label is named by that label, so the submenu button reads
        // "Products submenu". A link has no label, getAttribute returns null, and the trimmed text
        // is used instead.
        return becomes(QStringLiteral("(document.activeElement.getAttribute('aria-label') || "
                                      "document.activeElement.textContent).trim()"),
                       QString::fromUtf8(text));
    }
    ::testing::AssertionResult submenu(const char* visible, const char* expanded) {
        // First waits for the submenu list to be shown or hidden as asked, and returns that
        // failure at once. Only after that does it check aria-expanded on the first .zdm-sub
        // button, which on the shop page is the one controlling that list.
        const auto shown = becomes(QStringLiteral("getComputedStyle(document.getElementById('zdm-shop-menu-sub-1'))"
                                                  ".display === 'none' ? 'hidden' : 'shown'"),
                                   QString::fromUtf8(visible));
        if (!shown) return shown;
        return becomes(QStringLiteral("document.querySelector('.zdm-sub').getAttribute('aria-expanded')"),
                       QString::fromUtf8(expanded));
    }

    // Runs axe-core on the page; an empty list means no violation.
    QString axeViolations() {
        // The path comes from a build-time macro. If the file cannot be read, a message comes back
        // instead of an empty string, so the EXPECT_EQ against "" fails and names the cause.
        QFile axe(QStringLiteral(QUORVANE_AXE_JS));
        if (!axe.open(QIODevice::ReadOnly)) return QStringLiteral("axe.min.js not readable");
        js(QString::fromUtf8(axe.readAll()));
        // axe.run resolves later. Setting window.axeResult to null first keeps a result from an
        // earlier run on the same page from being read. The result is stored as JSON: one "id:
        // html | html" string per violation.
        js(QStringLiteral("window.axeResult = null; axe.run(document).then(function (r) {"
                          " window.axeResult = JSON.stringify(r.violations.map(function (v) {"
                          " return v.id + ': ' + v.nodes.map(function (n) { return n.html; }).join(' | '); })); });"));
        // Polls up to 400 times at 50 ms, about 20 s. Until the promise resolves, axeResult is
        // null and the poll goes on. An empty JSON array "[]" becomes an empty string.
        for (int attempt = 0; attempt < 400; ++attempt) {
            const QVariant result = js(QStringLiteral("window.axeResult"));
            if (!result.isNull() && result.isValid()) return result.toString() == QLatin1String("[]") ? QString() : result.toString();
            QEventLoop pause;
            QTimer::singleShot(50, &pause, &QEventLoop::quit);
            pause.exec();
        }
        return QStringLiteral("axe did not finish");
    }

    QWebEngineView view;
};

}  // namespace

// The same keyboard behaviour in both modes: focus never opens a submenu, its
// button does, and the arrow keys, Home, End and Escape move and close.
TEST_F(MenuInBrowser, TheKeyboardFollowsTheDisclosurePatternInBothModes) {
    // Each mode reloads the page, so no open submenu or focus from the first pass carries into the
    // second.
    for (SubmenuOpening opening : {SubmenuOpening::OnHover, SubmenuOpening::OnClick}) {
        SCOPED_TRACE(opening == SubmenuOpening::OnHover ? "on hover" : "on click");
        // At 1000 px the list is not folded and the toggle is not a tab stop, so the first Tab
        // lands on Home.
        load(shopMenu(opening), 1000);
        press(Qt::Key_Tab);
        ASSERT_TRUE(focused("Home"));
        // Home links to index.html, the page itself, so it is the one item carrying aria-current.
        EXPECT_TRUE(becomes(QStringLiteral("document.activeElement.getAttribute('aria-current')"), QStringLiteral("page")));
        // The focus ring must be a 3 px solid outline. Both values are read from the focused
        // element's computed style.
        EXPECT_TRUE(becomes(QStringLiteral("getComputedStyle(document.activeElement).outlineStyle + ' ' + "
                                           "getComputedStyle(document.activeElement).outlineWidth"),
                            QStringLiteral("solid 3px")));
        press(Qt::Key_Tab);
        ASSERT_TRUE(focused("Products"));
        EXPECT_TRUE(submenu("hidden", "false"));  // focus alone opens nothing
        press(Qt::Key_Tab);
        ASSERT_TRUE(focused("Products submenu"));
        EXPECT_TRUE(submenu("hidden", "false"));
        // Return on the button opens the submenu and Space closes it again: the button toggles,
        // and focus stays on it.
        press(Qt::Key_Return);
        EXPECT_TRUE(submenu("shown", "true"));
        press(Qt::Key_Space);
        EXPECT_TRUE(submenu("hidden", "false"));
        press(Qt::Key_Tab);  // a closed submenu's links are skipped
        EXPECT_TRUE(focused("Contact"));

        // Among the top items (a closed submenu is not entered), then inside the open one.
        const struct {
            Qt::Key key;
            const char* focus;
        } moves[] = {{Qt::Key_Left, "Products submenu"}, {Qt::Key_Down, "Contact"}, {Qt::Key_Home, "Home"},
                     {Qt::Key_End, "Contact"},           {Qt::Key_Up, "Products submenu"}, {Qt::Key_Space, "Products submenu"},
                     {Qt::Key_Down, "Lamps"},            {Qt::Key_Down, "Chairs"},  {Qt::Key_Home, "Lamps"},
                     {Qt::Key_End, "Chairs"}};
        for (const auto& move : moves) {
            press(move.key);
            EXPECT_TRUE(focused(move.focus)) << move.focus;
        }
        // Escape inside the submenu sends focus back to its button as well as closing it.
        press(Qt::Key_Escape);
        EXPECT_TRUE(focused("Products submenu"));
        EXPECT_TRUE(submenu("hidden", "false"));

        // After reopening, Tab goes from the button to Lamps and then Chairs, so the submenu's
        // links follow their button in tab order.
        press(Qt::Key_Return);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        ASSERT_TRUE(focused("Chairs"));
        press(Qt::Key_Tab);  // focus leaving the submenu closes it
        EXPECT_TRUE(focused("Contact"));
        EXPECT_TRUE(submenu("hidden", "false"));

        // Left from Contact reaches the button again, and Return opens the submenu so that the
        // outside click below has something to close.
        press(Qt::Key_Left);
        press(Qt::Key_Return);
        EXPECT_TRUE(submenu("shown", "true"));
        // The click runs in script on the first paragraph inside main, which is outside the nav.
        js(QStringLiteral("document.querySelector('main p').click()"));
        EXPECT_TRUE(submenu("hidden", "false"));  // a click outside the menu closes it
        // axe runs at the end of each mode, with every submenu closed.
        EXPECT_EQ(axeViolations().toStdString(), "");
    }
}

// Pointer events as a mouse and a finger send them, without moving a real one.
TEST_F(MenuInBrowser, TheMouseOpensOnHoverWithAShortDelayAndAClickOrTapNeverFightsIt) {
    // An expression for a function; appending "('pointerenter', 'mouse')" calls it. It fires the
    // event on the first .zdm-parent, the Products item, with the given pointerType.
    const QString pointer = QStringLiteral(
        "(function (type, kind) { document.querySelector('.zdm-parent')"
        ".dispatchEvent(new PointerEvent(type, {pointerType: kind})); })");
    // Clicks the first submenu button, the one for Products.
    const QString click = QStringLiteral("document.querySelector('.zdm-sub').click()");
    load(shopMenu(SubmenuOpening::OnHover), 1000);
    js(pointer + QStringLiteral("('pointerenter', 'mouse')"));
    EXPECT_TRUE(submenu("shown", "true"));
    js(pointer + QStringLiteral("('pointerleave', 'mouse')"));
    // Read right after pointerleave, before the close delay has run out. The becomes on the next
    // line then allows up to about 5 s, so the delay must lie between one script round trip and
    // that limit.
    EXPECT_EQ(js(QStringLiteral("getComputedStyle(document.getElementById('zdm-shop-menu-sub-1')).display")),
              QStringLiteral("block"));  // still there: the mouse may be on its way back
    EXPECT_TRUE(submenu("hidden", "false"));
    js(pointer + QStringLiteral("('pointerenter', 'mouse')"));
    js(click);  // the click on a submenu shown by hover keeps it shown
    EXPECT_TRUE(submenu("shown", "true"));
    js(pointer + QStringLiteral("('pointerleave', 'mouse')"));
    // Compared as the exact string, so the open class must follow zdm-parent and no other class
    // may be present.
    EXPECT_TRUE(becomes(QStringLiteral("document.querySelector('.zdm-parent').className"), QStringLiteral("zdm-parent zdm-open")));
    EXPECT_TRUE(submenu("shown", "true"));  // held open by the click after the mouse has gone
    js(click);
    EXPECT_TRUE(submenu("hidden", "false"));

    // At 360 px the list is folded, so the toggle is clicked first to show the items. A touch
    // pointerenter then must not open the submenu in either mode.
    for (SubmenuOpening opening : {SubmenuOpening::OnHover, SubmenuOpening::OnClick}) {
        load(shopMenu(opening), 360);
        js(QStringLiteral("document.querySelector('.zdm-toggle').click()"));
        js(pointer + QStringLiteral("('pointerenter', 'touch')"));  // a finger does not hover
        EXPECT_TRUE(submenu("hidden", "false"));
        js(click);  // one tap opens
        EXPECT_TRUE(submenu("shown", "true"));
    }
    // In click mode a mouse hovering does nothing by itself. The click opens the submenu, and a
    // later pointerleave leaves it as it is.
    load(shopMenu(SubmenuOpening::OnClick), 1000);
    js(pointer + QStringLiteral("('pointerenter', 'mouse')"));
    js(click);
    EXPECT_TRUE(submenu("shown", "true"));
    js(pointer + QStringLiteral("('pointerleave', 'mouse')"));
    EXPECT_TRUE(submenu("shown", "true"));  // the mouse moving away leaves a clicked submenu open
}

// Every item and button is a 24 px target at any spacing, and a nested item's
// button stays on its item's line, inside the submenu.
TEST_F(MenuInBrowser, TargetsAreLargeEnoughAndNestedButtonsStayBesideTheirItems) {
    // Adds "Desk lamps" under Lamps, so Lamps gets a button of its own inside the Products
    // submenu. That nested button is the one the second check measures.
    Menu menu = shopMenu(SubmenuOpening::OnClick);
    menu.items[1].children[0].children = {MenuItem{QStringLiteral("Desk lamps"), QStringLiteral("desk.html"), {}, {}}};
    // Spacing 0, 8 and 30 cover none, a little and a lot. The 24 px minimum must hold at each.
    for (int spacing : {0, 8, 30}) {
        menu.settings.spacing = spacing;
        load(menu, 1000);
        // Clicks every submenu button in document order: Products first, then Lamps. Every nested
        // target is then displayed and has a size to measure.
        js(QStringLiteral("document.querySelectorAll('.zdm-sub').forEach(function (b) { b.click(); })"));
        // Elements still hidden have zero width and are skipped. Every shown link or button must
        // be at least 24 by 24 px.
        EXPECT_EQ(js(QStringLiteral(
                         "Array.prototype.filter.call(document.querySelectorAll('nav a, nav button'), function (e) {"
                         " var r = e.getBoundingClientRect(); return r.width > 0 && (r.width < 24 || r.height < 24);"
                         " }).length")),
                  0) << spacing;
        // Compares Lamps' button with the Lamps link and the Products submenu box. The button must
        // share the link's top edge, begin at or after the link's right edge, and end within the
        // box. Each bound allows 1 px for subpixel rounding.
        EXPECT_EQ(js(QStringLiteral(
                         "(function () { var b = document.querySelector('li li > .zdm-sub').getBoundingClientRect();"
                         " var a = document.querySelector('li li > a').getBoundingClientRect();"
                         " var box = document.getElementById('zdm-shop-menu-sub-1').getBoundingClientRect();"
                         " return Math.abs(a.top - b.top) < 1 && b.left >= a.right - 1 && b.right <= box.right + 1; })()")),
                  true) << spacing;
    }
}

TEST_F(MenuInBrowser, WithoutScriptFocusStillOpensTheSubmenu) {
    for (SubmenuOpening opening : {SubmenuOpening::OnHover, SubmenuOpening::OnClick}) {
        // With the script removed, the page relies on its style sheet alone.
        load(shopMenu(opening), 1000, false);
        press(Qt::Key_Tab);
        // Two Tabs: Home, then Products. Focus alone shows the submenu here, unlike the scripted
        // page in the keyboard test, where focus opens nothing.
        press(Qt::Key_Tab);
        ASSERT_TRUE(focused("Products"));
        EXPECT_TRUE(becomes(QStringLiteral("getComputedStyle(document.getElementById('zdm-shop-menu-sub-1')).display"),
                            QStringLiteral("block")));
    }
}

TEST_F(MenuInBrowser, BelowTheBreakpointTheMenuFoldsBehindItsToggle) {
    // At 400 px the list starts folded, display none, behind the toggle.
    load(shopMenu(SubmenuOpening::OnHover), 400);
    const QString list = QStringLiteral("getComputedStyle(document.getElementById('zdm-shop-menu-list')).display");
    EXPECT_TRUE(becomes(list, QStringLiteral("none")));
    press(Qt::Key_Tab);
    // The toggle is the first tab stop and is named by its text, "Menu".
    ASSERT_TRUE(focused("Menu"));
    press(Qt::Key_Return);
    EXPECT_TRUE(becomes(list, QStringLiteral("block")));
    // Focus is still on the toggle after Return, so this reads the toggle's own aria-expanded.
    EXPECT_TRUE(becomes(QStringLiteral("document.activeElement.getAttribute('aria-expanded')"), QStringLiteral("true")));
    press(Qt::Key_Tab);
    EXPECT_TRUE(focused("Home"));
    // axe checks the page while the folded list is open.
    EXPECT_EQ(axeViolations().toStdString(), "");
    // Escape from Home, inside the list, folds it and sends focus back to the toggle.
    press(Qt::Key_Escape);
    EXPECT_TRUE(focused("Menu"));
    EXPECT_TRUE(becomes(list, QStringLiteral("none")));
}
