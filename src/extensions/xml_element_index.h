#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One element of a parsed document: offsets into the document text and links
// to the neighbouring elements, by element number.
struct XmlElementEntry {
    int32_t start = 0;         // offset of the start tag's '<'
    int32_t length = 0;        // '<' of the start tag to '>' of the end tag
    uint32_t tagLengths = 0;   // start-tag length (low 22 bits), end-tag length (high 10 bits)
    uint32_t flagsLevel = 0;   // nesting level (low 16 bits) and the marks below
    uint32_t parent = 0;
    uint32_t firstChild = 0;
    uint32_t nextSibling = 0;
    uint32_t prevSibling = 0;  // for a first child: the parent's last child

    static constexpr uint32_t kFirstChild = 0x80000;
    static constexpr uint32_t kEndedByImplication = 0x100000;
    static constexpr uint32_t kErrorInside = 0x200000;
    static constexpr uint32_t kNotWellFormed = 0x800000;
    static constexpr uint32_t kMaxStartTagLength = 0x3FFFFF;
    static constexpr uint32_t kMaxEndTagLength = 0x3FF;

    uint32_t startTagLength() const { return tagLengths & kMaxStartTagLength; }
    uint32_t endTagLength() const { return tagLengths >> 22; }
    void setTagLengths(uint32_t startTag, uint32_t endTag) {
        tagLengths = (startTag & kMaxStartTagLength) | (endTag << 22);
    }
    uint32_t level() const { return flagsLevel & 0xFFFF; }
    bool has(uint32_t mark) const { return (flagsLevel & mark) != 0; }
    void mark(uint32_t mark) { flagsLevel |= mark; }
    void unmark(uint32_t mark) { flagsLevel &= ~mark; }
};

// The element index: entries addressed by a 32-bit element number whose high
// 16 bits select a segment of 65,536 entries. Only the last segment is ever
// reallocated, so element numbers stay valid while the index grows.
class XmlElementIndex {
public:
    static constexpr uint32_t kSegmentSize = 0x10000;

    // Drops every entry and sizes the index for `capacity` entries; entry 0
    // (the document) is in use and cleared.
    void reset(uint32_t capacity);
    void clear();
    bool exists() const { return used_ != 0; }
    uint32_t used() const { return used_; }
    uint32_t capacity() const { return capacity_; }

    // A new cleared entry; grows the capacity to 1.5 times the entries in use when full.
    uint32_t add();

    XmlElementEntry& operator[](uint32_t number) {
        return segments_[number >> 16].entries[number & 0xFFFF];
    }
    const XmlElementEntry& operator[](uint32_t number) const {
        return segments_[number >> 16].entries[number & 0xFFFF];
    }

private:
    struct Segment {
        std::unique_ptr<XmlElementEntry[]> entries;
        uint32_t size = 0;
    };
    void reserve(uint32_t capacity);

    std::vector<Segment> segments_;  // the table of segment pointers
    uint32_t used_ = 0;
    uint32_t capacity_ = 0;
};
