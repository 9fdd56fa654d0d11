// Finds the charset a page declares and decodes the page with it, as opening
// a page does, and writes it back as saving does; the first byte chooses
// detection or a default charset.
#include <cstddef>
#include <cstdint>

#include "document/page_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const int declared = CharsetFromDeclaration(bytes);
    if (declared < -1) __builtin_trap();
    EncodingDefaults defaults;
    defaults.detect = size > 0 && (data[0] & 1);
    defaults.defaultCharset = QStringLiteral("windows-1252");
    const DecodedPage page = DecodePage(bytes, defaults);
    int codePage = page.codePage;
    QByteArray saved;
    const auto keep = [&saved](QByteArrayView piece) {
        saved += piece;
        return true;
    };
    if (!WritePage(page.text, QByteArrayLiteral("\r\n"), codePage, page.mark, bytes, defaults, keep))
        __builtin_trap();
    return 0;
}
