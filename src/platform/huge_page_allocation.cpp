// The program's global operator new. Blocks of several megabytes (the code
// editor's text and style buffers for a large page, chiefly) ask the kernel for
// transparent huge pages before they are first touched: filling them then
// costs a few faults instead of one per 4 KB page, which otherwise outweighs
// the copying itself. Everything else is plain malloc, and the matching
// operator delete is plain free.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

void adviseHugePages(void* block, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    // Only advice: where the kernel has no huge pages to give, nothing changes.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size != 0 ? size : 1);
    if (!block) throw std::bad_alloc();
    if (size >= 2 * kHugePage) adviseHugePages(block, size);
    return block;
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
