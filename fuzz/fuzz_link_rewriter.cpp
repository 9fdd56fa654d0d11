// Rewrites the links of any page text with a prefix taken from its first line,
// and puts a base element into it.
#include <cstddef>
#include <cstdint>

#include "document/link_rewriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\n');
    const QByteArray prefix = split < 0 ? QByteArray("../") : bytes.left(split);
    const QByteArray page = split < 0 ? bytes : bytes.mid(split + 1);

    QByteArray text = page;
    RewriteLinks(text, prefix);
    RewriteLink(prefix, page.left(512));
    WithBaseElement(text, QStringLiteral("/site/sub/page.html"));
    return 0;
}
