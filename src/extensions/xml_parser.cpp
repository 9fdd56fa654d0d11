// The parse of CXmlReader: one scan over the text that builds the element index
// and repairs the tree where end tags are missing or misplaced.
#include <QHash>
#include <algorithm>
#include <cstring>
#include <vector>

#include "extensions/xml_reader.h"
#include "extensions/xml_text.h"

namespace {

QByteArray quoted(const char* text, int offset, int length) {
    return QByteArray(text + offset, length);
}

// An end tag "</a/b>" also ends an open "a": a start tag's name may be followed
// in the end tag by one of these.
bool endsName(char c) { return c == ' ' || c == '=' || c == '/' || c == '[' || c == ']'; }

}  // namespace

class CXmlReader::Parser {
public:
    explicit Parser(CXmlReader& reader)
        : index_(reader.index_), text_(reader.text_.constData()),
          length_(int(reader.text_.size())), ignoreCase_(reader.flags_ & kIgnoreCase) {
        stack_.reserve(6);
    }

    // Builds the index; returns the first problem found, or an empty text.
    QByteArray run() {
        for (int pos = 0;;) {
            // Text between markup builds nothing: the next token worth
            // scanning starts at the next '<'.
            const void* markup = std::memchr(text_ + pos, '<', size_t(length_ - pos));
            if (!markup) break;
            pos = int(static_cast<const char*>(markup) - text_);
            const XmlToken token = scanXmlToken(text_, length_, pos);
            if (token.kind == kXmlEndOfText) break;
            if (token.kind == XmlElement) startTag(token);
            else if (token.kind == XmlEndTag) endTag(token);
            else if (token.kind == XmlError) error(token);
            pos = token.offset + token.length;
        }
        endOfText();
        const uint32_t root = index_[0].firstChild;
        if (root == 0) message_ = "No root element";
        else if (index_[root].nextSibling != 0) message_ = "Root element has sibling";
        return message_;
    }

private:
    struct Open {
        uint32_t element;
        int nameOffset;
        int nameLength;
    };

    uint32_t openElement() const { return stack_.empty() ? 0 : stack_.back().element; }
    void record(const QByteArray& message) {
        if (message_.isEmpty()) message_ = message;
    }
    QByteArray openName(const Open& open) const {
        return quoted(text_, open.nameOffset, open.nameLength);
    }

    void startTag(const XmlToken& token) {
        const uint32_t parent = openElement();
        const uint32_t number = index_.add();
        XmlElementEntry& entry = index_[number];
        entry.start = token.offset;
        entry.length = token.length;
        entry.setTagLengths(uint32_t(token.length), 0);
        entry.flagsLevel = uint32_t(stack_.size()) & 0xFFFF;
        appendChild(parent, number);
        if (token.emptyElement) return;
        if (stack_.size() == stack_.capacity()) stack_.reserve(stack_.capacity() * 2 + 6);
        stack_.push_back({number, token.nameOffset, token.nameLength});
        if (byNameBuilt_) addByName(int(stack_.size()) - 1);
    }

    void addByName(int position) {
        const Open& open = stack_[size_t(position)];
        openByName_[nameKey(text_ + open.nameOffset, open.nameLength)].push_back(position);
    }

    // A well-formed document never needs the lookup by name: it is built at
    // the first end tag that does not end the innermost element, and kept from
    // then on.
    void buildByName() {
        if (byNameBuilt_) return;
        byNameBuilt_ = true;
        for (size_t position = 0; position < stack_.size(); ++position) addByName(int(position));
    }

    bool endsInnermost(const XmlToken& token) const {
        if (stack_.empty()) return false;
        const Open& open = stack_.back();
        return open.nameLength == token.nameLength &&
               XmlChars::nameMatches(text_ + token.nameOffset, token.nameLength,
                                     QByteArray::fromRawData(text_ + open.nameOffset, open.nameLength),
                                     ignoreCase_);
    }

    QByteArray nameKey(const char* name, int length) const {
        QByteArray key(name, length);
        if (ignoreCase_)
            for (char& c : key)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return key;
    }

    // The innermost open element that an end tag of this name ends, or -1.
    // Looked up by name, so that many unmatched end tags cost no scan of the
    // open elements each.
    int matchingOpen(const QByteArray& name) const {
        if (name.isEmpty()) return int(stack_.size()) - 1;
        int match = -1;
        for (int length = 1; length <= name.size(); ++length) {
            if (length < name.size() && !endsName(name[length])) continue;
            const auto it = openByName_.constFind(nameKey(name.constData(), length));
            if (it != openByName_.cend() && !it->empty()) match = std::max(match, it->back());
        }
        return match;
    }

    void popOpen() {
        const Open& open = stack_.back();
        if (byNameBuilt_) {
            auto it = openByName_.find(nameKey(text_ + open.nameOffset, open.nameLength));
            it->pop_back();
            if (it->empty()) openByName_.erase(it);
        }
        stack_.pop_back();
    }

