/*
 * Checks the Charsets layer: guessing a code page from raw bytes, the list of offered encodings,
 * conversion between code pages and UTF-8 (including how invalid bytes are reported or carried
 * through escaped), and looking up code page numbers by charset name. Most tests run a table of
 * cases with one expectation per row, and stream the row's name or code page into the failure
 * message so a failing row can be identified. Encoded inputs are mostly made with fromUtf8 itself,
 * so the detection and round-trip tests rely on that direction being right.
 */
#include "platform/charsets.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace {

const char kRussian[] =
    "Привет, мир! Это пример текста на русском языке, который используется для проверки "
    "определения кодировки. Москва - столица России, крупнейший город страны и один из "
    "самых больших городов мира. В городе много музеев, театров и парков.";
const char kJapanese[] =
    "日本語のテキストです。これは文字コードの判定を確かめるための文章です。東京は日本の首都であり、"
    "多くの人々が住んでいます。今日はとても良い天気ですね。明日も晴れるでしょう。";

// Stops at the first NUL byte, so cases that need embedded zeros build their QByteArray with an
// explicit length instead.
QByteArray utf8(const char* text) { return QByteArray(text); }

TEST(CharsetsDetection, RecognisesCommonEncodings) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int codePage;
    } cases[] = {
        {"utf-8", utf8(kJapanese) + utf8(kRussian), 65001},
        {"shift_jis", Charsets::fromUtf8(932, utf8(kJapanese)), 932},
        {"windows-1251", Charsets::fromUtf8(1251, utf8(kRussian)), 1251},
    };
    for (const Case& c : cases) EXPECT_EQ(Charsets::detectCodePage(c.bytes), c.codePage) << c.name;
}

TEST(CharsetsDetection, EmptyInputHasNoCodePage) {
    EXPECT_EQ(Charsets::detectCodePage(QByteArray()), -1);
}

TEST(CharsetsList, HoldsTheRequiredEncodingsAndEveryOneConverts) {
    QStringList names;
    // Every listed entry must also resolve to a non-empty ICU name for its code page, so the list
    // offers nothing that cannot be converted.
    for (const EncodingEntry& entry : Charsets::encodingList()) {
        names << entry.charset;
        EXPECT_FALSE(Charsets::icuName(entry.codePage).isEmpty()) << entry.charset.toStdString();
    }
    QStringList required{"utf-8", "us-ascii", "koi8-r", "koi8-u", "shift_jis", "euc-jp",
                         "iso-2022-jp", "gb2312", "gbk", "gb18030", "big5", "euc-kr", "utf-16"};
    // Adds iso-8859-1 to -15 without -12, which is 14 names; with the 13 above and windows-1250 to
    // -1258 (9 names), 36 names must appear.
    for (int i = 1; i <= 15; ++i)
        if (i != 12) required << QStringLiteral("iso-8859-%1").arg(i);
    for (int cp = 1250; cp <= 1258; ++cp) required << QStringLiteral("windows-%1").arg(cp);
    for (const QString& name : required) EXPECT_TRUE(names.contains(name)) << name.toStdString();
}

