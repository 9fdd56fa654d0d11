/*
 * Tests the link rewriting done when a page moves between folders. RelativePrefix derives the
 * folder path from the new location back to the old one. RewriteLinks puts that prefix before
 * relative link values in quoted attributes and url() values, and cancels leading ../ steps
 * against the prefix's folders. WithBaseElement and InsertBaseElement add a base element so a
 * preview resolves links from the page's folder.
 */
#include "document/link_rewriter.h"

#include <gtest/gtest.h>

// Folders are compared whole, not by characters. For /s/ab against /s/a, the prefix climbs one
// level with ../ and then descends into ab/. For /s/p.html against /s/a/b/p.html, the new folder
// is two levels below /s/, so the prefix is ../../. An empty path on either side gives no prefix.
TEST(RelativePrefix, ClimbsFromTheNewFolderToTheOldOne) {
    struct Case {
        const char* oldPath;
        const char* newPath;
        const char* prefix;
    } cases[] = {
        {"/s/a/p.html", "/s/p.html", "a/"},
        {"/s/p.html", "/s/a/b/p.html", "../../"},
        {"/s/ab/p.html", "/s/a/p.html", "../ab/"},
        {"/s/a/p.html", "/s/ab/p.html", "../a/"},
        {"/x/p.html", "/y/z/p.html", "../../x/"},
        {"/s/p.html", "/s/q.html", ""},
        {"/s/p.html", "/s/p.html", ""},
        {"", "/s/p.html", ""},
        {"/s/a/p.html", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativePrefix(c.oldPath, c.newPath), QByteArray(c.prefix))
            << c.oldPath << " -> " << c.newPath;
}

// Only quoted values of all-lower or all-upper src, href and background are rewritten, along with
// url() directly after a colon. Fragments, queries, scheme links, // links and paths starting with
// / are kept. A leading ../ cancels the last folder of the prefix. With a/b/, ../../x.gif becomes
// x.gif. With a/, the second ../ stays because no folder is left to cancel.
TEST(RewriteLinks, RewritesQuotedAttributeAndUrlValues) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* text;
        const char* expected;
    } cases[] = {
        {"src gets the prefix", "a/", "<img src=\"img/x.gif\">", "<img src=\"a/img/x.gif\">"},
        {"climbing cancels", "a/", "<a href=\"../index.html\">", "<a href=\"index.html\">"},
        {"fragment stays", "a/", "<a href=\"#top\">", "<a href=\"#top\">"},
        {"http stays", "a/", "<a href='http://e.org/x.gif'>", "<a href='http://e.org/x.gif'>"},
        {"moved down", "../", "<img src=\"img/x.gif\">", "<img src=\"../img/x.gif\">"},
        {"two climbs", "a/b/", "<img src=\"../../x.gif\">", "<img src=\"x.gif\">"},
        {"more climbs than folders", "a/", "<img src=\"../../x.gif\">", "<img src=\"../x.gif\">"},
        {"spaces around =", "a/", "<a href = \n ' x.html '>", "<a href = \n ' a/x.html '>"},
        {"upper-case names", "a/", "<A HREF=\"x.html\"><TD BACKGROUND='b.gif'>",
         "<A HREF=\"a/x.html\"><TD BACKGROUND='a/b.gif'>"},
        {"background attribute", "a/", "<td background=\"b.gif\">", "<td background=\"a/b.gif\">"},
        {"mixed-case SRC skipped", "a/", "<img SRC=\"x.gif\">", "<img SRC=\"x.gif\">"},
        {"unquoted skipped", "a/", "<img src=x.gif>", "<img src=x.gif>"},
        {"url after colon", "a/", "p { background: url(img/b.png) }",
         "p { background: url(a/img/b.png) }"},
        {"url after another value", "a/", "p { background: #fff url(img/b.png) }",
         "p { background: #fff url(img/b.png) }"},
        {"quoted url", "a/", "p { background:url( 'img/b.png' ) }",
         "p { background:url( 'a/img/b.png' ) }"},
        {"several links", "../", "<img src=\"a.gif\"><img src=\"b.gif\"><a href=\"c.html\">",
         "<img src=\"../a.gif\"><img src=\"../b.gif\"><a href=\"../c.html\">"},
        {"unclosed quote", "a/", "<img src=\"x.gif>", "<img src=\"x.gif>"},
        // Links that name their own location are left alone.
        {"mailto", "a/", "<a href=\"mailto:me@e.org\">", "<a href=\"mailto:me@e.org\">"},
        {"javascript", "a/", "<a href=\"javascript:go()\">", "<a href=\"javascript:go()\">"},
        {"data", "a/", "<img src=\"data:image/png;base64,AA\">", "<img src=\"data:image/png;base64,AA\">"},
        {"ftp", "a/", "<a href=\"ftp://e.org/f\">", "<a href=\"ftp://e.org/f\">"},
        {"tel", "a/", "<a href=\"tel:+123\">", "<a href=\"tel:+123\">"},
        {"protocol-relative", "a/", "<script src=\"//cdn.e.org/x.js\">", "<script src=\"//cdn.e.org/x.js\">"},
        {"root-relative", "a/", "<link href=\"/css/a.css\">", "<link href=\"/css/a.css\">"},
        {"data url in css", "a/", "x { background: url(data:image/gif;base64,R0) }",
         "x { background: url(data:image/gif;base64,R0) }"},
        // The link's first folder may share its name with the prefix's.
        {"same folder name", "img/", "<img src=\"img/x.gif\">", "<img src=\"img/img/x.gif\">"},
        {"sibling folder", "../b/", "<img src=\"../b/x.gif\">", "<img src=\"../b/x.gif\">"},
        {"folder link back to the new folder", "a/", "<a href=\"../\">", "<a href=\"./\">"},
        {"query only", "a/", "<a href=\"?page=2\">", "<a href=\"?page=2\">"},
        {"query keeps its text", "a/", "<a href=\"p.php?u=../x#f\">", "<a href=\"a/p.php?u=../x#f\">"},
    };
    // Each case works on its own copy because RewriteLinks edits the text in place.
    for (const Case& c : cases) {
        QByteArray text(c.text);
        RewriteLinks(text, c.prefix);
        EXPECT_EQ(text, QByteArray(c.expected)) << c.name;
    }
}

