#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "extensions/xml_element_index.h"
#include "extensions/xml_scanner.h"

// A small, lenient XML reader. It keeps the document as one byte string with an
// index of element positions next to it, and moves a three-level cursor (parent,
// current element, current child) over that index. Attribute values and texts
// are cut out, with their entity references decoded, only when asked for.
// Bad XML never fails a call: the first problem is recorded in the status text,
// the element tree is repaired, and the document is reported as not valid.
class CXmlReader {
public:
    // Tag and attribute names compare without regard to case.
    static constexpr uint32_t kIgnoreCase = 8;

    CXmlReader();
    explicit CXmlReader(const QByteArray& text);

    // Reads and parses a file into UTF-8, converting from the encoding its XML
    // declaration names (UTF-8 when none); false when the file cannot be read
    // or is not valid.
    bool LoadFile(const QString& path);
    bool SetText(const QByteArray& text);

    bool FindSibling(const QByteArray& name = {});
    bool FindChild(const QByteArray& name = {});
    bool EnterChild();
    bool LeaveToParent();

    QByteArray GetAttribute(const QByteArray& name) const;
    // An attribute of any element, by its number; the cursor stays.
    QByteArray GetAttributeOf(uint32_t element, const QByteArray& name) const;
    QByteArray GetChildText() const;
    QByteArray GetText(uint32_t element) const;
    bool IsValidDocument() const;
    const QByteArray& GetStatusText() const { return status_; }

    uint32_t currentElement() const { return current_; }
    uint32_t currentChild() const { return child_; }
    uint32_t parentElement() const { return parent_; }
    const XmlElementEntry& element(uint32_t number) const { return index_[number]; }
    // The first token of the document becomes the current node (or element).
    bool MoveToFirstNode();

private:
    struct Node {
        int kind = -1;  // -1: the cursor stands on an element
        int offset = 0;
        int length = 0;
    };
    class Parser;

    bool Parse();
    void ResetCursor();
    // The encoding named by the document's leading declaration, if any.
    QByteArray DeclaredEncoding() const;
    bool ElementNameMatches(uint32_t element, const QByteArray& name) const;
    QByteArray AttributeOfTag(int offset, int length, const QByteArray& name) const;
    QByteArray NodeText() const;
    QByteArray ContentText(int offset, int length) const;

    QByteArray text_;
    QByteArray status_;
    uint32_t flags_ = 0;
    XmlElementIndex index_;
    uint32_t parent_ = 0;
    uint32_t current_ = 0;
    uint32_t child_ = 0;
    Node node_;
};
