// Reads any stored browser list. What the reader accepts writes back
// identically unless the reader had to mend it (an index out of range, or an
// empty list stored with its header); what it writes reads back the same.
#include <cstddef>
#include <cstdint>

#include "core/browser_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    BrowserList list;
    if (!ReadBrowserList(bytes, list)) {
        if (list != BrowserList()) __builtin_trap();
        return 0;
    }
    const QByteArray written = BrowserListBytes(list);
    BrowserList again;
    if (!ReadBrowserList(written, again) || again != list) __builtin_trap();
    const bool mended = list.names.isEmpty() ? !bytes.isEmpty() : written.left(12) != bytes.left(12);
    if (!mended && written != bytes) __builtin_trap();
    return 0;
}
