/*
 * Loading and navigation for CXmlReader. Text comes from SetText or LoadFile, and both end in
 * Parse, which builds the element index. A cursor then walks that index: parent_, current_ and
 * child_ are element numbers, and node_ holds a non-element node. FindSibling moves current_ among
 * parent_'s children, FindChild scans current_'s children into child_, and EnterChild and
 * LeaveToParent move one level. Attributes and text are read from the stored text on demand.
 * status_ holds a byte count or error text, followed by any parse problem.
 */
#include "extensions/xml_reader.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "extensions/xml_text.h"
#include "platform/charsets.h"

using XmlChars::isBlank;

CXmlReader::CXmlReader() { SetText({}); }

CXmlReader::CXmlReader(const QByteArray& text) { SetText(text); }

bool CXmlReader::SetText(const QByteArray& text) {
    text_ = text;
    status_.clear();
    // status_ is cleared first, so Parse's message becomes the whole status.
    return Parse();
}

bool CXmlReader::LoadFile(const QString& path) {
    text_.clear();
    // With no index, navigation and IsValidDocument give false after a failed open.
    index_.clear();
    ResetCursor();
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        // The system message is cut at its first line break, so the status stays one line.
        status_ = QByteArray(std::strerror(errno));
        status_.truncate(status_.indexOf('\r') >= 0 ? status_.indexOf('\r') : status_.size());
        status_.truncate(status_.indexOf('\n') >= 0 ? status_.indexOf('\n') : status_.size());
        return false;
    }
    char buffer[65536];
    // Reading stops when fread returns 0, whether at end of file or on a read error.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text_.append(buffer, qsizetype(got));
    std::fclose(file);
    // The size is taken before conversion, so the status reports bytes read from disk.
    const qsizetype size = text_.size();
    if (size > 0) {
        const QByteArray encoding = DeclaredEncoding();
        // Only the first five characters are compared, case-insensitively, so "utf-8" also takes
        // the UTF-8 path.
        if (encoding.isEmpty() || encoding.left(5).toUpper() == "UTF-8")
            text_ = XmlChars::utf8ToAnsi(text_);
        else
            Charsets::namedToUtf8(encoding, text_, text_);  // unknown names stay as read
    }
    // Parse appends its problem after ", ", as in "1234 bytes, No root element".
    status_ = QByteArray::number(size) + " bytes";
    return Parse();
}

QByteArray CXmlReader::DeclaredEncoding() const {
    const qsizetype open = text_.indexOf('<');
    // Only a declaration at the first '<' counts; if a comment comes first, the result is empty.
    if (open < 0 || open + 1 >= text_.size() || text_[open + 1] != '?') return {};
    const qsizetype close = text_.indexOf("?>", open + 2);
    if (close < 0) return {};
    // The declaration is parsed alone. MoveToFirstNode makes it the processing-instruction node,
    // and GetAttribute reads its attributes after "<?".
    CXmlReader declaration(text_.mid(open, close + 2 - open));
    declaration.MoveToFirstNode();
    return declaration.GetAttribute("encoding");
}

void CXmlReader::ResetCursor() {
    parent_ = current_ = child_ = 0;
    node_ = Node{};
}

bool CXmlReader::IsValidDocument() const {
    if (!index_.exists() || index_[0].has(XmlElementEntry::kNotWellFormed)) return false;
    const uint32_t root = index_[0].firstChild;
    return root != 0 && index_[root].nextSibling == 0;
}

bool CXmlReader::MoveToFirstNode() {
    ResetCursor();
    if (!index_.exists()) return false;
    // Only the first token is examined. An element sends the cursor to the first top-level
    // element, because current_ is 0 after the reset; anything else becomes node_, and an end tag
    // becomes a lone end tag.
    const XmlToken token = scanXmlToken(text_.constData(), int(index_[0].length), 0);
    if (token.kind == kXmlEndOfText) return false;
    if (token.kind == XmlElement) return FindSibling();
    node_ = Node{token.kind == XmlEndTag ? XmlLoneEndTag : token.kind, token.offset, token.length};
    return true;
}

bool CXmlReader::ElementNameMatches(uint32_t element, const QByteArray& name) const {
    const XmlElementEntry& entry = index_[element];
    const char* tag = text_.constData() + entry.start;
    return XmlChars::nameMatches(tag + 1, navigationNameLength(tag, int(entry.startTagLength())),
                                name, flags_ & kIgnoreCase);
}

bool CXmlReader::FindSibling(const QByteArray& name) {
    if (!index_.exists()) return false;
    // With no current element, the search starts at parent_'s first child; otherwise it starts
    // after current_.
    uint32_t e = current_ ? index_[current_].nextSibling : index_[parent_].firstChild;
    while (e != 0 && !ElementNameMatches(e, name)) e = index_[e].nextSibling;
    if (e == 0) return false;
    current_ = e;
    parent_ = index_[e].parent;
    child_ = 0;
    node_ = Node{};
    return true;
}

bool CXmlReader::FindChild(const QByteArray& name) {
    if (current_ == 0 && !FindSibling()) return false;
    // Repeated calls continue after the last child found, so a loop visits matching children in
    // order.
    uint32_t e = child_ ? index_[child_].nextSibling : index_[current_].firstChild;
    while (e != 0 && !ElementNameMatches(e, name)) e = index_[e].nextSibling;
    if (e == 0) return false;
    child_ = e;
    return true;
}

bool CXmlReader::EnterChild() {
    if (current_ == 0 || node_.kind >= 0) return false;
    parent_ = current_;
    // When FindChild found nothing, current_ becomes 0, and the next FindSibling starts at the new
    // parent's first child.
    current_ = child_;
    child_ = 0;
    return true;
}

