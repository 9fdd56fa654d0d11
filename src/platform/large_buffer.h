#pragma once

#include <QByteArray>

// An uninitialised byte array of `size` bytes for a whole page or file. A
// buffer of several megabytes asks the kernel for transparent huge pages,
// where it grants them only on request: its first touch then costs a few
// faults instead of one per 4 KB page, which dominates filling it otherwise.
QByteArray LargeBuffer(qsizetype size);

// A copy of `bytes` in such a buffer.
QByteArray LargeBufferCopy(QByteArrayView bytes);