TEST(CharsetsConversion, RoundTripsThroughUtf8) {
    struct Case {
        uint32_t codePage;
        const char* text;
    } cases[] = {
        {28591, "Caf\xC3\xA9 na\xC3\xAFve \xC3\x85ngstr\xC3\xB6m"},
        {1252, "\xE2\x82\xAC 5 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {1251, kRussian},
        {20866, kRussian},
        {932, kJapanese},
        {51932, kJapanese},
        {50220, kJapanese},
        {936, "\xE4\xB8\xAD\xE6\x96\x87\xE7\xBD\x91\xE9\xA1\xB5"},
        {950, "\xE4\xB8\xAD\xE6\x96\x87"},
        {51949, "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {1200, kJapanese},
        {1201, kRussian},
        {65001, kJapanese},
    };
    // Each text goes from UTF-8 to the code page and back, and must return byte for byte with no
    // invalid bytes reported.
    for (const Case& c : cases) {
        const QByteArray encoded = Charsets::fromUtf8(c.codePage, utf8(c.text));
        ConversionReport report;
        EXPECT_EQ(Charsets::toUtf8(c.codePage, encoded, &report), utf8(c.text)) << c.codePage;
        EXPECT_FALSE(report.invalidBytes) << c.codePage;
    }
}

TEST(CharsetsConversion, UnmappableCharactersBecomeCharacterReferences) {
    // Characters the code page lacks become decimal references to their code points; the four-byte
    // sequence gives one reference, not two.
    EXPECT_EQ(Charsets::fromUtf8(28591, "a\xE2\x82\xAC" "b\xF0\x9F\x98\x80"),
              QByteArray("a&#8364;b&#128512;"));
    EXPECT_EQ(Charsets::fromUtf8(20127, "\xC3\xA9"), QByteArray("&#233;"));
}

TEST(CharsetsConversion, ReportsTheFirstInvalidByte) {
    struct Case {
        uint32_t codePage;
        QByteArray bytes;
        qsizetype offset;
    } cases[] = {
        {65001, QByteArray("abc\xFF" "def\xFE"), 3},
        {932, QByteArray("ab\x82"), 2},
        {20127, QByteArray("abcd\x80"), 4},
        // Unassigned in the Windows code pages, though ICU reads them as C1 controls.
        {1251, QByteArray("\xC0\xE1\x98"), 2},
        {1252, QByteArray("a\x81"), 1},
        {874, QByteArray("ab\x99"), 2},
        {1253, QByteArray("\xFF\x98"), 0},  // the unassigned byte ICU reports comes first
        {1253, QByteArray("\x98\xFF"), 0},
    };
    // Only the first bad byte's offset is kept: in the first row 0xFF at 3 and 0xFE at 7 are both
    // invalid, and 3 is expected.
    for (const Case& c : cases) {
        ConversionReport report;
        Charsets::toUtf8(c.codePage, c.bytes, &report);
        EXPECT_TRUE(report.invalidBytes) << c.codePage;
        EXPECT_EQ(report.firstInvalidOffset, c.offset) << c.codePage;
    }
    ConversionReport latin1;  // where 0x98 is a character
    // ISO-8859-1 (28591) decodes 0x98 to U+0098, which UTF-8 writes as C2 98.
    EXPECT_EQ(Charsets::toUtf8(28591, "\x98", &latin1), "\xC2\x98");
    EXPECT_FALSE(latin1.invalidBytes);
}

// Invalid bytes taken in escaped come back as the same bytes, whatever the
// encoding does with its neighbours; without escaping they read as U+FFFD.
TEST(CharsetsConversion, EscapedInvalidBytesRoundTrip) {
    const struct {
        uint32_t codePage;
        QByteArray bytes;
    } cases[] = {
        {932, "x\x81\x20y"},
        {932, "bad \x82"},
        {51932, "\xA4 a"},
        {20127, "Caf\xE9"},
        {1200, QByteArray("a\0b\0c", 5)},
        {65001, "\xFF\xFE ok \xC3\n"},
        {0, "\xC3(\xA9"},
        {65001, "\xF4\x8F\xBC\x80 is U+10FF00, \xF4\x8F\xBF\xBF U+10FFFF"},
        {50220, "a\x1B$B$\"\x1B(Bb\x80"},
        {1251, "\x98\xC0\x98"},
    };
    for (const auto& c : cases) {
        // With escaping, each result must be valid UTF-8 (a decode and re-encode through QString
        // leaves it unchanged), must hold neither a 0x1A substitute byte nor U+FFFD, and must
        // encode back to the exact input bytes.
        const QByteArray text =
            Charsets::toUtf8(c.codePage, c.bytes, nullptr, Charsets::InvalidBytes::Escape);
        EXPECT_TRUE(QString::fromUtf8(text).toUtf8() == text) << c.codePage << " gives valid UTF-8";
        EXPECT_FALSE(text.contains('\x1A') || text.contains("\xEF\xBF\xBD")) << c.codePage;
        EXPECT_EQ(Charsets::fromUtf8(c.codePage, text).toHex(' '), c.bytes.toHex(' ')) << c.codePage;
    }
    // Without escaping, 0x81 becomes U+FFFD and the following space survives as its own character.
    EXPECT_EQ(Charsets::toUtf8(932, "x\x81\x20"), "x\xEF\xBF\xBD ");
}

TEST(CharsetsConversion, NamedEncodingsConvertOnlyByIcuAlias) {
    QByteArray utf8;
    // Success is the return value and the result goes into the out parameter; unknown names,
    // including one shaped like a path, give false.
    ASSERT_TRUE(Charsets::namedToUtf8("ISO-8859-1", "Caf\xE9", utf8));
    EXPECT_EQ(utf8, "Caf\xC3\xA9");
    EXPECT_FALSE(Charsets::namedToUtf8("x-unknown", "a", utf8));
    EXPECT_FALSE(Charsets::namedToUtf8("../../tmp/x", "a", utf8));
}

TEST(CharsetsConversion, UnconvertedCodePagesKeepEveryByte) {
    const QByteArray bytes("a\0b\xFF\r\n", 6);
    // Code page 0 passes NULs, 0xFF and CR LF through untouched in both directions; toUtf8 for
    // 65001 also returns them unchanged when escaping is not asked for.
    EXPECT_EQ(Charsets::toUtf8(0, bytes), bytes);
    EXPECT_EQ(Charsets::fromUtf8(0, bytes), bytes);
    EXPECT_EQ(Charsets::toUtf8(65001, bytes), bytes);
}

TEST(CharsetToCodePage, MatchesLowerCasedNamesExactly) {
    struct Case {
        const char* name;
        int codePage;
    } cases[] = {
        {"utf-8", 65001},      {"UTF-8", 65001},        {"ISO-8859-1", 28591},
        {"Shift_JIS", 932},    {"gb2312", 936},          {"gbk", 936},
        {"windows-1251", 1251}, {"utf8", -1},           {"", -1},
        {" utf-8", -1},        {"iso-8859-1;", -1},
    };
    // Only case is ignored: "UTF-8" matches, but "utf8", a leading blank, a trailing semicolon or
    // an empty name give -1, and gb2312 and gbk share 936.
    for (const Case& c : cases) EXPECT_EQ(Charsets::codePageOf(c.name), c.codePage) << c.name;
}

}  // namespace
