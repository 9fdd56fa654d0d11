#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

// The encodings the studio offers and converts: Windows code page numbers with
// their web charset names and descriptions, limited to those ICU can convert.
struct EncodingEntry {
    QString charset;      // lower-case web charset name ("iso-8859-1")
    QString description;  // "Western European (ISO)"
    uint32_t codePage;    // Windows code page number (28591)
};

// Where a conversion met bytes that are invalid in its encoding.
struct ConversionReport {
    bool invalidBytes = false;
    qsizetype firstInvalidOffset = -1;  // offset in the input
};

namespace Charsets {

// In table order; built once.
const QVector<EncodingEntry>& encodingList();

// The charset name of the first list entry with `codePage`, or empty.
QString charsetOf(int codePage);

// The code page of the list entry named `name` lower-cased; -1 for an empty or
// unknown name.
int codePageOf(const QString& name);

// The ICU converter name of a Windows code page, or empty when unknown.
QString icuName(uint32_t codePage);

// True for a code page of the list that ICU converts one byte per character,
// with no state between the bytes.
bool isSingleByte(uint32_t codePage);

// What becomes of bytes that are invalid in the source encoding.
enum class InvalidBytes {
    Replace,  // U+FFFD (left as they are by code pages 0 and 65001)
    // Each byte becomes its own private-use character, U+10FF00 plus the byte,
    // which fromUtf8 writes back as that byte: text nobody edited is saved
    // unchanged. (A genuine character of that range read from UTF-8 is kept
    // the same way; from other encodings it would come back as one byte.)
    Escape,
};

// Bytes in `codePage` to UTF-8. Code page 0 and 65001 need no conversion (their
// invalid sequences are still reported, and escaped when asked).
QByteArray toUtf8(uint32_t codePage, const QByteArray& bytes, ConversionReport* report = nullptr,
                  InvalidBytes invalid = InvalidBytes::Replace);

// Bytes in the encoding ICU knows by `name` ("ISO-8859-1", "Shift_JIS") to
// UTF-8, invalid bytes as U+FFFD; false when no converter has that name.
bool namedToUtf8(const QByteArray& name, const QByteArray& bytes, QByteArray& utf8);

// UTF-8 to bytes in `codePage`. A character the encoding cannot hold is written
// as a numeric character reference ("&#8364;") so nothing is lost; an escaped
// invalid byte (see InvalidBytes::Escape) is written as the byte itself.
QByteArray fromUtf8(uint32_t codePage, const QByteArray& utf8);

// The code page the bytes most likely use, or -1 (also for empty input).
int detectCodePage(const QByteArray& bytes);

}  // namespace Charsets
