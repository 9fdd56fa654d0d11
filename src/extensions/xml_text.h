#pragma once

#include <QByteArray>
#include <cstdint>

// Byte-level text rules of the XML reader. Texts are in the studio's ANSI code
// page, which is UTF-8.
namespace XmlChars {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// True when `c` is one of the characters of `set` (never for a zero byte).
// Inline, so that a literal set becomes a few comparisons.
inline bool isOneOf(char c, const char* set) {
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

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