    void appendChild(uint32_t parent, uint32_t child) {
        XmlElementEntry& entry = index_[child];
        entry.parent = parent;
        const uint32_t first = index_[parent].firstChild;
        if (first == 0) {
            index_[parent].firstChild = child;
            entry.prevSibling = child;
            entry.mark(XmlElementEntry::kFirstChild);
            return;
        }
        const uint32_t last = index_[first].prevSibling;
        index_[last].nextSibling = child;
        entry.prevSibling = last;
        index_[first].prevSibling = child;
    }

    void error(const XmlToken& token) {
        index_[0].mark(XmlElementEntry::kNotWellFormed);
        index_[openElement()].mark(XmlElementEntry::kErrorInside);
        record(token.message);
    }

    void endTag(const XmlToken& token) {
        if (endsInnermost(token)) {
            endInnermost(token);
            return;
        }
        buildByName();
        const QByteArray name = quoted(text_, token.nameOffset, token.nameLength);
        const int match = matchingOpen(name);
        if (match < 0) {
            index_[0].mark(XmlElementEntry::kNotWellFormed);
            index_[openElement()].mark(XmlElementEntry::kErrorInside);
            record("No start tag for end tag '" + name + "' at offset " +
                   QByteArray::number(token.offset));
            return;
        }
        if (match < int(stack_.size()) - 1) {
            const Open& innermost = stack_.back();
            record("End tag '" + name + "' at offset " + QByteArray::number(token.offset + 1) +
                   " does not match start tag '" + openName(innermost) + "' at offset " +
                   QByteArray::number(index_[innermost.element].start));
        }
        endByImplication(size_t(match) + 1);
        endInnermost(token);
    }

    void endInnermost(const XmlToken& token) {
        XmlElementEntry& entry = index_[stack_.back().element];
        entry.length = token.offset + token.length - entry.start;
        entry.setTagLengths(entry.startTagLength(), uint32_t(token.length));
        popOpen();
    }

    void endOfText() {
        if (!stack_.empty())
            record("Element '" + openName(stack_.back()) + "' at offset " +
                   QByteArray::number(index_[stack_.back().element].start) + " not ended");
        endByImplication(0);
    }

    // The open elements from stack position `depth` up end at their start tags;
    // the children of each become its following siblings, so the whole run
    // joins the element below them (each was its parent's last child). Every
    // node is moved once: the element below is closed right after, or is the
    // document itself.
    void endByImplication(size_t depth) {
        if (stack_.size() <= depth) return;
        const uint32_t parent = depth == 0 ? 0 : stack_[depth - 1].element;
        uint32_t last = 0;
        bool errorInside = false;
        for (size_t j = stack_.size(); j-- > depth;) {
            XmlElementEntry& entry = index_[stack_[j].element];
            if (errorInside) entry.mark(XmlElementEntry::kErrorInside);
            errorInside = entry.has(XmlElementEntry::kErrorInside);
        }
        for (size_t j = depth; j < stack_.size(); ++j) {
            const uint32_t number = stack_[j].element;
            const uint32_t inner = j + 1 < stack_.size() ? stack_[j + 1].element : 0;
            XmlElementEntry& entry = index_[number];
            entry.length = int32_t(entry.startTagLength());
            entry.setTagLengths(entry.startTagLength(), 0);
            entry.mark(XmlElementEntry::kEndedByImplication);
            entry.parent = parent;
            last = number;
            if (const uint32_t first = entry.firstChild) {
                index_[first].unmark(XmlElementEntry::kFirstChild);
                index_[first].prevSibling = number;
                entry.nextSibling = first;
                entry.firstChild = 0;
                for (uint32_t c = first; c != 0 && c != inner; c = index_[c].nextSibling) {
                    index_[c].parent = parent;
                    last = c;
                }
            }
        }
        index_[index_[parent].firstChild].prevSibling = last;
        if (errorInside) index_[parent].mark(XmlElementEntry::kErrorInside);
        index_[0].mark(XmlElementEntry::kNotWellFormed);
        while (stack_.size() > depth) popOpen();
    }

    XmlElementIndex& index_;
    const char* text_;
    int length_;
    bool ignoreCase_;
    std::vector<Open> stack_;
    QHash<QByteArray, std::vector<int>> openByName_;  // stack positions by name, innermost last
    bool byNameBuilt_ = false;
    QByteArray message_;
};

bool CXmlReader::Parse() {
    ResetCursor();
    const bool tooLarge = text_.size() > 0x7FFFFFF0;
    const int length = tooLarge ? 0 : int(text_.size());
    index_.reset(uint32_t(length / 64 + 8));
    index_[0].length = length;
    const QByteArray message = tooLarge       ? QByteArray("Document too large")
                               : length == 0 ? QByteArray("Empty document")
                                             : Parser(*this).run();
    if (status_.isEmpty()) status_ = message;
    else if (!message.isEmpty()) status_ += ", " + message;
    return IsValidDocument();
}
