#include "platform/large_buffer.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

}  // namespace

QByteArray LargeBuffer(qsizetype size) {
    QByteArray buffer(size, Qt::Uninitialized);
    if (size < qsizetype(2 * kHugePage)) return buffer;
    const auto start = reinterpret_cast<uintptr_t>(buffer.data());
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (start + uintptr_t(size)) & ~(kHugePage - 1);
    // Only advice: where the kernel has no huge pages to give, nothing changes.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    return buffer;
}

QByteArray LargeBufferCopy(QByteArrayView bytes) {
    QByteArray copy = LargeBuffer(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.data());
    return copy;
}
