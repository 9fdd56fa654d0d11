#include "platform/charsets.h"

// Placeholder until the ICU-backed implementation lands.
namespace Charsets {

const QVector<EncodingEntry>& encodingList() {
    static const QVector<EncodingEntry> list{{"utf-8", "Unicode (UTF-8)", 65001},
                                             {"iso-8859-1", "Western European (ISO)", 28591}};
    return list;
}

QString icuName(uint32_t) { return {}; }

QByteArray toUtf8(uint32_t, const QByteArray& bytes, ConversionReport*) { return bytes; }

QByteArray fromUtf8(uint32_t, const QByteArray& utf8) { return utf8; }

int detectCodePage(const QByteArray&) { return -1; }

}  // namespace Charsets