// Both forms are checked on each case. InsertBaseElement must leave the text as it was exactly
// when WithBaseElement returns nullopt. The base is the page folder as a file URL with spaces
// percent-encoded. It goes after the first > that follows the word head, even when that word sits
// inside a comment.
TEST(WithBaseElement, PointsThePreviewAtThePageFolder) {
    struct Case {
        const char* name;
        const char* path;
        const char* text;
        const char* expected;  // null: no base element
    } cases[] = {
        {"after head", "/s/a/p.html", "<html><head><title>", "<html><head><base href=\"file:///s/a/\">\r\n<title>"},
        {"upper case", "/s/p.html", "<HTML><HEAD></HEAD>", "<HTML><HEAD><base href=\"file:///s/\">\r\n</HEAD>"},
        {"encoded folder", "/my site/p.html", "<head>", "<head><base href=\"file:///my%20site/\">\r\n"},
        {"head in a comment first", "/s/p.html", "<!-- head --><head>",
         "<!-- head --><base href=\"file:///s/\">\r\n<head>"},
        {"untitled", "", "<head>", nullptr},
        {"no head", "/s/p.html", "<body>", nullptr},
        {"no closing bracket", "/s/p.html", "<head", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> expected =
            c.expected ? std::optional<QByteArray>(c.expected) : std::nullopt;
        EXPECT_EQ(WithBaseElement(c.text, c.path), expected) << c.name;
        QByteArray inPlace = c.text;
        InsertBaseElement(inPlace, c.path);
        EXPECT_EQ(inPlace, expected.value_or(QByteArray(c.text))) << c.name;
    }
}

// Markup cut at random places, with unclosed quotes and parentheses, must not
// throw the passes off: no read outside the text (run under the sanitizers by
// `make test-asan`), no change without a prefix, and text shrinks only where a
// climbing step cancels out.
TEST(RewriteLinks, SurvivesRandomMarkup) {
    // Random joins of these pieces often give partial attributes, stray quotes and unclosed url(
    // openings.
    const QByteArray pieces[] = {"src", "href", "HREF", "url", "background", "=", "\"", "'",
                                 "(", ")", ":", " ", "\r\n", "../", "a/", "#", "x.gif", "http"};
    // A fixed seed and a linear congruential step make the 3000 rounds the same on every run, so a
    // failure printed with its text can be reproduced.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        const int count = static_cast<int>(next() % 40);
        for (int i = 0; i < count; ++i) text += pieces[next() % std::size(pieces)];
        QByteArray rewritten = text;
        RewriteLinks(rewritten, "../b/");
        QByteArray unchanged = text;
        RewriteLinks(unchanged, "");
        ASSERT_EQ(unchanged, text);
        // Only a cancelled climbing step shortens the text, and it removes its own three bytes.
        // The result can therefore lose at most three bytes for each ../ in the input.
        ASSERT_GE(rewritten.size(), text.size() - 3 * text.count("../")) << text.constData();
        // The result is not checked; the call only has to stay within the text.
        WithBaseElement(rewritten, "/s/p.html");
    }
}
