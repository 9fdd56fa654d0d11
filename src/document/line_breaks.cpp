/*
 * Converts the line breaks of a byte text to one chosen sequence and maps byte offsets to line
 * numbers; both treat CR LF, a lone CR and a lone LF alike as one break.
 */
#include "document/line_breaks.h"

#include <algorithm>

namespace {

// A one-character break never makes the text longer: rewrite it where it is.
void normaliseInPlace(QByteArray& text, char lineBreak) {
    // The writer never gets ahead of the reader, because a CR LF pair becomes one byte and every
    // other byte stays one byte.
    char* out = text.data();
    const char* p = out;
    const char* end = p + text.size();
    while (p < end) {
        const char c = *p++;
        if (c == '\r') {
            if (p < end && *p == '\n') ++p;
            *out++ = lineBreak;
        } else {
            *out++ = c == '\n' ? lineBreak : c;
        }
    }
    text.truncate(out - text.data());
}

}  // namespace

void NormaliseLineBreaks(QByteArray& text, const QByteArray& lineBreak) {
    if (text.isEmpty() || lineBreak.isEmpty()) return;
    // A text without CR already uses only LF, so it is left as it is without a copy.
    if (lineBreak == "\n" && !text.contains('\r')) return;
    if (lineBreak.size() == 1) {
        normaliseInPlace(text, lineBreak[0]);
        return;
    }
    QByteArray result;
    result.reserve(text.size() + text.size() / 16);
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
        const char* next = p;
        while (next < end && *next != '\r' && *next != '\n') ++next;
        result.append(p, next - p);
        if (next == end) break;
        result.append(lineBreak);
        // CR LF is stepped over as one break, so "a\r\nb\rc" with a CR LF break becomes
        // "a\r\nb\r\nc".
        p = next + ((*next == '\r' && next + 1 < end && next[1] == '\n') ? 2 : 1);
    }
    text = std::move(result);
}

qsizetype LineOfOffset(const QByteArray& text, qsizetype offset) {
    qsizetype line = 1;
    const qsizetype end = std::min(offset, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}
