/*
 * Splits XML text into tokens one at a time. scanXmlToken looks at the byte at a position and
 * hands the markup to a Scan method for start tags, end tags, '!' constructs, processing
 * instructions or character data. Each token records its kind and span, and tags also record the
 * span of their name. Problems come back as XmlError tokens carrying a message rather than failing
 * the call. navigationNameLength measures the shorter name that navigation compares.
 */
#include "extensions/xml_scanner.h"

#include <cstring>

#include "extensions/xml_text.h"

using XmlChars::isBlank;

namespace {

// The widths of the tag lengths in an element entry.
constexpr int kMaxStartTag = 0x3FFFFF;
constexpr int kMaxEndTag = 0x3FF;

struct Scan {
    const char* text;
    int length;
    int start;  // the markup's '<'

    // at() reads past the end as '\0', so lookahead needs no separate bounds test; has() tells a
    // real byte from that.
    char at(int i) const { return i < length ? text[i] : '\0'; }
    bool has(int i) const { return i < length; }
    // Offset of `needle` at or after `from`, or -1.
    int find(const char* needle, int from) const {
        if (from >= length) return -1;
        // memmem gets only the bytes from `from` to the end, so the text need not end in a zero
        // byte; the result is turned back into an offset into the whole text.
        const void* found = ::memmem(text + from, size_t(length - from), needle, std::strlen(needle));
        return found ? int(static_cast<const char*>(found) - text) : -1;
    }

    XmlToken token(int kind, int end) const {
        XmlToken t;
        t.kind = kind;
        t.offset = start;
        t.length = end - start;
        return t;
    }
    XmlToken incorrect(const char* item) const {
        // The error token spans just the '<', one byte.
        XmlToken t = token(XmlError, start + 1);
        t.message = QByteArray("Incorrect ") + item + " at offset " + QByteArray::number(start);
        return t;
    }
    XmlToken tooLong(const char* what, int end) const {
        XmlToken t = token(XmlError, end);
        t.message = QByteArray(what) + " at offset " + QByteArray::number(start) + " too long";
        return t;
    }
    XmlToken unterminated(const char* what) const {
        // An unterminated token runs to the end of the text, since nothing after it can be
        // scanned.
        XmlToken t = token(XmlError, length);
        t.message = QByteArray(what) + " at offset " + QByteArray::number(start) + " unterminated";
        return t;
    }
    // Markup that ends with `terminator`, searched from `from`.
    XmlToken delimited(int kind, const char* terminator, int from, const char* what) const {
        const int end = find(terminator, from);
        if (end < 0) return unterminated(what);
        return token(kind, end + int(std::strlen(terminator)));
    }

    XmlToken characters(int kind) const {
        int end = start;
        // Character data runs to the next '<' or the end. The kind starts as the caller's guess
        // from the first byte and becomes XmlText at the first non-blank byte, so "  a" is text
        // while " \n" stays whitespace.
        while (end < length && text[end] != '<') {
            if (!isBlank(text[end])) kind = XmlText;
            ++end;
        }
        return token(kind, end);
    }
    XmlToken startTag() const;
    XmlToken endTag() const;
    XmlToken bang() const;
    XmlToken doctype() const;
};

bool startsElementName(unsigned char c) {
    // Besides 'A' to 'Z', '_' and ':', every byte above 0x60 starts a name, which takes in the
    // lowercase letters and all non-ASCII bytes of UTF-8 names; digits and '-' do not.
    return (c >= 'A' && c <= 'Z') || c > 0x60 || c == '_' || c == ':';
}

XmlToken Scan::startTag() const {
    int i = start + 1;
    while (has(i) && text[i] != '>') {
        // A quoted attribute value is skipped whole, so a '>' inside quotes, as in a='x>y', does
        // not end the tag; an unclosed quote breaks out and the tag is reported unterminated.
        if (text[i] == '=') {
            ++i;
            while (has(i) && isBlank(text[i])) ++i;
            if (has(i) && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i];
                ++i;
                while (has(i) && text[i] != quote) ++i;
                if (!has(i)) break;
            }
            // After the closing quote, or at an unquoted value's first byte, a '>' must not be
            // stepped over; continue lets the loop test stop on it.
            if (!has(i) || text[i] == '>') continue;
        }
        ++i;
    }
    if (!has(i)) return unterminated("Element tag");
    if (i + 1 - start > kMaxStartTag) return tooLong("Element tag", i + 1);
    XmlToken t = token(XmlElement, i + 1);
    t.nameOffset = start + 1;
    int nameEnd = t.nameOffset;
    while (nameEnd < i && !isBlank(text[nameEnd]) && text[nameEnd] != '/') ++nameEnd;
    t.nameLength = nameEnd - t.nameOffset;
    // "<x/>" and "<a b='1' />" close themselves; "<files/>" does not.
    if (text[i - 1] == '/' && i - 1 > start + 1) {
        const char before = text[i - 2];
        t.emptyElement = i - 1 == start + 2 || isBlank(before) || before == '\'' || before == '"';
    }
    return t;
}

