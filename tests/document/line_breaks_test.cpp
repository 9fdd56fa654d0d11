/*
 * Checks NormaliseLineBreaks, which turns each CR, LF or CR LF into the given break in place, and
 * LineOfOffset, which counts a CR LF pair as one break.
 */
#include "document/line_breaks.h"

#include <gtest/gtest.h>

TEST(LineBreaks, NormalisesEveryKindOfBreak) {
    struct Case {
        const char* name;
        QByteArray text;
        QByteArray lineBreak;
        QByteArray expected;
    } cases[] = {
        {"mixed to LF", "a\rb\nc\r\nd", "\n", "a\nb\nc\nd"},
        {"LF to CR LF", "a\nb\n", "\r\n", "a\r\nb\r\n"},
        {"CR LF to CR", "a\r\nb\r\n", "\r", "a\rb\r"},
        {"CR LF stays one break", "\r\n\r\n", "\n", "\n\n"},
        {"LF CR is two breaks", "\n\r", "\r\n", "\r\n\r\n"},
        {"trailing CR", "a\r", "\n", "a\n"},
        {"zero bytes kept", QByteArray("a\0\r\nb", 5), "\n", QByteArray("a\0\nb", 4)},
        {"empty break leaves text", "a\r\nb", "", "a\r\nb"},
        {"empty text", "", "\n", ""},
    };
    for (const Case& c : cases) {
        QByteArray text = c.text;
        NormaliseLineBreaks(text, c.lineBreak);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(LineBreaks, LineOfOffsetCountsEachBreakOnce) {
    const QByteArray text("a\r\nb\rc\nd");
    EXPECT_EQ(LineOfOffset(text, 0), 1);
    EXPECT_EQ(LineOfOffset(text, 3), 2);
    EXPECT_EQ(LineOfOffset(text, 5), 3);
    EXPECT_EQ(LineOfOffset(text, 7), 4);
}