bool CXmlReader::LeaveToParent() {
    // Top-level elements have parent 0, so the cursor never leaves them for the document.
    if (parent_ == 0) return false;
    // The element left becomes child_, so FindChild continues after it.
    child_ = current_;
    current_ = parent_;
    parent_ = index_[current_].parent;
    node_ = Node{};
    return true;
}

QByteArray CXmlReader::GetAttribute(const QByteArray& name) const {
    // A processing instruction is read like a tag after its "<?", so the declaration's encoding
    // can be found.
    if (node_.kind == XmlProcessingInstruction)
        return AttributeOfTag(node_.offset + 2, node_.length - 2, name);
    if (node_.kind >= 0 || current_ == 0) return {};
    return GetAttributeOf(current_, name);
}

QByteArray CXmlReader::GetAttributeOf(uint32_t element, const QByteArray& name) const {
    if (!index_.exists() || element == 0 || element >= index_.used()) return {};
    const XmlElementEntry& entry = index_[element];
    return AttributeOfTag(entry.start + 1, int(entry.startTagLength()) - 1, name);
}

// Reads a tag token by token: quoted values, the single characters '=', '/',
// '>' and '?', and unquoted runs. The first run is the tag's own name.
QByteArray CXmlReader::AttributeOfTag(int offset, int length, const QByteArray& name) const {
    const char* text = text_.constData();
    const int end = offset + length;
    bool skippedTagName = false;
    bool afterEquals = false;
    bool wanted = false;
    for (int i = offset; i < end;) {
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '"' || c == '\'') {
            // An unclosed quote runs to the end of the tag.
            const void* quote = std::memchr(text + i + 1, c, size_t(end - i - 1));
            const int close = quote ? int(static_cast<const char*>(quote) - text) : end;
            // A value is returned only when the latest name matched and '=' came before it: in `a
            // x="1" y='2'`, asking for y gives 2.
            if (wanted && afterEquals) return XmlChars::decodeEntities(text + i + 1, close - i - 1);
            afterEquals = false;
            i = close + 1;
        } else if (c == '=') {
            afterEquals = true;
            ++i;
        } else if (c == '/' || c == '>' || c == '?') {
            return {};
        } else {
            const int start = i;
            const XmlChars::Stop stop = afterEquals ? XmlChars::kEndsUnquotedValue : XmlChars::kEndsAttributeName;
            while (i < end && !XmlChars::stopsAt(text[i], stop)) ++i;
            if (afterEquals) {
                if (wanted) return XmlChars::decodeEntities(text + start, i - start);
                afterEquals = false;
            } else if (!skippedTagName) {
                skippedTagName = true;
            } else {
                // Each name replaces the previous match, so a value belongs only to the name just
                // before its '='.
                wanted = XmlChars::nameMatches(text + start, i - start, name, flags_ & kIgnoreCase);
            }
        }
    }
    return {};
}

QByteArray CXmlReader::GetChildText() const { return child_ ? GetText(child_) : QByteArray(); }

QByteArray CXmlReader::GetText(uint32_t element) const {
    if (element == current_ && node_.kind >= 0) return NodeText();
    if (!index_.exists() || element == 0 || element >= index_.used()) return {};
    const XmlElementEntry& entry = index_[element];
    // An element with child elements gives nothing. So does an element with no end tag, whether it
    // is an empty-element tag or was ended by implication (end-tag length 0).
    if (entry.firstChild != 0 || entry.endTagLength() == 0) return {};
    const int start = entry.start + int(entry.startTagLength());
    // For "<a>xy</a>", the length is 9, the start tag is 3 and the end tag is 4, giving 2 bytes of
    // content at offset 3.
    return ContentText(start, entry.length - int(entry.startTagLength() + entry.endTagLength()));
}

// The text of the non-element node under the cursor, without its delimiters.
QByteArray CXmlReader::NodeText() const {
    int head = 0;
    int tail = 0;
    switch (node_.kind) {
        // The head and tail are the delimiter lengths: "<!--" and "-->", "<?" and "?>",
        // "<![CDATA[" and "]]>", "</" and ">".
        case XmlComment: head = 4, tail = 3; break;
        case XmlProcessingInstruction: head = 2, tail = 2; break;
        case XmlCData: head = 9, tail = 3; break;
        case XmlLoneEndTag: head = 2, tail = 1; break;
        case XmlText:
        case XmlWhitespace:
            return XmlChars::decodeEntities(text_.constData() + node_.offset, node_.length);
        default: break;
    }
    // qMax keeps a token shorter than its delimiters from giving a negative length.
    return text_.mid(node_.offset + head, qMax(0, node_.length - head - tail));
}

// Element content: decoded as a whole when it holds no markup; otherwise its
// text pieces decoded and its CDATA sections as they stand, the rest left out.
QByteArray CXmlReader::ContentText(int offset, int length) const {
    const char* content = text_.constData() + offset;
    if (!std::memchr(content, '<', size_t(length))) return XmlChars::decodeEntities(content, length);
    QByteArray out;
    for (int pos = 0;;) {
        // Token offsets are relative to the content, because scanning starts at the content
        // pointer.
        const XmlToken token = scanXmlToken(content, length, pos);
        if (token.kind == kXmlEndOfText) break;
        if (token.kind == XmlText)
            out += XmlChars::decodeEntities(content + token.offset, token.length);
        else if (token.kind == XmlCData && token.length >= 12)
            out.append(content + token.offset + 9, token.length - 12);
        pos = token.offset + token.length;
    }
    return out;
}