XmlToken Scan::endTag() const {
    // The end tag runs to the first '>' after "</"; its name stops at a blank, so "</a >" names
    // "a".
    const int close = find(">", start + 2);
    if (close < 0) return unterminated("Element end tag");
    if (close + 1 - start > kMaxEndTag) return tooLong("Element end tag", close + 1);
    XmlToken t = token(XmlEndTag, close + 1);
    t.nameOffset = start + 2;
    int nameEnd = t.nameOffset;
    while (nameEnd < close && !isBlank(text[nameEnd])) ++nameEnd;
    t.nameLength = nameEnd - t.nameOffset;
    return t;
}

XmlToken Scan::bang() const {
    // Past the end at() gives '\0', so "<!" at the very end reaches the unterminated check below;
    // "<![" is taken as CDATA after checking only its 'C'.
    const char c = at(start + 2);
    if (c == '-') {
        if (!has(start + 3)) return unterminated("tag");
        if (at(start + 3) != '-') return incorrect("comment tag");
        return delimited(XmlComment, "-->", start + 4, "Comment");
    }
    if (c == '[') {
        if (!has(start + 3)) return unterminated("tag");
        if (at(start + 3) != 'C') return incorrect("tag");
        return delimited(XmlCData, "]]>", start + 4, "CDATA Section");
    }
    if (c == 'D') return doctype();
    if (!has(start + 2)) return unterminated("tag");
    return incorrect("! tag");
}

// A document type runs to its first '>' outside the declarations, comments and
// processing instructions nested in it.
XmlToken Scan::doctype() const {
    // i starts past "<!D". Each nested construct sets i to its final '>' so that the loop's ++i
    // steps beyond it, which is why the "?>" and "-->" matches are moved forward by one and two
    // bytes.
    for (int i = start + 3; i < length; ++i) {
        if (text[i] == '>') return token(XmlDocumentType, i + 1);
        if (text[i] != '<') continue;
        const char c = at(i + 1);
        const char d = at(i + 2);
        int end = -1;
        if (c == '?') {
            end = find("?>", i + 2);
            if (end >= 0) end += 1;
        } else if (c == '!' && d == '-' && at(i + 3) == '-') {
            end = find("-->", i + 4);
            if (end >= 0) end += 2;
        } else if (c == '!' && (d == 'E' || d == 'A' || d == 'N')) {
            end = find(">", i + 3);
        } else if (c == '!' && has(i + 2)) {
            // Any other "<!" inside is an error at that nested '<', not at the doctype's start.
            return Scan{text, length, i}.incorrect("! tag");
        } else if (c != '!') {
            // A '<' followed by anything but '?' or '!' is passed over as plain content.
            continue;
        }
        if (end < 0) return unterminated("Doctype");
        i = end;
    }
    return unterminated("Doctype");
}

}  // namespace

XmlToken scanXmlToken(const char* text, int length, int pos) {
    const Scan scan{text, length, pos};
    // Past the end the default token comes back, whose kind is kXmlEndOfText.
    if (pos >= length) return XmlToken{};
    if (text[pos] != '<') return scan.characters(isBlank(text[pos]) ? XmlWhitespace : XmlText);
    if (!scan.has(pos + 1)) return scan.unterminated("tag");
    const unsigned char c = static_cast<unsigned char>(text[pos + 1]);
    if (startsElementName(c)) return scan.startTag();
    switch (c) {
        case '/': return scan.endTag();
        case '?': return scan.delimited(XmlProcessingInstruction, "?>", pos + 2, "Processing instruction");
        case '!': return scan.bang();
        default: return scan.incorrect("tag name character");
    }
}

int navigationNameLength(const char* tag, int tagLength) {
    // i starts at 1 to skip the '<'; for "<item id='1'>" it stops at the blank at index 5, giving
    // length 4.
    int i = 1;
    while (i < tagLength && !XmlChars::stopsAt(tag[i], XmlChars::kEndsNavigationName)) ++i;
    return i - 1;
}
