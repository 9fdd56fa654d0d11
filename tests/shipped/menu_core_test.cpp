// Menu Builder's decisions without widgets: tree edits, the markup, and the
// page's marked regions.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "menu_markup.h"
#include "menu_model.h"
#include "menu_regions.h"

namespace {

// The link comes from the lowercased text, so "Products" links to "products.html". The third field
// is left empty.
MenuItem item(const char* text, QList<MenuItem> children = {}) {
    return MenuItem{QString::fromUtf8(text), QString::fromUtf8(text).toLower() + ".html", {}, children};
}

// Home, Products (Lamps, Chairs), Contact.
Menu sample() {
    Menu menu;
    menu.items = {item("Home"), item("Products", {item("Lamps"), item("Chairs")}), item("Contact")};
    return menu;
}

// The tree as "Home,Products(Lamps,Chairs),Contact".
QString shape(const QList<MenuItem>& items) {
    // Recursive: an item prints its text and, only when it has children, their shape in
    // parentheses. Siblings are joined with commas.
    QStringList parts;
    for (const MenuItem& i : items)
        parts << i.text + (i.children.isEmpty() ? QString() : '(' + shape(i.children) + ')');
    return parts.join(',');
}

}  // namespace

// Each edit returns the path of the item to select afterwards, or nullopt when the edit does not
// apply. A null shape means the tree must be left exactly as it was. A path is a list of indexes
// from the top: {1, 0} is Lamps. For example, indent on {2} makes Contact the last child of
// Products, at {1, 2}.
TEST(MenuEdits, MoveItemsAroundTheTreeAndRefuseWhatDoesNotApply) {
    using Edit = std::optional<ItemPath> (*)(Menu&, const ItemPath&);
    const struct {
        const char* name;
        Edit edit;
        ItemPath path;
        std::optional<ItemPath> result;
        const char* shape;
    } cases[] = {
        {"indent under the previous item", MenuEdits::indent, {2}, ItemPath{1, 2}, "Home,Products(Lamps,Chairs,Contact)"},
        {"indent the first child", MenuEdits::indent, {1, 1}, ItemPath{1, 0, 0}, "Home,Products(Lamps(Chairs)),Contact"},
        {"indent the very first", MenuEdits::indent, {0}, std::nullopt, nullptr},
        {"outdent goes after its parent", MenuEdits::outdent, {1, 0}, ItemPath{2}, "Home,Products(Chairs),Lamps,Contact"},
        {"outdent at the top", MenuEdits::outdent, {1}, std::nullopt, nullptr},
        {"up", MenuEdits::moveUp, {1, 1}, ItemPath{1, 0}, "Home,Products(Chairs,Lamps),Contact"},
        {"up at the top of its list", MenuEdits::moveUp, {1, 0}, std::nullopt, nullptr},
        {"down takes its children along", MenuEdits::moveDown, {1}, ItemPath{2}, "Home,Contact,Products(Lamps,Chairs)"},
        {"down at the end", MenuEdits::moveDown, {2}, std::nullopt, nullptr},
        {"remove selects the next", MenuEdits::remove, {1}, ItemPath{1}, "Home,Contact"},
        {"remove the last selects the one before", MenuEdits::remove, {1, 1}, ItemPath{1, 0}, "Home,Products(Lamps),Contact"},
        {"a path too deep", MenuEdits::remove, {1, 0, 0}, std::nullopt, nullptr},
        {"no such item", MenuEdits::remove, {7}, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh sample, so no case depends on one before it.
        Menu menu = sample();
        const Menu before = menu;
        EXPECT_EQ(c.edit(menu, c.path), c.result) << c.name;
        EXPECT_EQ(shape(menu.items), c.shape ? QString::fromUtf8(c.shape) : shape(before.items)) << c.name;
    }

    // A chain of edits: indent gives Products(Lamps(Chairs)). Removing Chairs, the only child,
    // selects its parent {1, 0}. add after {1, 0} places New as the next sibling, {1, 1}. add with
    // an empty path appends at the top level, {3}.
    Menu menu = sample();
    MenuEdits::indent(menu, {1, 1});
    EXPECT_EQ(MenuEdits::remove(menu, {1, 0, 0}), (ItemPath{1, 0}));
    EXPECT_EQ(MenuEdits::add(menu, {1, 0}, QStringLiteral("New")), (ItemPath{1, 1}));
    EXPECT_EQ(MenuEdits::add(menu, {}, QStringLiteral("Last")), (ItemPath{3}));
    EXPECT_EQ(shape(menu.items), QStringLiteral("Home,Products(Lamps,New),Contact,Last"));
}

TEST(MenuMarkup, IsAnAccessibleDisclosureMenu) {
    Menu menu = sample();
    // A new-window target must bring rel="noopener" with it.
    menu.items[2].target = QStringLiteral("_blank");
    // The page is /site/products.html, so Products is the current item.
    const QString markup = menuMarkup(menu, {QStringLiteral("/site/products.html"), QStringLiteral("/site")});
    // Covers the nav with its class, its name as label and the default hover opening, the toggle
    // tied to the list, and the parent item whose button starts closed and controls the submenu
    // list that follows it.
    for (const char* expected : {
             "<nav class=\"zdm-main-menu\" aria-label=\"Main menu\" data-opening=\"hover\">",
             "aria-controls=\"zdm-main-menu-list\">Menu</button>",
             "<li class=\"zdm-parent\"><a href=\"products.html\" aria-current=\"page\">Products</a>"
             "<button type=\"button\" class=\"zdm-sub\" aria-expanded=\"false\" "
             "aria-controls=\"zdm-main-menu-sub-1\" aria-label=\"Products submenu\"></button>\n"
             "<ul id=\"zdm-main-menu-sub-1\">",
             "<a href=\"contact.html\" target=\"_blank\" rel=\"noopener\">Contact</a>",
         })
        EXPECT_TRUE(markup.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(markup.count(QStringLiteral("aria-current")), 1);
    // The markup must contain no src attribute at all.
    EXPECT_FALSE(markup.contains(QStringLiteral(" src=")));
}

TEST(MenuMarkup, MarksOnlyTheLinkThatLeadsToThePageItself) {
    // Cases: relative, dot-relative and parent-relative links all resolve to
    // /site/docs/guide.html. A root-relative link resolves against the root /site. Query and
    // fragment are ignored. A different extension, a bare fragment, an absolute http URL and an
    // empty link are never current.
    const PageLocation page{QStringLiteral("/site/docs/guide.html"), QStringLiteral("/site")};
    const struct {
        const char* link;
        bool current;
    } cases[] = {{"guide.html", true},        {"./guide.html#top", true}, {"../docs/guide.html?x=1", true},
                 {"/docs/guide.html", true},  {"guide.htm", false},       {"#top", false},
                 {"http://example.com/docs/guide.html", false},           {"", false}};
    for (const auto& c : cases) EXPECT_EQ(linksToPage(QString::fromUtf8(c.link), page), c.current) << c.link;
    // With an empty site root, a root-relative link naming the page's own path still does not
    // count as current.
    EXPECT_FALSE(linksToPage(QStringLiteral("/guide.html"), {QStringLiteral("/guide.html"), {}}));
}

TEST(MenuMarkup, NamesAndStyleCannotBreakOutOfTheirPlace) {
    // markerName drops quotes and angle brackets, turns the double dash into one, and trims. A
    // name left with nothing falls back to "Menu".
    EXPECT_EQ(markerName(QStringLiteral(" Top \"menu\" -- <x> ")), QStringLiteral("Top menu - x"));
    EXPECT_EQ(markerName(QStringLiteral("\"\"")), QStringLiteral("Menu"));
    // menuClass lowercases, folds accented Latin letters to plain ones, and joins words with
    // hyphens.
    EXPECT_EQ(menuClass(QStringLiteral("Über Menü 2")), QStringLiteral("zdm-uber-menu-2"));
    EXPECT_EQ(menuClass(QStringLiteral("Main menu")), QStringLiteral("zdm-main-menu"));
    // Names in other scripts keep apart, in ASCII (the class stands in the style sheet,
    // where a page in a legacy encoding cannot escape a character).
    const QString main = menuClass(QStringLiteral("Главное меню"));
    const QString footer = menuClass(QStringLiteral("Подвал"));
    EXPECT_NE(main, footer);
    for (const QString& cls : {main, footer, menuClass(QStringLiteral("Café Ελλάδα"))}) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^zdm-[a-z0-9-]+$")).match(cls).hasMatch()) << cls.toStdString();
        // A non-Latin name must not collapse to the bare fallback class, which would make two such
        // menus share one class.
        EXPECT_NE(cls, QStringLiteral("zdm-menu"));
    }
    // Latin letters keep their readable part, with something appended after it.
    EXPECT_TRUE(menuClass(QStringLiteral("Café Ελλάδα")).startsWith(QStringLiteral("zdm-cafe-")));

    Menu menu = sample();
    // A font value that tries to close the style element, and a colour that does not parse. The
    // sheet must keep its own single </style>, contain no script, and fall back to the #1f3a5f
    // background.
    menu.settings.font = QStringLiteral("Serif}</style><script>alert(1)</script>");
    menu.settings.normalColour = QStringLiteral("not a colour");
    const QString css = menuStyleSheet(menu);
    EXPECT_EQ(css.count(QStringLiteral("</style>")), 1);
    EXPECT_FALSE(css.contains(QStringLiteral("<script")));
    EXPECT_TRUE(css.contains(QStringLiteral("background:#1f3a5f")));

    // Dark background gives white text; light gives #111111. A mid-tone gives pure black, which
    // still reaches kTextContrast.
    EXPECT_EQ(textColourOn(QStringLiteral("#1f3a5f")), QStringLiteral("#ffffff"));
    EXPECT_EQ(textColourOn(QStringLiteral("#ffe680")), QStringLiteral("#111111"));
    // A mid-tone, where neither white (4.42:1) nor near black reaches 4.5:1.
    EXPECT_EQ(textColourOn(QStringLiteral("#787878")), QStringLiteral("#000000"));
    EXPECT_GE(contrastRatio(QStringLiteral("#787878"), QStringLiteral("#000000")), kTextContrast);
    // White on black is the top of the contrast scale, 21:1.
    EXPECT_NEAR(contrastRatio(QStringLiteral("#ffffff"), QStringLiteral("#000000")), 21.0, 1e-9);

    // The focus ring on each state is drawn in that state's text colour.
    menu = sample();
    // A light hover colour makes the hover text, and so the hover focus ring, #111111. The base
    // ring and the current-page ring stay white.
    menu.settings.hoverColour = QStringLiteral("#ffe680");
    const QString rules = menuStyleSheet(menu);
    EXPECT_TRUE(rules.contains(QStringLiteral("a:focus,.zdm-main-menu button:focus{outline:3px solid #ffffff")));
    EXPECT_TRUE(rules.contains(QStringLiteral("button:hover:focus{outline-color:#111111}")));
    EXPECT_TRUE(rules.contains(QStringLiteral("a[aria-current=page]:focus{outline-color:#ffffff}")));
}

TEST(MenuRegions, TheStoredMenuRoundTripsAndCannotEndItsComment) {
    Menu menu = sample();
    // The text holds a comment end, a tag, a non-ASCII symbol and an emoji, each of which the
    // encoding must carry without emitting it raw.
    menu.items[0].text = QStringLiteral("Start --> <b>€ 😀</b>");
    menu.settings.orientation = MenuOrientation::Vertical;
    menu.settings.opening = SubmenuOpening::OnClick;
    menu.settings.spacing = 3;
    menu.settings.breakpoint = 420;
    const QByteArray data = encodeMenu(menu);
    // With no '-', '<' or '>', the data can never form "-->" or a tag inside the HTML comment that
    // holds it. With no byte of 0x80 or above, it reads the same in any ASCII-based page encoding.
    for (char forbidden : {'-', '<', '>'}) EXPECT_FALSE(data.contains(forbidden)) << forbidden;
    for (unsigned char c : data) EXPECT_LT(c, 0x80);
    std::optional<Menu> back = decodeMenu(data);
    ASSERT_TRUE(back);
    // The name is copied over before comparing, so the round trip is checked for everything but
    // the name.
    back->name = menu.name;
    EXPECT_EQ(*back, menu);

    // Unparsable data gives nullopt. A parsable object with a negative spacing and an unknown
    // orientation still loads, with the spacing clamped to 0.
    EXPECT_FALSE(decodeMenu("{broken"));
    EXPECT_EQ(decodeMenu(R"({"settings":{"spacing":-5,"orientation":"diagonal"}})")->settings.spacing, 0);
}

TEST(MenuRegions, InsertThenUpdateKeepsOneCopyOfMarkupAndStyle) {
    // A UTF-8 page with a head; the caret sits at the paragraph.
    const QByteArray page = "<html><head><title>Caf\xc3\xa9</title></head>\n<body>\n<p>Hi</p>\n</body></html>\n";
    const qsizetype caret = page.indexOf("<p>");
    Menu menu = sample();

    // Empty old name: a new menu is inserted. The style region lands before </head>, and the
    // returned caret sits just after the end marker.
    const PageEdit first = writeMenu(page, menu, {}, caret, {});
    EXPECT_EQ(first.text.count("<nav "), 1);
    EXPECT_LT(first.text.indexOf("<!-- ZDMenu style begin \"Main menu\" -->\n<style>"), first.text.indexOf("</head>"));
    EXPECT_TRUE(first.text.mid(0, first.caret).endsWith("<!-- ZDMenu end \"Main menu\" -->"));
    EXPECT_TRUE(first.text.mid(first.caret).startsWith("\n<p>Hi</p>"));

    std::optional<Menu> loaded = loadMenu(first.text, 0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, menu);

    loaded->items[1].children[0].text = QStringLiteral("Lämps");
    loaded->name = QStringLiteral("Top");  // renamed: the old regions are still the ones replaced
    // The old name is passed so the regions marked "Main menu" are found and replaced. Afterwards
    // each marker, the nav and the style appear once, and the old name is gone.
    const PageEdit second = writeMenu(first.text, *loaded, QStringLiteral("Main menu"), 0, {});
    for (const char* once : {"<nav ", "<style>", "ZDMenu begin", "ZDMenu style begin"})
        EXPECT_EQ(second.text.count(once), 1) << once;
    EXPECT_TRUE(second.text.contains("L\xc3\xa4mps</a>"));
    EXPECT_FALSE(second.text.contains("\"Main menu\""));
    // Everything after the menu comes through the update unchanged.
    EXPECT_TRUE(second.text.endsWith("<p>Hi</p>\n</body></html>\n"));
    EXPECT_TRUE(second.text.mid(0, second.caret).endsWith("<!-- ZDMenu end \"Top\" -->"));
}

TEST(MenuRegions, NewMenusGoAroundExistingOnesAndPagesWithoutHead) {
    // The caret at 3 falls just after "<p>". With no head, the style region goes directly before
    // the markup.
    const PageEdit one = writeMenu("<p>x</p>", sample(), {}, 3, {});
    EXPECT_TRUE(one.text.startsWith("<p>\n<!-- ZDMenu style begin"));  // no head: style just before the markup
    EXPECT_TRUE(one.text.endsWith("<!-- ZDMenu end \"Main menu\" -->\nx</p>"));
    const qsizetype inside = one.text.indexOf("<nav ");

    Menu other = sample();
    other.name = QStringLiteral("Footer");
    // The caret lies inside the first menu's nav. The new menu goes around that region, ending up
    // after it, so both regions survive in that order.
    const PageEdit two = writeMenu(one.text, other, {}, inside, {});
    const QList<MenuRegion> regions = findMenuRegions(two.text);
    ASSERT_EQ(regions.size(), 2);
    EXPECT_EQ(regions[0].name, QStringLiteral("Main menu"));
    EXPECT_EQ(regions[1].name, QStringLiteral("Footer"));
    // A position inside a region loads that region's menu; position 0 loads the first.
    EXPECT_EQ(loadMenu(two.text, regions[1].begin + 5)->name, QStringLiteral("Footer"));
    EXPECT_EQ(loadMenu(two.text, 0)->name, QStringLiteral("Main menu"));
    // A begin marker with no end loads nothing.
    EXPECT_FALSE(loadMenu("<!-- ZDMenu begin \"A\" {} --> never ended", 0));
}

TEST(MenuMarkup, ThePlainPreviewShowsEveryItemInOrderWithTheCurrentOneMarked) {
    Menu menu = sample();
    const PageLocation page{QStringLiteral("/site/products.html"), QStringLiteral("/site")};
    const QString horizontal = menuPlainPreview(menu, page);
    qsizetype at = 0;
    for (const char* text : {"Home", "Products", "Lamps", "Chairs", "Contact"}) {
        // Each search starts where the previous match was found, so the items must appear in this
        // order. Home must also come after position 0.
        const qsizetype next = horizontal.indexOf(QStringLiteral(">%1").arg(QString::fromUtf8(text)), at);
        EXPECT_GT(next, at) << text;
        at = next;
    }
    // Exactly one cell, the current item Products, gets the #a63d0a colour.
    EXPECT_EQ(horizontal.count(QStringLiteral("bgcolor=\"#a63d0a\"")), 1);
    EXPECT_EQ(horizontal.count(QStringLiteral("<tr><td valign")), 1);  // one row of top items
    menu.settings.orientation = MenuOrientation::Vertical;
    // Vertical gives one row per top item: three.
    EXPECT_EQ(menuPlainPreview(menu, page).count(QStringLiteral("<tr><td valign")), 3);
}

TEST(MenuRegions, NewMenusGoOnlyWhereAMenuMayStandAndSayWhenTheyWentElsewhere) {
    // A head whose script holds a '<p>' string, and a body with one paragraph. The expected
    // "before" text includes a newline: the menu starts a line of its own.
    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>T</title>\n<script>var a = '<p>';</script>\n</head>\n"
                            "<body class=\"x\">\n<p class=\"intro\">Hi</p>\n</body>\n</html>\n";
    const struct {
        const char* name;
        qsizetype caret;
        const char* before;  // what the new markup follows (it starts a line of its own)
        bool note;
    } cases[] = {
        {"a fresh page's caret at 0", 0, "<body class=\"x\">\n", true},
        {"inside the title", page.indexOf("T</title>"), "<body class=\"x\">\n", true},
        {"after the end of the page", page.size(), "<p class=\"intro\">Hi</p>\n", true},
        {"inside a tag", page.indexOf("intro"), "<p class=\"intro\">\n", false},
        {"in the body's text", page.indexOf("Hi"), "<p class=\"intro\">\n", false},
    };
    for (const auto& c : cases) {
        const PageEdit edit = writeMenu(page, sample(), {}, c.caret, {});
        const qsizetype nav = edit.text.indexOf("<!-- ZDMenu begin");
        // Checks, for every case, that the DOCTYPE stays first and the style goes before </head>.
        EXPECT_TRUE(edit.text.left(nav).endsWith(c.before)) << c.name;
        EXPECT_TRUE(edit.text.startsWith("<!DOCTYPE html>")) << c.name;
        EXPECT_LT(edit.text.indexOf("<style>"), edit.text.indexOf("</head>")) << c.name;
        EXPECT_EQ(!edit.note.isEmpty(), c.note) << c.name << ": " << edit.note.toStdString();
    }
    // The caret sits on the '<p>' inside the script string. That text must stay unbroken, the menu
    // must land after the body start tag, and a note must say so.
    const PageEdit inScript = writeMenu(page, sample(), {}, page.indexOf("<p>'"), {});
    // never inside a script, nor anywhere in the head
    EXPECT_TRUE(inScript.text.contains("var a = '<p>';</script>\n"));
    EXPECT_GT(inScript.text.indexOf("<!-- ZDMenu begin"), inScript.text.indexOf("<body"));
    EXPECT_FALSE(inScript.note.isEmpty());

    // Without a head the style sheet goes before the body; without either, before the menu, and it says so.
    const PageEdit noHead = writeMenu("<html>\n<body>\n<p>x</p>\n</body></html>", sample(), {}, 0, {});
    EXPECT_LT(noHead.text.indexOf("<style>"), noHead.text.indexOf("<body>"));
    EXPECT_GT(noHead.text.indexOf("<nav "), noHead.text.indexOf("<body>"));
    EXPECT_FALSE(writeMenu("<p>x</p>", sample(), {}, 3, {}).note.isEmpty());
}

TEST(MenuRegions, ANameWithCharactersThePageCannotHoldSurvivesSaveAndReload) {
    Menu menu = sample();
    menu.name = QStringLiteral("Hauptmenü €");
    const PageEdit first = writeMenu("<html><head></head><body>\n</body></html>", menu, {}, 0, {});
    // Saved in Latin-1 and read back: the euro sign comes back as a character reference.
    QByteArray reloaded = first.text;
    // Stands for a Latin-1 save, where the euro sign can only survive as a numeric character
    // reference.
    reloaded.replace("\xe2\x82\xac", "&#8364;");
    const std::optional<Menu> loaded = loadMenu(reloaded, 0);
    ASSERT_TRUE(loaded);
    // The reference in the marker name is decoded, so the loaded name equals the original.
    EXPECT_EQ(loaded->name, menu.name);
    // Passing the loaded name must find the existing regions, so each marker appears once. The
    // label is written as UTF-8, without escaping the reference a second time, and the class is
    // the same as the original name's.
    const PageEdit update = writeMenu(reloaded, *loaded, loaded->name, 0, {});
    for (const char* once : {"<nav ", "<style>", "ZDMenu begin", "ZDMenu end", "ZDMenu style begin", "ZDMenu style end"})
        EXPECT_EQ(update.text.count(once), 1) << once;
    EXPECT_TRUE(update.text.contains("aria-label=\"Hauptmen\xc3\xbc \xe2\x82\xac\""));
    EXPECT_FALSE(update.text.contains("&amp;#8364;"));
    EXPECT_TRUE(update.text.contains("<nav class=\"" + menuClass(menu.name).toUtf8() + "\""));
}

TEST(MenuMarkup, TheMenusOwnWordsFollowThePagesLanguage) {
    const struct {
        const char* html;
        const char* toggle;
        const char* submenu;
    } cases[] = {
        {"<html lang=\"de\"><body>", ">Men\xc3\xbc</button>", "aria-label=\"Untermen\xc3\xbc Products\""},
        {"<HTML class=x LANG='pt-BR'><body>", ">Menu</button>", "aria-label=\"Submenu de Products\""},
        {"<html lang=\"he\" dir=\"rtl\"><body>", ">\xd7\xaa\xd7\xa4\xd7\xa8\xd7\x99\xd7\x98</button>", "aria-label=\"\xd7\xaa\xd7\xa4\xd7\xa8\xd7\x99\xd7\x98 \xd7\x9e\xd7\xa9\xd7\xa0\xd7\x94 Products\""},
        {"<html lang=\"tlh\"><body>", ">Menu</button>", "aria-label=\"Products submenu\""},  // no words: English
        {"<body>", ">Menu</button>", "aria-label=\"Products submenu\""},
    };
    for (const auto& c : cases) {
        // The caret is at the end of the html string, just after <body>. A page with no known
        // language, or no html tag at all, gets the English words.
        const QByteArray text = writeMenu(c.html, sample(), {}, qstrlen(c.html), {}).text;
        EXPECT_TRUE(text.contains(c.toggle)) << c.html;
        EXPECT_TRUE(text.contains(c.submenu)) << c.html;
    }
    // Mirrored pages, print, forced colours: positions are logical, and both media have their rules.
    const QString css = menuStyleSheet(sample());
    // Positions use logical properties, so mirrored pages flip them, and no physical "left:" may
    // appear anywhere in the sheet.
    for (const char* rule : {"inset-inline-start:100%", "@media print{", "@media (forced-colors:active){", "color-scheme:only light"})
        EXPECT_TRUE(css.contains(QString::fromUtf8(rule))) << rule;
    EXPECT_FALSE(css.contains(QStringLiteral("left:")));
}
