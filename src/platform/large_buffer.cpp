/*
 * Advises transparent huge pages over the whole 2 MiB-aligned pages inside a large block, then
 * builds uninitialised or copied byte arrays on top of that.
 */
#include "platform/large_buffer.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

}  // namespace

void AdviseHugePages(void* block, std::size_t size) {
    if (size < 2 * kHugePage) return;
    const auto start = reinterpret_cast<uintptr_t>(block);
    // For example, start 0x10001000 and size 5 MiB give first 0x10200000 and last 0x10400000, so
    // only that one 2 MiB page is advised.
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (start + size) & ~(kHugePage - 1);
    // Where the kernel has no huge pages to give, nothing changes.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

QByteArray LargeBuffer(qsizetype size) {
    QByteArray buffer(size, Qt::Uninitialized);
    AdviseHugePages(buffer.data(), std::size_t(size));
    return buffer;
}

QByteArray LargeBufferCopy(QByteArrayView bytes) {
    QByteArray copy = LargeBuffer(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.data());
    return copy;
}
