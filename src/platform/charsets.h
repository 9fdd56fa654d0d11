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

// Bytes in `codePage` to UTF-8. Code page 0 and 65001 leave the bytes as they are
// (for 65001 invalid sequences are still reported). Invalid bytes become U+FFFD.
QByteArray toUtf8(uint32_t codePage, const QByteArray& bytes, ConversionReport* report = nullptr);

// UTF-8 to bytes in `codePage`. A character the encoding cannot hold is written
// as a numeric character reference ("&#8364;") so nothing is lost.
QByteArray fromUtf8(uint32_t codePage, const QByteArray& utf8);

// The code page the bytes most likely use, or -1 (also for empty input).
int detectCodePage(const QByteArray& bytes);

}  // namespace Charsets
