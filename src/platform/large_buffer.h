#pragma once

#include <QByteArray>
#include <cstddef>

// Asks the kernel for transparent huge pages for a block of several megabytes
// before it is first touched: the first touch then costs a few faults instead
// of one per 4 KB page, which dominates filling it otherwise. Only advice;
// smaller blocks are left alone.
void AdviseHugePages(void* block, std::size_t size);

// An uninitialised byte array of `size` bytes for a whole page or file, with
// huge pages advised where the kernel grants them only on request.
QByteArray LargeBuffer(qsizetype size);

// A copy of `bytes` in such a buffer.
QByteArray LargeBufferCopy(QByteArrayView bytes);
