#include "platform/single_byte_codec.h"

#include "platform/large_buffer.h"

#include <unicode/utf8.h>

#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr UChar32 kEscapeFirst = 0x10FF00;
constexpr UChar32 kEscapeLast = 0x10FFFF;

void noteInvalid(ConversionReport* report, qsizetype offset) {
    if (!report || report->invalidBytes) return;
    report->invalidBytes = true;
    report->firstInvalidOffset = offset;
}

// The code point of the UTF-8 sequence at `p` and its length; a negative code
// point for a malformed sequence.
struct Utf8Char {
    UChar32 codePoint;
    int32_t length;
};

Utf8Char nextChar(const uint8_t* p, const uint8_t* end) {
    const int32_t available = int32_t(std::min<ptrdiff_t>(end - p, 4));
    int32_t length = 0;
    UChar32 codePoint;
    U8_NEXT(p, length, available, codePoint);
    return {codePoint, length};
}

constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The high bit of every byte of `word` equal to `byte`. Exact up to the first
// such byte in memory order on a little-endian machine: a borrow marks only
// bytes after it.
uint64_t bytesEqual(uint64_t word, uint8_t byte) {
    const uint64_t x = word ^ (kEveryByte * byte);
    return (x - kEveryByte) & ~x & kHighBits;
}

// Copies the ASCII at `p` eight bytes at a time up to the first byte that is
// not ASCII or is a line break; returns where it stopped. The word holding
// that byte is written whole, its plain bytes kept: the caller writes over
// the rest, and the output always has room for eight bytes per eight read.
const uint8_t* copyPlainAscii(const uint8_t* p, const uint8_t* end, char*& to, bool stopAtLf) {
    for (uint64_t word; end - p >= 8; p += 8, to += 8) {
        std::memcpy(&word, p, 8);
        std::memcpy(to, &word, 8);
        const uint64_t stops =
            (word & kHighBits) | bytesEqual(word, '\r') | (stopAtLf ? bytesEqual(word, '\n') : 0);
        if (stops == 0) continue;
        if constexpr (std::endian::native == std::endian::little) {
            const int plain = std::countr_zero(stops) / 8;
            p += plain;
            to += plain;
        }
        break;
    }
    return p;
}

// Output that is sized once for the common case and grows only when ICU
// writes character references longer than the characters they stand for.
class ByteWriter {
public:
    explicit ByteWriter(qsizetype capacity) : bytes_(LargeBuffer(capacity)), at_(bytes_.data()) {}

    void put(char c) { *at_++ = c; }
    char*& at() { return at_; }
    void put(QByteArrayView text, qsizetype stillToCome) {
        const qsizetype used = at_ - bytes_.data();
        if (used + text.size() + stillToCome > bytes_.size()) {
            bytes_.resize(used + text.size() + stillToCome);
            at_ = bytes_.data() + used;
        }
        std::memcpy(at_, text.data(), size_t(text.size()));
        at_ += text.size();
    }
    QByteArray finish() {
        bytes_.truncate(at_ - bytes_.data());
        return std::move(bytes_);
    }

private:
    QByteArray bytes_;
    char* at_;
};

}  // namespace

const SingleByteCodec* SingleByteCodec::of(uint32_t codePage) {
    static std::mutex mutex;
    static std::map<uint32_t, std::unique_ptr<SingleByteCodec>> codecs;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = codecs.find(codePage);
    if (found != codecs.end()) return found->second.get();
    std::unique_ptr<SingleByteCodec> codec;
    if (Charsets::isSingleByte(codePage)) {
        codec.reset(new SingleByteCodec(codePage));
        if (!codec->build()) codec.reset();
    }
    return codecs.emplace(codePage, std::move(codec)).first->second.get();
}

