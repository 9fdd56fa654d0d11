#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// Byte-level text rules of the XML reader. Texts are in the studio's ANSI code
// page, which is UTF-8.
namespace XmlChars {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The stops of the reader's scans, one bit each, looked up by byte: a table
// costs one load per byte where a set of characters costs a comparison each.
enum Stop : uint8_t {
    kEndsUnquotedValue = 1,  // a blank or '>'
    kEndsAttributeName = 2,  // a blank, '=', '>', '/' or '?'
    kEndsNavigationName = 4,  // a blank, '<', '>', '=', a backslash, '/', '?' or '!'
};

inline constexpr std::array<uint8_t, 256> kStops = [] {
    std::array<uint8_t, 256> stops{};
    const auto mark = [&stops](const char* set, uint8_t stop) {
        for (; *set; ++set) stops[static_cast<unsigned char>(*set)] |= stop;
    };
    mark(" \t\r\n>", kEndsUnquotedValue);
    mark("= \t\r\n>/?", kEndsAttributeName);
    mark(" \t\r\n<>=\\/?!", kEndsNavigationName);
    return stops;
}();

inline bool stopsAt(char c, Stop stop) { return (kStops[static_cast<unsigned char>(c)] & stop) != 0; }

// True when `name` (a tag or attribute name from the document) matches the
// caller's `wanted`: `name` equals the start of `wanted`, and `wanted` ends
// there or goes on with ' ', '=', '/', '[' or ']'. An empty `wanted` matches all.
bool nameMatches(const char* name, int nameLength, const QByteArray& wanted, bool ignoreCase);

// Replaces the five named references and numeric character references; an '&'
// that starts no valid reference stays as it is.
QByteArray decodeEntities(const char* text, int length);

// Loading converts UTF-8 to the ANSI code page: every invalid sequence, overlong
// form, surrogate or code point above 0x10FFFF becomes '?'.
QByteArray utf8ToAnsi(const QByteArray& text);

// Appends `codePoint` in the ANSI code page; false when it has no encoding there.
bool appendCodePoint(QByteArray& out, uint32_t codePoint);

}  // namespace XmlChars
