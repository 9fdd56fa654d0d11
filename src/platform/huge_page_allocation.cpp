// The program's global operator new. Blocks of several megabytes (the code
// editor's text and style buffers for a large page, chiefly) are advised huge
// pages before they are first touched. Everything else is plain malloc, and
// the matching operator delete is plain free.
#include <cstdlib>
#include <new>

#include "platform/large_buffer.h"

void* operator new(std::size_t size) {
    void* block = std::malloc(size != 0 ? size : 1);
    if (!block) throw std::bad_alloc();
    AdviseHugePages(block, size);
    return block;
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
