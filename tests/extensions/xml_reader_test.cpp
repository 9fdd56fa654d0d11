/*
 * Tests CXmlReader, which parses bytes into a table of elements and reports its first problem as
 * status text, and the XmlChars helpers for entity decoding and UTF-8 checking. kDocuments pairs
 * broken and valid inputs with the exact status each one gives. Later tests walk parsed trees with
 * FindChild, FindSibling, EnterChild and LeaveToParent, and read attributes and text. Others load
 * files in their declared encodings and check that repair, timing and element numbering hold for
 * very large inputs.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "extensions/xml_reader.h"
#include "extensions/xml_text.h"
#include "support/growth.h"
#include "support/temp_home.h"

namespace {

// valid is what SetText returns, and status is the exact status text, which is empty for a valid
// document.
struct BrokenDocument {
    const char* name;
    const char* text;
    bool valid;
    const char* status;
};

// Offsets count bytes from 0 at the tag's '<': in "<a><b></a>" start tag b is at 3 and the end tag
// at 7. In "<a><files/></a>" the name runs into the '/', so the element stays open and "</a>" at
// 12 does not match it.
const BrokenDocument kDocuments[] = {
    {"empty", "", false, "Empty document"},
    {"only text", "text", false, "No root element"},
    {"second root", "<a/><b/>", false, "Root element has sibling"},
    {"misplaced end tag", "<a><b></a>", false,
     "End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
    {"name directly before />", "<a><files/></a>", false,
     "End tag 'a' at offset 12 does not match start tag 'files' at offset 3"},
    {"blank before />", "<a><files /></a>", true, ""},
    {"one-letter empty element", "<a><x/></a>", true, ""},
    {"quote before />", "<a><b c='1'/></a>", true, ""},
    {"end tag without start", "<a></b></a>", false, "No start tag for end tag 'b' at offset 3"},
    {"root not ended", "<a>text", false, "Element 'a' at offset 0 not ended"},
    // The unclosed root's child moves up beside it.
    {"root and child not ended", "<a><b>", false, "Root element has sibling"},
    {"bad comment", "<a><!-x--></a>", false, "Incorrect comment tag at offset 3"},
    {"bad CDATA", "<a><![x</a>", false, "Incorrect tag at offset 3"},
    {"bad declaration", "<a><!x></a>", false, "Incorrect ! tag at offset 3"},
    {"bad name character", "<a>< b</a>", false, "Incorrect tag name character at offset 3"},
    {"unterminated comment", "<a><!-- x </a>", false, "Comment at offset 3 unterminated"},
    {"unterminated CDATA", "<a><![CDATA[ x </a>", false, "CDATA Section at offset 3 unterminated"},
    {"unterminated instruction", "<a><?pi x </a>", false,
     "Processing instruction at offset 3 unterminated"},
    {"quote never closed", "<a><b x='>", false, "Element tag at offset 3 unterminated"},
    {"unterminated end tag", "<a></a", false, "Element end tag at offset 3 unterminated"},
    {"bare <", "<a>x<", false, "tag at offset 4 unterminated"},
    {"unterminated doctype", "<a><!DOCTYPE a [<!ELEMENT a ANY>", false, "Doctype at offset 3 unterminated"},
    {"unknown declaration in doctype", "<!DOCTYPE a [<!FOO>]><a/>", false, "Incorrect ! tag at offset 13"},
    {"doctype with declarations", "<!DOCTYPE a [<!ELEMENT a ANY><!-- > --><?p > ?>]><a/>", true, ""},
    {"text and nodes outside the root",
     "<?xml version='1.0'?><!-- c --> lead <a>t</a> trailing", true, ""},
    {"end tag with blanks", "<a><b></b ></a>", true, ""},
};

TEST(XmlReader, BrokenDocumentsGiveTheirFirstProblem) {
    for (const BrokenDocument& doc : kDocuments) {
        CXmlReader reader;
        // The status is compared for valid documents too, where it must be empty.
        EXPECT_EQ(reader.SetText(doc.text), doc.valid) << doc.name;
        EXPECT_EQ(reader.GetStatusText(), QByteArray(doc.status)) << doc.name;
    }
}

TEST(XmlReader, RepairsMissingEndTags) {
    // b is never closed. The reader ends it by implication when "</a>" arrives.
    CXmlReader reader("<a><b><c></c></a>");
    ASSERT_TRUE(reader.FindChild("b"));
    const XmlElementEntry& b = reader.element(reader.currentChild());
    EXPECT_TRUE(b.has(XmlElementEntry::kEndedByImplication));
    // b's length spans only the 3 bytes of "<b>".
    EXPECT_EQ(b.length, 3);
    // firstChild 0 means b has no child, because c was moved out beside it.
    EXPECT_EQ(b.firstChild, 0u);
    // b's child c became its following sibling.
    ASSERT_TRUE(reader.FindChild("c"));
    EXPECT_EQ(reader.element(reader.currentChild()).parent, reader.currentElement());
    // Element 0 carries the not-well-formed flag for the whole document.
    EXPECT_TRUE(reader.element(0).has(XmlElementEntry::kNotWellFormed));

    // Unclosed elements at the end join the document level in text order.
    CXmlReader unclosed("<a><b>x<c/><d><e/>");
    QList<QByteArray> order;
    while (unclosed.FindSibling()) {
        EXPECT_EQ(unclosed.parentElement(), 0u);
        // Elements are numbered from 1 in text order, so indexing "?abcde" by number names each
        // one, and '?' at 0 never matches a real element.
        order << QByteArray(1, "?abcde"[unclosed.currentElement()]);
    }
    EXPECT_EQ(order, (QList<QByteArray>{"a", "b", "c", "d", "e"}));

    // Deep nesting left open is repaired in one pass.
    CXmlReader deep(QByteArray("<a>").repeated(200000));
    EXPECT_EQ(deep.GetStatusText(), "Root element has sibling");

    // End tags that match no open element cost no scan of all the open ones each
    // (a scan made this a minute's work, growing with the square of the tags).
    const auto unmatched = [](qsizetype count) {
        return "<r>" + QByteArray("<a>").repeated(count) + QByteArray("</b>").repeated(count) + "</r>";
    };
    // "<r>" is 3 bytes and 100000 "<a>" tags take 300000, so the first "</b>" starts at offset
    // 300003.
    EXPECT_EQ(CXmlReader(unmatched(100000)).GetStatusText(), "No start tag for end tag 'b' at offset 300003");
    // growth is the ratio of times between a count and four times that count. Time that grows
    // linearly gives a ratio near 4 and square growth near 16, and the limit of 6 sits between the
    // two.
    const double growth = fourfoldGrowthOf(25000, unmatched, [](const QByteArray& text) {
        EXPECT_FALSE(CXmlReader(text).IsValidDocument());
    });
    EXPECT_LT(growth, 6.0) << "four times the end tags took " << growth << " times as long";

    // An end tag whose name goes on after '/', '=', '[' or ']' ends the element of the shorter name.
    EXPECT_TRUE(CXmlReader("<a><b></b/x></a>").IsValidDocument());
}

// Mixes double-quoted, single-quoted and unquoted attribute values, an entity in text and both
// forms of "/>".
const char kManifest[] =
    "<ext kestrova='true' name=\"Menu Maker\" version=1.2>\n"
    "  <description> A menu &amp; more </description>\n"
    "  <files>\n"
    "    <file source=\"bin\\menu.so\" destination=\"$app/Plugins\"/>\n"
    "    <file source='icon.gif' destination='$app/Plugins' />\n"
    "  </files>\n"
    "</ext>\n";

TEST(XmlReader, FindChildMovesForwardAndCursorWalksTheTree) {
    CXmlReader reader(kManifest);
    ASSERT_TRUE(reader.FindChild());
    EXPECT_EQ(reader.GetAttribute("kestrova"), "true");
    EXPECT_EQ(reader.GetAttribute("name"), "Menu Maker");
    EXPECT_EQ(reader.GetAttribute("version"), "1.2");
    // Attribute names must match whole, so a prefix or an extension of a real name gives an empty
    // value.
    EXPECT_EQ(reader.GetAttribute("nam"), "");
    EXPECT_EQ(reader.GetAttribute("names"), "");
    // The cursor stands on the first child: a search continues after it.
    EXPECT_EQ(reader.GetChildText(), " A menu & more ");
    // Searches move forward only. The cursor already stands on description, so the search starts
    // after it.
    EXPECT_FALSE(reader.FindChild("description"));
    ASSERT_TRUE(reader.FindChild("files"));
    EXPECT_FALSE(reader.FindChild("description"));

    // EnterChild makes the current child the element whose children are searched. LeaveToParent
    // goes back up one level.
    ASSERT_TRUE(reader.EnterChild());
    QList<QByteArray> sources;
    while (reader.FindChild()) {
        ASSERT_TRUE(reader.EnterChild());
        sources << reader.GetAttribute("source");
        ASSERT_TRUE(reader.LeaveToParent());
    }
    EXPECT_EQ(sources, (QList<QByteArray>{"bin\\menu.so", "icon.gif"}));
    ASSERT_TRUE(reader.LeaveToParent());
    // At document level there is no parent, so a second leave fails.
    EXPECT_FALSE(reader.LeaveToParent());
}

TEST(XmlReader, AttributeValuesAreDecoded) {
    // The unknown &foo; stays as written. The unquoted value runs up to '>', so the '/' becomes
    // part of it.
    CXmlReader reader("<a v=\"a &amp; b &#65; &#x42; &foo;\" w='x\"y' u=plain/>");
    ASSERT_TRUE(reader.FindSibling());
    EXPECT_EQ(reader.GetAttribute("v"), "a & b A B &foo;");
    EXPECT_EQ(reader.GetAttribute("w"), "x\"y");
    EXPECT_EQ(reader.GetAttribute("u"), "plain/");

    // A zero byte inside a tag is an ordinary character.
    CXmlReader zero(QByteArray("<a b\0c='1' d='2'/>", 19));
    ASSERT_TRUE(zero.FindSibling());
    EXPECT_EQ(zero.GetAttribute("d"), "2");
}

TEST(XmlReader, EntityReferences) {
    // References that are empty, zero, too long, missing their ';', surrogates or past the Unicode
    // range stay literal. Valid references become their UTF-8 bytes.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"&lt;&gt;&apos;&quot;&amp;", "<>'\"&"},
        {"&#0; &#; &#x; &#12345678; &amp &#65", "&#0; &#; &#x; &#12345678; &amp &#65"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#xD800; &#x110000;", "&#xD800; &#x110000;"},
        {"&#233;", "\xC3\xA9"},
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(XmlChars::decodeEntities(text.constData(), int(text.size())), decoded) << text.constData();
}

TEST(XmlReader, ElementText) {
    // GetText joins the element's own text and CDATA, decodes entities only outside CDATA and
    // drops comments and processing instructions. Text that is only blanks gives "", while blanks
    // around real text are kept.
    const std::pair<const char*, QByteArray> cases[] = {
        {"<a> x &lt; y </a>", " x < y "},
        {"<a>1<!--c-->2<![CDATA[<&amp;>]]>3<?p?></a>", "12<&amp;>3"},
        {"<a>  <!--c-->  </a>", ""},
        {"<a><b>t</b></a>", ""},
        {"<a/>", ""},
    };
    for (const auto& [text, expected] : cases) {
        CXmlReader reader(text);
        ASSERT_TRUE(reader.FindSibling()) << text;
        EXPECT_EQ(reader.GetText(reader.currentElement()), expected) << text;
    }
}

TEST(XmlReader, UtfEightIsCheckedOnLoad) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xFF", "?"},
        {"\xC3" "A", "?A"},
        {"\xC0\xAF", "?"},
        {"\xED\xA0\x80", "?"},
        {"\xF4\x90\x80\x80", "?"},
        {"\xE2\x82", "?"},
    };
    // Each invalid sequence becomes a single '?' and valid sequences pass unchanged. For example,
    // "\xC3" followed by "A" gives "?A".
    for (const auto& [in, out] : cases) EXPECT_EQ(XmlChars::utf8ToAnsi(in), out) << in.toHex().constData();
}

class XmlFile : public ::testing::Test {
protected:
    // Every call rewrites the same doc.xml, replacing the previous content.
    QString write(const QByteArray& bytes) {
        const QString path = home_.file("doc.xml");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    TempHome home_;
};

// After a load, the status begins with the file's byte size, followed by the parse problem if
// there is one. A file that cannot be opened gives the system's error text instead.
TEST_F(XmlFile, StatusTextCarriesTheSize) {
    CXmlReader reader;
    EXPECT_FALSE(reader.LoadFile(write("")));
    EXPECT_EQ(reader.GetStatusText(), "0 bytes, Empty document");
    EXPECT_FALSE(reader.LoadFile(write("<a/><b/>")));
    EXPECT_EQ(reader.GetStatusText(), "8 bytes, Root element has sibling");
    EXPECT_TRUE(reader.LoadFile(write("<a/>")));
    EXPECT_EQ(reader.GetStatusText(), "4 bytes");
    EXPECT_FALSE(reader.LoadFile(home_.file("missing.xml")));
    EXPECT_EQ(reader.GetStatusText(), "No such file or directory");
}

TEST_F(XmlFile, ReadsTheDeclaredEncodingIntoUtfEight) {
    // Without a declaration, or with utf-8, the bytes are checked as UTF-8 and an invalid byte
    // becomes '?'. A named known encoding is converted to UTF-8, and an unknown one leaves the
    // bytes untouched.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"<a v='\xE9'/>", "?"},
        {"<?xml version='1.0' encoding='utf-8'?><a v='\xE9'/>", "?"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v='Caf\xE9 Menu'/>", "Caf\xC3\xA9 Menu"},
        {"<?xml version='1.0' encoding='windows-1251'?><a v='\xCC\xE5\xED\xFE'/>",
         "\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E"},
        {"<?xml version='1.0' encoding='Shift_JIS'?><a v='\x93\xFA'/>", "\xE6\x97\xA5"},
        {"<?xml version='1.0' encoding='x-unknown'?><a v='\xE9'/>", "\xE9"},
        {"<a v='\xC3\xA9'/>", "\xC3\xA9"},
    };
    for (const auto& [text, value] : cases) {
        CXmlReader reader;
        ASSERT_TRUE(reader.LoadFile(write(text))) << text.constData();
        ASSERT_TRUE(reader.FindSibling());
        EXPECT_EQ(reader.GetAttribute("v"), value) << text.constData();
    }
}

TEST(XmlReader, ElementNumbersStayValidAcrossSegments) {
    const int count = 70000;
    QByteArray text = "<r>";
    for (int i = 0; i < count; ++i) text += "<c i='" + QByteArray::number(i) + "'/>";
    text += "</r>";
    CXmlReader reader(text);
    ASSERT_TRUE(reader.IsValidDocument());
    int seen = 0;
    uint32_t last = 0;
    while (reader.FindChild("c")) {
        ++seen;
        last = reader.currentChild();
    }
    EXPECT_EQ(seen, count);
    // r is element 1 and its children take 2 through 70001, so the last child found has number
    // count + 1.
    EXPECT_EQ(last, uint32_t(count + 1));
    // The failed search leaves the cursor on the last child found, so entering it gives i = 69999.
    ASSERT_TRUE(reader.EnterChild());
    EXPECT_EQ(reader.GetAttribute("i"), QByteArray::number(count - 1));
}

}  // namespace
