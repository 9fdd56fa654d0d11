#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/charsets.h"

// Conversions between a single-byte code page and UTF-8 through tables, with
// the line breaks rewritten in the same pass. The tables are filled from the
// ICU conversions of Charsets, byte by byte, so the results are exactly those
// of Charsets::toUtf8 (invalid bytes escaped) and Charsets::fromUtf8; the
// tables only make them one lookup per character for page-sized texts.
class SingleByteCodec {
public:
    // The codec of `codePage`, built on first use; null when the code page is
    // not a stateless single-byte one that keeps CR and LF as they are.
    static const SingleByteCodec* of(uint32_t codePage);

    // `bytes` as UTF-8 with invalid bytes escaped (Charsets::InvalidBytes::Escape)
    // and every CR LF and lone CR turned into LF.
    QByteArray decodeToLf(QByteArrayView bytes, ConversionReport* report) const;

    // UTF-8 `text` in the code page with every CR LF, lone CR and lone LF
    // written as `lineBreak` (which must be CR, LF or CR LF).
    QByteArray encode(QByteArrayView text, QByteArrayView lineBreak) const;

private:
    explicit SingleByteCodec(uint32_t codePage) : codePage_(codePage) {}
    bool build();

    struct Decoded {
        char utf8[4];
        uint8_t length;
        bool invalid;
    };
    static constexpr int16_t kNoByte = -1;

    uint32_t codePage_;
    std::array<Decoded, 256> decode_{};
    // The byte of each character of the Basic Multilingual Plane that the
    // code page holds; the rest go through ICU.
    std::vector<int16_t> encode_;
    uint8_t longest_ = 1;
    // ASCII converts to itself both ways, so runs of it are copied eight bytes at a time.
    bool asciiSame_ = false;
};
