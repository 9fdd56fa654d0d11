// The Site Map's decisions: titles, the nested list, and its placement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "site_map_list.h"

namespace {

// The library returns text the caller frees with free(), which the unique_ptr does. A null result
// turns into "(null)", so it shows up in failure messages.
std::string take(char* text) {
    std::unique_ptr<char, decltype(&free)> owned(text, &free);
    return text ? std::string(text) : std::string("(null)");
}

std::string title(const std::string& html) { return take(site_map_title(html.data(), html.size())); }

}  // namespace

// The title tag is matched case-insensitively and with attributes, and whitespace runs collapse to
// one space. Bytes that are not valid UTF-8 are read as windows-1252, so \x80 becomes €, and \x81,
// which windows-1252 leaves undefined, becomes U+FFFD. A lone < or > is escaped, while &amp; is
// kept as it is. A title that is never closed gives an empty string.
TEST(SiteMapTitle, TakesTheFirstTitleTidiedAndInUtf8) {
    const struct {
        std::string html, title;
    } cases[] = {
        {"<html><head><TITLE lang=en>\n  About   us\t</TITLE></head>", "About us"},
        {"<title>One</title><title>Two</title>", "One"},
        {"<title>Caf\xc3\xa9 &amp; more</title>", "Caf\xc3\xa9 &amp; more"},   // UTF-8 kept
        {"<title>Caf\xe9 \x80 \x81</title>", "Caf\xc3\xa9 \xe2\x82\xac \xef\xbf\xbd"},  // windows-1252 converted
        {"<title>a<b>c</title>", "a&lt;b&gt;c"},
        {"<title>never closed", ""},
        {"<p>no title</p>", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(title(c.html), c.title) << c.html;
}

// Per folder, each index comes first, then the files in case-insensitive title order, then
// subfolders. A null or empty title falls back to the file name, or to the folder name for an
// index. Hrefs get the prefix and are percent-encoded ("&" becomes %26, space becomes %20), and
// the link text is HTML-escaped.
TEST(SiteMapMarkup, PutsEachIndexFirstSortsByTitleAndLabelsFoldersByTheirIndex) {
    const SiteMapPage pages[] = {
        {"products/lamps.html", "Lamps"},
        {"zebra.html", "About us"},
        {"index.html", "Home"},
        {"products-old.html", nullptr},
        {"products/index.html", "Products"},
        {"products/2024/new arrivals.html", "New"},
        {"products/chairs.html", "chairs"},
        {"a&b.htm", ""},
        {"archive/old.html", "Old"},
        {"docs/index.htm", ""},
    };
    EXPECT_EQ(take(site_map_markup(pages, std::size(pages), "../")),
              "<nav class=\"site-map\" aria-label=\"Site map\">\n<ul>\n"
              "<li><a href=\"../index.html\">Home</a></li>\n"
              "<li><a href=\"../a%26b.htm\">a&amp;b.htm</a></li>\n"
              "<li><a href=\"../zebra.html\">About us</a></li>\n"
              "<li><a href=\"../products-old.html\">products-old.html</a></li>\n"
              "<li>archive\n<ul>\n"
              "<li><a href=\"../archive/old.html\">Old</a></li>\n"
              "</ul>\n</li>\n"
              "<li><a href=\"../docs/index.htm\">docs</a></li>\n"
              "<li><a href=\"../products/index.html\">Products</a>\n<ul>\n"
              "<li><a href=\"../products/chairs.html\">chairs</a></li>\n"
              "<li><a href=\"../products/lamps.html\">Lamps</a></li>\n"
              "<li>2024\n<ul>\n"
              "<li><a href=\"../products/2024/new%20arrivals.html\">New</a></li>\n"
              "</ul>\n</li>\n"
              "</ul>\n</li>\n"
              "</ul>\n</nav>\n");
    // No pages and a count of 0 still give the nav element with an empty list.
    EXPECT_EQ(take(site_map_markup(nullptr, 0, "")),
              "<nav class=\"site-map\" aria-label=\"Site map\">\n<ul>\n</ul>\n</nav>\n");
}

// Without a region, the new one replaces the selection, and offsets past the end are clamped to
// the text. A complete region is replaced wherever it is, whatever the selection. A begin marker
// with no end does not count as a region, so a new one goes in at the selection.
TEST(SiteMapPlace, InsertsAtTheSelectionOnceAndReplacesTheRegionAfterwards) {
    const std::string region = SITE_MAP_BEGIN "\n<ul>new</ul>\n" SITE_MAP_END;
    const struct {
        std::string text;
        size_t start, end;
        std::string result;
    } cases[] = {
        {"<body></body>", 6, 6, "<body>" + region + "</body>"},
        {"<body>old text</body>", 6, 14, "<body>" + region + "</body>"},  // the selection is replaced
        {"abc", 10, 12, "abc" + region},                                   // clamped to the text
        {"<p>" SITE_MAP_BEGIN "\n<ul>old</ul>\n" SITE_MAP_END "</p>x", 0, 0, "<p>" + region + "</p>x"},
        {"<p>" SITE_MAP_BEGIN " unfinished", 0, 0, region + "<p>" SITE_MAP_BEGIN " unfinished"},
    };
    for (const auto& c : cases) {
        size_t caret = 0;
        EXPECT_EQ(take(site_map_place(c.text.c_str(), c.start, c.end, "<ul>new</ul>\n", &caret)), c.result);
        // `caret` is set to just past the inserted region, so the region's own length taken back
        // from there must equal the region.
        EXPECT_EQ(c.result.substr(caret - region.size(), region.size()), region) << c.text;
    }
}
