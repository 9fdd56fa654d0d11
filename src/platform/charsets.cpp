#include "platform/charsets.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucsdet.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>

namespace {

using Charsets::InvalidBytes;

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

constexpr UChar32 kEscapeBase = 0x10FF00;

// The UTF-8 form of an escaped byte: F4 8F BC..BF 80..BF.
bool isEscapeAt(const QByteArray& utf8, qsizetype at) {
    if (at + 3 >= utf8.size()) return false;
    const auto byte = [&](qsizetype i) { return static_cast<uint8_t>(utf8[at + i]); };
    return byte(0) == 0xF4 && byte(1) == 0x8F && byte(2) >= 0xBC && byte(2) <= 0xBF &&
           (byte(3) & 0xC0) == 0x80;
}

char escapedByte(const QByteArray& utf8, qsizetype at) {
    return static_cast<char>(((utf8[at + 2] & 0x03) << 6) | (utf8[at + 3] & 0x3F));
}

void appendEscape(QByteArray& utf8, uint8_t byte) {
    const UChar32 c = kEscapeBase + byte;
    utf8 += static_cast<char>(0xF0 | (c >> 18));
    utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
}

// Records where the first invalid input sequence starts.
struct InvalidInputWatch {
    const char* inputStart = nullptr;
    ConversionReport* report = nullptr;
    InvalidBytes invalid = InvalidBytes::Replace;
};

// U+FFFD for the sequence, or one escape per byte. (ICU's own substitute would
// be U+001A for some multi-byte encodings.)
void writeInvalidInput(UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
                       InvalidBytes invalid, UErrorCode* status) {
    *status = U_ZERO_ERROR;
    if (invalid == InvalidBytes::Replace) {
        const UChar replacement = 0xFFFD;
        ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
        return;
    }
    for (int32_t i = 0; i < length && U_SUCCESS(*status); ++i) {
        const UChar32 c = kEscapeBase + static_cast<uint8_t>(codeUnits[i]);
        const UChar pair[2] = {U16_LEAD(c), U16_TRAIL(c)};
        ucnv_cbToUWriteUChars(args, pair, 2, 0, status);
    }
}

void recordInvalidInput(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits,
                        int32_t length, UConverterCallbackReason reason, UErrorCode* status) {
    if (reason != UCNV_ILLEGAL && reason != UCNV_UNASSIGNED && reason != UCNV_IRREGULAR) return;
    auto* watch = static_cast<const InvalidInputWatch*>(context);
    if (watch->report && !watch->report->invalidBytes) {
        watch->report->invalidBytes = true;
        watch->report->firstInvalidOffset = args->source - length - watch->inputStart;
    }
    writeInvalidInput(args, codeUnits, length, watch->invalid, status);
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

QByteArray convertToUtf8(UConverter* source, const QByteArray& bytes, ConversionReport* report,
                         InvalidBytes invalid) {
    Converter utf8 = openConverter("UTF-8");
    if (!utf8) return bytes;
    InvalidInputWatch watch{bytes.constData(), report, invalid};
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(source, recordInvalidInput, &watch, nullptr, nullptr, &status);
    return convert(utf8.get(), source, bytes);
}

// Reports the first malformed UTF-8 sequence and, when asked, escapes the bytes
// of every one; text without any comes back as it is. A character that is
// itself in the escape range is escaped byte by byte too, so that saving
// writes it back as it was rather than as one byte.
QByteArray checkUtf8(const QByteArray& bytes, ConversionReport* report, InvalidBytes invalid) {
    const auto* text = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t length = bytes.size();
    QByteArray escaped;
    int64_t copiedUpTo = 0;
    for (int64_t i = 0; i < length;) {
        const int64_t start = i;
        UChar32 c;
        U8_NEXT(text, i, length, c);
        if (c >= 0 && (c < kEscapeBase || invalid == InvalidBytes::Replace)) continue;
        if (c < 0 && report && !report->invalidBytes) {
            report->invalidBytes = true;
            report->firstInvalidOffset = start;
        }
        if (invalid == InvalidBytes::Replace) return bytes;
        escaped += bytes.mid(copiedUpTo, start - copiedUpTo);
        for (int64_t b = start; b < i; ++b) appendEscape(escaped, text[b]);
        copiedUpTo = i;
    }
    if (copiedUpTo == 0) return bytes;
    return escaped + bytes.mid(copiedUpTo);
}

// The Windows code pages leave some of the bytes 0x80 to 0x9F unassigned
// (windows-1251 only 0x98, windows-874 most of them), and ICU, like Windows,
// reads each as the C1 control of the same value. Such a byte is no more a
// character of the page than an unassigned byte ICU reports.
bool leavesC1Unassigned(uint32_t codePage) {
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258);
}

// Where a C1 control (C2 80 to C2 9F) starts in `utf8`, from `from` on; -1 for none.
qsizetype indexOfC1(const QByteArray& utf8, qsizetype from) {
    for (qsizetype at = utf8.indexOf('\xC2', from); at >= 0 && at + 1 < utf8.size();
         at = utf8.indexOf('\xC2', at + 1))
        if ((static_cast<uint8_t>(utf8[at + 1]) & 0xE0) == 0x80) return at;
    return -1;
}

// The characters before `end`: a single-byte code page's offset of the byte
// that became the character at `end`.
qsizetype charactersBefore(const QByteArray& utf8, qsizetype end) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < end; ++i) count += (static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80;
    return count;
}