// Each byte converted alone: a stateless single-byte code page converts a text
// exactly as the concatenation of its bytes' conversions.
bool SingleByteCodec::build() {
    for (int byte = 0; byte < 256; ++byte) {
        ConversionReport report;
        const QByteArray utf8 = Charsets::toUtf8(codePage_, QByteArray(1, char(byte)), &report,
                                                 Charsets::InvalidBytes::Escape);
        if (utf8.isEmpty() || utf8.size() > 4) return false;
        Decoded& entry = decode_[size_t(byte)];
        std::memcpy(entry.utf8, utf8.constData(), size_t(utf8.size()));
        entry.length = uint8_t(utf8.size());
        entry.invalid = report.invalidBytes;
        longest_ = std::max(longest_, entry.length);
    }
    const auto keeps = [this](char c) {
        return decode_[uint8_t(c)].length == 1 && decode_[uint8_t(c)].utf8[0] == c;
    };
    if (!keeps('\r') || !keeps('\n')) return false;

    encode_.assign(0x10000, kNoByte);
    for (int byte = 0; byte < 256; ++byte) {
        const Decoded& entry = decode_[size_t(byte)];
        if (entry.invalid) continue;
        const auto* utf8 = reinterpret_cast<const uint8_t*>(entry.utf8);
        const Utf8Char c = nextChar(utf8, utf8 + entry.length);
        if (c.codePoint < 0 || c.codePoint >= 0x10000 || c.length != entry.length) continue;
        // Only characters that ICU writes back as this very byte.
        if (Charsets::fromUtf8(codePage_, QByteArray(entry.utf8, entry.length)) == QByteArray(1, char(byte)))
            encode_[size_t(c.codePoint)] = int16_t(byte);
    }
    asciiSame_ = true;
    for (int byte = 0; byte < 0x80; ++byte) {
        const bool same = keeps(char(byte)) && !decode_[size_t(byte)].invalid && encode_[size_t(byte)] == byte;
        asciiSame_ = asciiSame_ && same;
    }
    return true;
}

QByteArray SingleByteCodec::decodeToLf(QByteArrayView bytes, ConversionReport* report) const {
    // Room for the longest form of every byte, plus the slack of the last
    // four-byte copy.
    QByteArray out = LargeBuffer(bytes.size() * longest_ + 3);
    char* to = out.data();
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint8_t* const end = begin + bytes.size();
    for (const uint8_t* p = begin; p < end; ++p) {
        if (asciiSame_ && (p = copyPlainAscii(p, end, to, false)) == end) break;
        if (*p == '\r') {
            *to++ = '\n';
            if (p + 1 < end && p[1] == '\n') ++p;
            continue;
        }
        const Decoded& entry = decode_[*p];
        if (entry.invalid) noteInvalid(report, p - begin);
        std::memcpy(to, entry.utf8, 4);
        to += entry.length;
    }
    out.truncate(to - out.data());
    return out;
}

QByteArray SingleByteCodec::encode(QByteArrayView text, QByteArrayView lineBreak) const {
    // Each input byte gives at most one output byte, a line feed at most the
    // line break: ICU's character references are the only thing that can grow.
    const qsizetype perByte = std::max<qsizetype>(lineBreak.size(), 1);
    ByteWriter out(text.size() * perByte);
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* const end = p + text.size();
    // The byte for the character at `p`, or kNoByte when ICU must convert it.
    const auto tableByte = [this](const Utf8Char& c) -> int16_t {
        if (c.codePoint >= kEscapeFirst && c.codePoint <= kEscapeLast) return int16_t(c.codePoint & 0xFF);
        return c.codePoint >= 0 && c.codePoint < 0x10000 ? encode_[size_t(c.codePoint)] : kNoByte;
    };
    while (p < end) {
        if (asciiSame_ && (p = copyPlainAscii(p, end, out.at(), true)) == end) break;
        if (*p == '\r' || *p == '\n') {
            for (char c : lineBreak) out.put(c);
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            continue;
        }
        if (*p < 0x80 && encode_[*p] != kNoByte) {
            out.put(char(encode_[*p++]));
            continue;
        }
        Utf8Char c = nextChar(p, end);
        if (const int16_t byte = tableByte(c); byte != kNoByte) {
            out.put(char(byte));
            p += c.length;
            continue;
        }
        // Characters the table does not hold (and malformed sequences) go to
        // ICU a stretch at a time, up to the next line break or table character.
        const uint8_t* stretchEnd = p;
        do {
            stretchEnd += c.length;
            if (stretchEnd == end || *stretchEnd == '\r' || *stretchEnd == '\n') break;
            c = nextChar(stretchEnd, end);
        } while (tableByte(c) == kNoByte);
        const QByteArray stretch = QByteArray::fromRawData(reinterpret_cast<const char*>(p), stretchEnd - p);
        out.put(Charsets::fromUtf8(codePage_, stretch), (end - stretchEnd) * perByte);
        p = stretchEnd;
    }
    return out.finish();
}
