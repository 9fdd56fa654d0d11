/*
 * Implements the byte-level text rules of the reader: matching a document name against a caller's
 * wanted name, decoding named and numeric references, encoding code points as UTF-8, and
 * converting loaded UTF-8 with '?' for every sequence that cannot be kept. decodeEntities relies
 * on decodeReference, which relies on appendCodePoint to refuse code points with no encoding; no
 * function keeps state between calls.
 */
#include "extensions/xml_text.h"

#include <algorithm>
#include <cstring>

namespace XmlChars {

namespace {

// Only ASCII letters are folded; any other byte, including UTF-8 sequences, must match exactly
// even when case is ignored.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameBytes(const char* a, const char* b, int length, bool ignoreCase) {
    if (!ignoreCase) return std::memcmp(a, b, size_t(length)) == 0;
    for (int i = 0; i < length; ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

struct NamedEntity {
    const char* name;  // without '&' and ';'
    char character;
};
constexpr NamedEntity kNamedEntities[] = {
    {"lt", '<'}, {"amp", '&'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};

int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A reference at `text[i]` == '&': the number of bytes it spans, 0 when it is none.
int decodeReference(const char* text, int length, int i, QByteArray& out) {
    const int rest = length - i;
    // Named references compare case-sensitively and need ';' right after the name, so "&amp;"
    // yields '&' and spans 5 bytes, while "&AMP;" or "&amp" is no reference.
    for (const NamedEntity& entity : kNamedEntities) {
        const int nameLength = int(std::strlen(entity.name));
        if (rest >= nameLength + 2 && std::memcmp(text + i + 1, entity.name, size_t(nameLength)) == 0 &&
            text[i + 1 + nameLength] == ';') {
            out.append(entity.character);
            return nameLength + 2;
        }
    }
    // A numeric reference needs at least "&#" and one more byte; only a lowercase 'x' marks hex.
    if (rest < 3 || text[i + 1] != '#') return 0;
    const bool hex = text[i + 2] == 'x';
    const int first = i + (hex ? 3 : 2);
    // At most seven digits, then ';'.
    uint32_t value = 0;
    int p = first;
    // Seven digits cannot overflow the value (at most 0xFFFFFFF). For "&#x41;" the digits run from
    // i+3 to p = i+5, the value is 0x41, 'A' is appended and 6 bytes are used.
    for (; p < length && p - first < 7; ++p) {
        const int digit = digitValue(text[p], hex);
        if (digit < 0) break;
        value = value * (hex ? 16 : 10) + uint32_t(digit);
    }
    // An eighth digit stops the loop with a digit at p rather than ';', so the whole reference is
    // rejected; no digits or a value of 0 are rejected too.
    if (p == first || p >= length || text[p] != ';' || value == 0) return 0;
    QByteArray encoded;
    if (!appendCodePoint(encoded, value)) return 0;
    out.append(encoded);
    return p + 1 - i;
}

}  // namespace

bool nameMatches(const char* name, int nameLength, const QByteArray& wanted, bool ignoreCase) {
    // Name "item" matches wanted "item", "item[2]" and "item attr", but not "items", whose next
    // byte is 's'; a name longer than wanted never matches.
    if (wanted.isEmpty()) return true;
    if (nameLength <= 0 || nameLength > wanted.size()) return false;
    if (!sameBytes(name, wanted.constData(), nameLength, ignoreCase)) return false;
    if (nameLength == wanted.size()) return true;
    const char next = wanted[nameLength];
    return next == ' ' || next == '=' || next == '/' || next == '[' || next == ']';
}

QByteArray decodeEntities(const char* text, int length) {
    const char* amp = length > 0 ? static_cast<const char*>(std::memchr(text, '&', size_t(length))) : nullptr;
    if (!amp) return QByteArray(text, length);
    QByteArray out;
    out.reserve(length);
    // Text between references is copied a stretch at a time.
    for (int i = 0; amp;) {
        const int at = int(amp - text);
        out.append(text + i, at - i);
        const int used = decodeReference(text, length, at, out);
        // A failed '&' is copied and scanning resumes one byte on, so "&&amp;" gives "&&".
        if (used == 0) out.append('&');
        i = at + std::max(used, 1);
        amp = i < length ? static_cast<const char*>(std::memchr(text + i, '&', size_t(length - i))) : nullptr;
        if (!amp) out.append(text + i, length - i);
    }
    return out;
}

bool appendCodePoint(QByteArray& out, uint32_t cp) {
    // Surrogates and values past U+10FFFF have no UTF-8 form, so nothing is appended for them.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        // 0xE9 becomes C3 A9: 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F).
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
    return true;
}

QByteArray utf8ToAnsi(const QByteArray& text) {
    // The lowest code point each sequence length may carry; a smaller one is an overlong form, as
    // C0 80 for 0, and becomes '?'.
    static constexpr uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    QByteArray out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = bytes[i++];
        if (lead < 0x80) {
            out.append(char(lead));
            continue;
        }
        // A stray continuation byte leads a two-byte sequence; 11111xxx is invalid.
        int following = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        // The lead keeps three payload bits for a four-byte form, four for a three-byte form and
        // five otherwise.
        uint32_t cp = lead & (following == 3 ? 0x07 : following == 2 ? 0x0F : 0x1F);
        bool valid = following > 0;
        for (int k = 0; valid && k < following; ++k) {
            // A byte below 0x80 (or the end) cuts the sequence short and is not consumed.
            if (i >= size || bytes[i] < 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (bytes[i++] & 0x3F);
        }
        // valid is tested first, so kSmallest is never indexed with -1; for "\xC3A" the C3 yields
        // '?' and the 'A' is copied on the next pass.
        if (!valid || cp < kSmallest[following] || !appendCodePoint(out, cp)) out.append('?');
    }
    return out;
}

}  // namespace XmlChars
