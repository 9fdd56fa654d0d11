#include "platform/charsets.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucsdet.h>
#include <unicode/utf8.h>

#include <memory>

namespace {

struct CodePageRow {
    uint32_t codePage;
    const char* charset;
    const char* description;
    const char* icu;
};

// Windows code pages with their web charset names. Rows that name the same code
// page are aliases; the first is the one written into new pages.
const CodePageRow kCodePages[] = {
    {65001, "utf-8", "Unicode (UTF-8)", "UTF-8"},
    {1200, "utf-16", "Unicode", "UTF-16LE"},
    {1201, "unicodefffe", "Unicode (Big-Endian)", "UTF-16BE"},
    {20127, "us-ascii", "US-ASCII", "US-ASCII"},
    {28591, "iso-8859-1", "Western European (ISO)", "ISO-8859-1"},
    {28592, "iso-8859-2", "Central European (ISO)", "ISO-8859-2"},
    {28593, "iso-8859-3", "Latin 3 (ISO)", "ISO-8859-3"},
    {28594, "iso-8859-4", "Baltic (ISO)", "ISO-8859-4"},
    {28595, "iso-8859-5", "Cyrillic (ISO)", "ISO-8859-5"},
    {28596, "iso-8859-6", "Arabic (ISO)", "ISO-8859-6"},
    {28597, "iso-8859-7", "Greek (ISO)", "ISO-8859-7"},
    {28598, "iso-8859-8", "Hebrew (ISO-Visual)", "ISO-8859-8"},
    {38598, "iso-8859-8-i", "Hebrew (ISO-Logical)", "ISO-8859-8"},
    {28599, "iso-8859-9", "Turkish (ISO)", "ISO-8859-9"},
    {28600, "iso-8859-10", "Nordic (ISO)", "ISO-8859-10"},
    {28601, "iso-8859-11", "Thai (ISO)", "ISO-8859-11"},
    {28603, "iso-8859-13", "Estonian (ISO)", "ISO-8859-13"},
    {28604, "iso-8859-14", "Celtic (ISO)", "ISO-8859-14"},
    {28605, "iso-8859-15", "Latin 9 (ISO)", "ISO-8859-15"},
    {874, "windows-874", "Thai (Windows)", "windows-874"},
    {1250, "windows-1250", "Central European (Windows)", "windows-1250"},
    {1251, "windows-1251", "Cyrillic (Windows)", "windows-1251"},
    {1252, "windows-1252", "Western European (Windows)", "windows-1252"},
    {1253, "windows-1253", "Greek (Windows)", "windows-1253"},
    {1254, "windows-1254", "Turkish (Windows)", "windows-1254"},
    {1255, "windows-1255", "Hebrew (Windows)", "windows-1255"},
    {1256, "windows-1256", "Arabic (Windows)", "windows-1256"},
    {1257, "windows-1257", "Baltic (Windows)", "windows-1257"},
    {1258, "windows-1258", "Vietnamese (Windows)", "windows-1258"},
    {866, "cp866", "Cyrillic (DOS)", "IBM866"},
    {20866, "koi8-r", "Cyrillic (KOI8-R)", "KOI8-R"},
    {21866, "koi8-u", "Cyrillic (KOI8-U)", "KOI8-U"},
    {10000, "macintosh", "Western European (Mac)", "macintosh"},
    {932, "shift_jis", "Japanese (Shift-JIS)", "Shift_JIS"},
    {51932, "euc-jp", "Japanese (EUC)", "EUC-JP"},
    {50220, "iso-2022-jp", "Japanese (JIS)", "ISO-2022-JP"},
    {936, "gb2312", "Chinese Simplified (GB2312)", "windows-936"},
    {936, "gbk", "Chinese Simplified (GBK)", "windows-936"},
    {54936, "gb18030", "Chinese Simplified (GB18030)", "GB18030"},
    {950, "big5", "Chinese Traditional (Big5)", "windows-950"},
    {51949, "euc-kr", "Korean (EUC)", "EUC-KR"},
    {949, "ks_c_5601-1987", "Korean", "windows-949"},
};

// Names the detector reports that are not charset names of the list.
const struct {
    const char* detected;
    uint32_t codePage;
} kDetectedAliases[] = {{"utf-16le", 1200}, {"utf-16be", 1201}};

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

bool icuCanConvert(const char* name) { return openConverter(name) != nullptr; }

const CodePageRow* rowOf(uint32_t codePage) {
    for (const CodePageRow& row : kCodePages)
        if (row.codePage == codePage) return &row;
    return nullptr;
}

bool passesThrough(uint32_t codePage) { return codePage == 0 || codePage == 65001; }

// Records where the first invalid input sequence starts, then substitutes U+FFFD.
struct InvalidInputWatch {
    const char* inputStart = nullptr;
    ConversionReport* report = nullptr;
};

void recordInvalidInput(const void* context, UConverterToUnicodeArgs* args,
                                    const char* codeUnits, int32_t length,
                                    UConverterCallbackReason reason, UErrorCode* status) {
    auto* watch = static_cast<const InvalidInputWatch*>(context);
    if (watch->report && (reason == UCNV_ILLEGAL || reason == UCNV_UNASSIGNED ||
                          reason == UCNV_IRREGULAR) &&
        !watch->report->invalidBytes) {
        watch->report->invalidBytes = true;
        watch->report->firstInvalidOffset = args->source - length - watch->inputStart;
    }
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, reason, status);
}

