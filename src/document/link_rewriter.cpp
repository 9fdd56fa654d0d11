/*
 * Keeps the relative links of an HTML text pointing at the same files when the page is saved in
 * another folder, and puts a base element into text shown in the preview. RelativePrefix gives the
 * path from the new folder back to the old one, and RewriteLink joins it to one link value and
 * tidies the result. RewriteLinks finds the values in one pass per attribute name and then one
 * over CSS url() values, each copying through a PassWriter that splices in only changed values.
 * baseElementFor places a base element for the page's folder right after the head start tag.
 */
#include "document/link_rewriter.h"

#include <QByteArrayList>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/large_buffer.h"

namespace {

bool isLineSpace(char c) { return c == ' ' || c == '\r' || c == '\n'; }

bool isTrimSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

qsizetype skipLineSpace(const QByteArray& text, qsizetype at) {
    while (at < text.size() && isLineSpace(text[at])) ++at;
    return at;
}

// "mailto:", "javascript:", "data:" and every other "letters:" form.
bool hasScheme(const QByteArray& link) {
    // A letter followed by letters, digits, '+', '-' or '.' up to a colon counts, so "mailto:x"
    // has a scheme while "img/a:b.png" stops at the '/' and has none.
    if (link.isEmpty() || !std::isalpha(static_cast<unsigned char>(link[0]))) return false;
    for (char c : link) {
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// Joins the segments of a relative path, letting "name/.." cancel out.
QByteArray tidyPath(const QByteArray& path) {
    QByteArrayList kept;
    const QByteArrayList segments = path.split('/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QByteArray& segment = segments[i];
        const bool last = i + 1 == segments.size();
        // A "." is dropped unless it ends the path; a ".." removes the segment kept before it
        // unless that is also "..", so "../b/../c.css" becomes "../c.css".
        if (segment == "." && !last) continue;
        if (segment == ".." && !kept.isEmpty() && kept.last() != "..") {
            kept.removeLast();
            // A final ".." keeps a trailing slash: "a/b/.." gives "a/", and "a/.." gives nothing,
            // which the return turns into "./".
            if (last) kept.append(QByteArray());
            continue;
        }
        kept.append(segment);
    }
    const QByteArray tidy = kept.join('/');
    return tidy.isEmpty() ? QByteArray("./") : tidy;
}

// A found link value: where it stands in the text and how long it is.
struct LinkSpan {
    qsizetype start = -1;
    qsizetype length = 0;
};

LinkSpan trimmedSpan(const QByteArray& text, qsizetype start, qsizetype end) {
    while (start < end && isTrimSpace(text[start])) ++start;
    while (end > start && isTrimSpace(text[end - 1])) --end;
    return {start, end - start};
}

// Copies the text into `out` while links are replaced, one pass at a time.
class PassWriter {
public:
    PassWriter(const QByteArray& text, const QByteArray& prefix) : text_(text), prefix_(prefix) {
        out_.reserve(text.size() + text.size() / 8);
    }

    // Rewrites the value at `span`; returns where the search goes on when the
    // value changed (past it), or -1 when it was left alone.
    qsizetype replace(LinkSpan span) {
        // copied_ marks how much of the original is in out_; a changed value follows the unchanged
        // bytes before it, so spans must come in increasing order, each at or after copied_.
        const QByteArray link = text_.mid(span.start, span.length);
        const QByteArray rewritten = RewriteLink(prefix_, link);
        if (rewritten == link) return -1;
        out_.append(text_.constData() + copied_, span.start - copied_);
        out_.append(rewritten);
        copied_ = span.start + span.length;
        return copied_;
    }

    QByteArray finish() {
        // A changed value is never empty, so copied_ stays 0 only when nothing changed, and the
        // original is returned as it is.
        if (copied_ == 0) return text_;
        out_.append(text_.constData() + copied_, text_.size() - copied_);
        return out_;
    }

private:
    const QByteArray& text_;
    const QByteArray& prefix_;
    QByteArray out_;
    qsizetype copied_ = 0;
};

QByteArray attributePass(const QByteArray& text, const QByteArray& prefix, const char* name) {
    PassWriter writer(text, prefix);
    const qsizetype nameLength = static_cast<qsizetype>(std::strlen(name));
    qsizetype from = 0;
    for (;;) {
        const qsizetype found = text.indexOf(name, from);
        if (found < 0) break;
        // Spaces, CR and LF may stand around the '='; the value must be quoted and ends at the
        // next copy of its opening quote.
        qsizetype at = skipLineSpace(text, found + nameLength);
        if (at >= text.size() || text[at] != '=') {
            from = at;
            continue;
        }
        at = skipLineSpace(text, at + 1);
        if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
            from = at;
            continue;
        }
        const qsizetype open = at;
        from = open + 1;
        const qsizetype close = text.indexOf(text[open], open + 1);
        if (close < 0) continue;
        const LinkSpan span = trimmedSpan(text, open + 1, close);
        // Empty values and fragment-only links such as "#top" stay; href = "page2.html" with
        // prefix "../" becomes href = "../page2.html".
        if (span.length == 0 || text[span.start] == '#') continue;
        const qsizetype next = writer.replace(span);
        if (next >= 0) from = next;
    }
    return writer.finish();
}

// Only a url right after a ':', past spaces, CR and LF, counts, as in "background: url(a.png)".
bool followsPropertyColon(const QByteArray& text, qsizetype at) {
    qsizetype before = at - 1;
    while (before >= 0 && isLineSpace(text[before])) --before;
    return before >= 0 && text[before] == ':';
}

QByteArray urlPass(const QByteArray& text, const QByteArray& prefix) {
    PassWriter writer(text, prefix);
    qsizetype from = 0;
    for (;;) {
        const qsizetype found = text.indexOf("url", from);
        if (found < 0) break;
        if (!followsPropertyColon(text, found)) {
            from = found + 1;
            continue;
        }
        const qsizetype open = skipLineSpace(text, found + 3);
        if (open >= text.size() || text[open] != '(') {
            from = open;
            continue;
        }
        from = open + 1;
        const qsizetype close = text.indexOf(')', open + 1);
        if (close < 0) continue;
        LinkSpan span = trimmedSpan(text, open + 1, close);
        // first is read only for spans of two bytes or more, so the closing-quote check stays
        // inside; "url( 'bg.gif' )" yields the span of bg.gif.
        const char first = span.length >= 2 ? text[span.start] : 0;
        if ((first == '"' || first == '\'') && text[span.start + span.length - 1] == first)
            span = {span.start + 1, span.length - 2};
        const qsizetype next = writer.replace(span);
        if (next >= 0) from = next;
    }
    return writer.finish();
}

}  // namespace

QByteArray RelativePrefix(const QString& oldPath, const QString& newPath) {
    if (oldPath.isEmpty() || newPath.isEmpty() || oldPath == newPath) return {};
    const qsizetype shorter = std::min(oldPath.size(), newPath.size());
    qsizetype differ = 0;
    while (differ < shorter && oldPath[differ] == newPath[differ]) ++differ;
    // common ends after the last '/' both paths share before they differ: "/a/b/page.html" and
    // "/a/c/d/page.html" differ at index 3, so common is 3, the rests are "b/" and "c/d/", and the
    // prefix is "../../b/".
    const qsizetype common = differ == 0 ? 0 : oldPath.lastIndexOf('/', differ - 1) + 1;
    auto restOf = [common](const QString& path) {
        const qsizetype lastSlash = path.lastIndexOf('/');
        // A last '/' before common means the shared folder: "/a/x.html" saved as "/a/y.html" gives
        // an empty prefix, which RewriteLinks ignores.
        return lastSlash < common ? QString() : path.mid(common, lastSlash - common + 1);
    };
    const QString oldRest = restOf(oldPath);
    const QString newRest = restOf(newPath);
    return (QStringLiteral("../").repeated(newRest.count('/')) + oldRest).toUtf8();
}

QByteArray RewriteLink(const QByteArray& prefix, const QByteArray& link) {
    // Links containing "http" anywhere, absolute paths, links with a scheme and, below, links that
    // are only a query or fragment are returned unchanged.
    if (link.isEmpty() || prefix.isEmpty() || link.contains("http") || link.startsWith('/') ||
        hasScheme(link))
        return link;
    qsizetype pathEnd = link.size();
    for (char stop : {'?', '#'}) {
        const qsizetype at = link.indexOf(stop);
        if (at >= 0 && at < pathEnd) pathEnd = at;
    }
    if (pathEnd == 0) return link;
    // Only the path before '?' or '#' gets the prefix: with "../../b/", "img/x.png?v=2" becomes
    // "../../b/img/x.png?v=2".
    return tidyPath(prefix + link.left(pathEnd)) + link.mid(pathEnd);
}

void RewriteLinks(QByteArray& text, const QByteArray& prefix) {
    if (text.isEmpty() || prefix.isEmpty()) return;
    // Names match case-sensitively as plain substrings, so upper-case spellings get passes of
    // their own; each pass builds a new text from the last.
    for (const char* name : {"src", "href", "background", "HREF", "BACKGROUND"})
        text = attributePass(text, prefix, name);
    text = urlPass(text, prefix);
}

namespace {

struct BaseElement {
    qsizetype at = 0;  // right after the head start tag
    QByteArray element;
};

std::optional<BaseElement> baseElementFor(QByteArrayView view, const QString& pagePath) {
    const QByteArray text = QByteArray::fromRawData(view.data(), view.size());
    // The element goes right after the first '>' that follows "head", or "HEAD" when no lower-case
    // one is found.
    qsizetype head = text.indexOf("head");
    if (head < 0) head = text.indexOf("HEAD");
    const qsizetype close = head < 0 ? -1 : text.indexOf('>', head + 4);
    const qsizetype lastSlash = pagePath.lastIndexOf('/');
    if (close < 0 || lastSlash < 0) return std::nullopt;
    // The folder, with its trailing slash, becomes a fully encoded file URL, so relative links in
    // the preview resolve against the page's folder.
    const QByteArray folderUrl =
        QUrl::fromLocalFile(pagePath.left(lastSlash + 1)).toEncoded(QUrl::FullyEncoded);
    return BaseElement{close + 1, "<base href=\"" + folderUrl + "\">\r\n"};
}

}  // namespace

std::optional<QByteArray> WithBaseElement(QByteArrayView view, const QString& pagePath) {
    const std::optional<BaseElement> base = baseElementFor(view, pagePath);
    if (!base) return std::nullopt;
    // The result is filled by three copies: the bytes up to the head tag's end, the element, then
    // the rest of the view.
    QByteArray result = LargeBuffer(view.size() + base->element.size());
    char* out = result.data();
    out = std::copy_n(view.data(), base->at, out);
    out = std::copy_n(base->element.constData(), base->element.size(), out);
    std::copy(view.begin() + base->at, view.end(), out);
    return result;
}

void InsertBaseElement(QByteArray& text, const QString& pagePath) {
    if (const std::optional<BaseElement> base = baseElementFor(text, pagePath))
        text.insert(base->at, base->element);
}
