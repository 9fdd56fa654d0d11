/*
 * Storage for XmlElementIndex. Entries live in segments reached through a table, and growth only
 * enlarges or appends trailing segments, so element numbers keep working. reset sizes the index
 * and puts entry 0 into use; add hands out the next number and first grows the capacity when it is
 * full.
 */
#include "extensions/xml_element_index.h"

#include <algorithm>

void XmlElementIndex::clear() {
    segments_.clear();
    used_ = 0;
    capacity_ = 0;
}

void XmlElementIndex::reset(uint32_t capacity) {
    clear();
    // At least one entry is reserved, because entry 0 is the document.
    reserve(std::max<uint32_t>(capacity, 1));
    used_ = 1;
    (*this)[0] = XmlElementEntry{};
}

// Every segment but the last is whole; the last holds what the capacity needs.
void XmlElementIndex::reserve(uint32_t capacity) {
    const size_t needed = (static_cast<size_t>(capacity) + kSegmentSize - 1) / kSegmentSize;
    // Spare table slots are added, so later growth rarely resizes the table itself.
    if (segments_.size() < needed) segments_.resize(needed * 2 + 4);
    for (size_t i = 0; i < needed; ++i) {
        // For a capacity of 70,000, two segments are needed: 65,536 entries and 70,000 - 65,536 =
        // 4,464.
        const uint32_t size =
            i + 1 < needed ? kSegmentSize : capacity - static_cast<uint32_t>(i) * kSegmentSize;
        Segment& segment = segments_[i];
        // Segments never shrink.
        if (segment.size >= size) continue;
        auto entries = std::make_unique<XmlElementEntry[]>(size);
        std::copy_n(segment.entries.get(), segment.size, entries.get());
        segment.entries = std::move(entries);
        segment.size = size;
    }
    capacity_ = capacity;
}

uint32_t XmlElementIndex::add() {
    if (used_ >= capacity_) {
        // With 10 entries used the index grows to 15; with 1 used, 1*3/2 is 1, so the used_ + 1
        // term gives 2.
        const uint64_t grown = std::max<uint64_t>(uint64_t(used_) * 3 / 2, used_ + 1ull);
        reserve(static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX)));
    }
    const uint32_t number = used_++;
    (*this)[number] = XmlElementEntry{};
    return number;
}