// Converts `input` with ICU's direct pivoting conversion, growing the output
// until it fits.
QByteArray convert(UConverter* target, UConverter* source, const QByteArray& input) {
    QByteArray output;
    qsizetype capacity = input.size() * 2 + 16;
    for (;;) {
        output.resize(capacity);
        char* out = output.data();
        const char* in = input.constData();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(target, source, &out, out + capacity, &in, in + input.size(), nullptr,
                       nullptr, nullptr, nullptr, true, true, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            capacity *= 2;
            continue;
        }
        output.resize(U_SUCCESS(status) ? out - output.data() : 0);
        return output;
    }
}

// Reports the first malformed UTF-8 sequence without changing anything.
void checkUtf8(const QByteArray& bytes, ConversionReport* report) {
    if (!report) return;
    const auto* text = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t length = bytes.size();
    for (int64_t i = 0; i < length;) {
        const int64_t start = i;
        UChar32 c;
        U8_NEXT(text, i, length, c);
        if (c < 0) {
            report->invalidBytes = true;
            report->firstInvalidOffset = start;
            return;
        }
    }
}

}  // namespace

namespace Charsets {

const QVector<EncodingEntry>& encodingList() {
    static const QVector<EncodingEntry> list = [] {
        QVector<EncodingEntry> entries;
        for (const CodePageRow& row : kCodePages) {
            if (!icuCanConvert(row.icu)) continue;
            entries.append({QString::fromLatin1(row.charset),
                            QString::fromLatin1(row.description), row.codePage});
        }
        return entries;
    }();
    return list;
}

QString charsetOf(int codePage) {
    for (const EncodingEntry& entry : encodingList())
        if (static_cast<int>(entry.codePage) == codePage) return entry.charset;
    return {};
}

int codePageOf(const QString& name) {
    if (name.isEmpty()) return -1;
    const QString lowered = name.toLower();
    for (const EncodingEntry& entry : encodingList())
        if (entry.charset == lowered) return static_cast<int>(entry.codePage);
    return -1;
}

QString icuName(uint32_t codePage) {
    const CodePageRow* row = rowOf(codePage);
    return row ? QString::fromLatin1(row->icu) : QString();
}

QByteArray toUtf8(uint32_t codePage, const QByteArray& bytes, ConversionReport* report) {
    if (passesThrough(codePage)) {
        if (codePage == 65001) checkUtf8(bytes, report);
        return bytes;
    }
    const CodePageRow* row = rowOf(codePage);
    Converter source = row ? openConverter(row->icu) : nullptr;
    Converter utf8 = openConverter("UTF-8");
    if (!source || !utf8) return bytes;
    InvalidInputWatch watch{bytes.constData(), report};
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(source.get(), recordInvalidInput, &watch, nullptr, nullptr, &status);
    return convert(utf8.get(), source.get(), bytes);
}

QByteArray fromUtf8(uint32_t codePage, const QByteArray& utf8) {
    if (passesThrough(codePage)) return utf8;
    const CodePageRow* row = rowOf(codePage);
    Converter target = row ? openConverter(row->icu) : nullptr;
    Converter source = openConverter("UTF-8");
    if (!target || !source) return utf8;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC, nullptr,
                          nullptr, &status);
    return convert(target.get(), source.get(), utf8);
}

int detectCodePage(const QByteArray& bytes) {
    if (bytes.isEmpty()) return -1;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status)) return -1;
    int result = -1;
    ucsdet_setText(detector, bytes.constData(), static_cast<int32_t>(bytes.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector, &status);
    if (U_SUCCESS(status) && match && ucsdet_getConfidence(match, &status) > 0) {
        const QString name = QString::fromLatin1(ucsdet_getName(match, &status)).toLower();
        for (const auto& alias : kDetectedAliases)
            if (name == QLatin1String(alias.detected)) result = static_cast<int>(alias.codePage);
        for (const EncodingEntry& entry : encodingList())
            if (result < 0 && entry.charset == name) result = static_cast<int>(entry.codePage);
    }
    ucsdet_close(detector);
    return result;
}

}  // namespace Charsets