// The C1 controls of `utf8`, decoded from a code page that leaves them
// unassigned, handled as invalid bytes: reported, and replaced or escaped.
QByteArray markUnassignedC1(const QByteArray& utf8, ConversionReport* report, InvalidBytes invalid) {
    qsizetype at = indexOfC1(utf8, 0);
    if (at < 0) return utf8;
    if (report) {
        const qsizetype offset = charactersBefore(utf8, at);
        if (!report->invalidBytes || offset < report->firstInvalidOffset) report->firstInvalidOffset = offset;
        report->invalidBytes = true;
    }
    QByteArray marked;
    marked.reserve(utf8.size() + 16);
    qsizetype copied = 0;
    for (; at >= 0; at = indexOfC1(utf8, copied)) {
        marked.append(utf8.constData() + copied, at - copied);
        if (invalid == InvalidBytes::Replace)
            marked += "\xEF\xBF\xBD";
        else
            appendEscape(marked, static_cast<uint8_t>(utf8[at + 1]));  // U+0098 was byte 0x98
        copied = at + 2;
    }
    marked.append(utf8.constData() + copied, utf8.size() - copied);
    return marked;
}

// Calls `run` for each stretch of text between escaped bytes and `byte` for each
// escaped byte, in order.
template <typename Run, typename Byte>
void splitAtEscapes(const QByteArray& utf8, Run run, Byte byte) {
    qsizetype runStart = 0;
    for (qsizetype at = utf8.indexOf("\xF4\x8F"); at >= 0; at = utf8.indexOf("\xF4\x8F", at + 1)) {
        if (!isEscapeAt(utf8, at)) continue;
        if (at > runStart) run(utf8.mid(runStart, at - runStart));
        byte(escapedByte(utf8, at));
        runStart = at + 4;
        at += 3;
    }
    if (runStart < utf8.size()) run(runStart == 0 ? utf8 : utf8.mid(runStart));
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

bool isSingleByte(uint32_t codePage) {
    const CodePageRow* row = passesThrough(codePage) ? nullptr : rowOf(codePage);
    const Converter converter = row ? openConverter(row->icu) : nullptr;
    if (!converter) return false;
    const UConverterType type = ucnv_getType(converter.get());
    return ucnv_getMaxCharSize(converter.get()) == 1 &&
           (type == UCNV_SBCS || type == UCNV_LATIN_1 || type == UCNV_US_ASCII);
}

QByteArray toUtf8(uint32_t codePage, const QByteArray& bytes, ConversionReport* report,
                  InvalidBytes invalid) {
    if (passesThrough(codePage)) return checkUtf8(bytes, report, invalid);
    const CodePageRow* row = rowOf(codePage);
    Converter source = row ? openConverter(row->icu) : nullptr;
    if (!source) return bytes;
    const QByteArray utf8 = convertToUtf8(source.get(), bytes, report, invalid);
    return leavesC1Unassigned(codePage) ? markUnassignedC1(utf8, report, invalid) : utf8;
}

bool namedToUtf8(const QByteArray& name, const QByteArray& bytes, QByteArray& utf8) {
    // Only names of ICU's alias table: a name from a file must not make ICU
    // look for converter data on a path of its choosing.
    UErrorCode status = U_ZERO_ERROR;
    const char* canonical = ucnv_getAlias(name.constData(), 0, &status);
    if (U_FAILURE(status) || !canonical) return false;
    Converter source = openConverter(canonical);
    if (!source) return false;
    utf8 = convertToUtf8(source.get(), bytes, nullptr, InvalidBytes::Replace);
    return true;
}

QByteArray fromUtf8(uint32_t codePage, const QByteArray& utf8) {
    Converter target;
    Converter source;
    if (!passesThrough(codePage)) {
        const CodePageRow* row = rowOf(codePage);
        target = row ? openConverter(row->icu) : nullptr;
        source = openConverter("UTF-8");
        UErrorCode status = U_ZERO_ERROR;
        if (target)
            ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC,
                                  nullptr, nullptr, &status);
    }
    QByteArray output;
    splitAtEscapes(
        utf8,
        [&](const QByteArray& run) {
            output += target && source ? convert(target.get(), source.get(), run) : run;
        },
        [&](char byte) { output += byte; });
    return output;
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
