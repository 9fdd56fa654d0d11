/*
 * Implements RC6 on 32-bit words. The constructor expands the 16-byte key into the round-key table
 * s_, which both block functions only read, so one Rc6 object can serve any number of blocks.
 * Bytes become words little-endian through loadWord and storeWord. decryptBlock runs
 * encryptBlock's steps backwards, with the rounds in reverse order.
 */
#include "sites/rc6.h"

#include <bit>

namespace {

constexpr uint32_t kP32 = 0xB7E15163;
constexpr uint32_t kQ32 = 0x9E3779B9;
constexpr int kKeyWords = Rc6::kKeySize / 4;

// Only the low five bits of the amount count, so a rotation by 37 is a rotation by 5. The rounds
// rotate by words taken from the data, which can hold any value.
uint32_t rotl(uint32_t value, uint32_t amount) { return std::rotl(value, static_cast<int>(amount & 31)); }
uint32_t rotr(uint32_t value, uint32_t amount) { return std::rotr(value, static_cast<int>(amount & 31)); }

uint32_t loadWord(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void storeWord(uint32_t word, uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
}

using Words = std::array<uint32_t, 4>;

Words loadBlock(const Rc6::Block& block) {
    return {loadWord(&block[0]), loadWord(&block[4]), loadWord(&block[8]), loadWord(&block[12])};
}

Rc6::Block storeBlock(const Words& words) {
    Rc6::Block block{};
    for (int i = 0; i < 4; ++i) storeWord(words[i], &block[4 * i]);
    return block;
}

// The quadratic mixing term f(x) = (x * (2x + 1)) <<< 5.
uint32_t mix(uint32_t x) { return rotl(x * (2 * x + 1), 5); }

}  // namespace

Rc6::Rc6(const Key& key) {
    std::array<uint32_t, kKeyWords> l{};
    for (int i = 0; i < kKeyWords; ++i) l[i] = loadWord(key.data() + 4 * i);
    s_[0] = kP32;
    // The table starts at kP32 and each entry adds kQ32, wrapping modulo 2^32, for 44 entries with
    // 20 rounds.
    for (int i = 1; i < kRoundKeys; ++i) s_[i] = s_[i - 1] + kQ32;
    uint32_t a = 0, b = 0;
    int i = 0, j = 0;
    // There are 3 * 44 = 132 steps, three passes over the round keys. i cycles through the 44
    // round keys and j through the 4 key words, and both carry a and b forward.
    for (int step = 0; step < 3 * kRoundKeys; ++step) {
        a = s_[i] = rotl(s_[i] + a + b, 3);
        b = l[j] = rotl(l[j] + a + b, a + b);
        i = (i + 1) % kRoundKeys;
        j = (j + 1) % kKeyWords;
    }
}

Rc6::Block Rc6::encryptBlock(const Block& plain) const {
    auto [a, b, c, d] = loadBlock(plain);
    b += s_[0];
    d += s_[1];
    for (int round = 1; round <= kRounds; ++round) {
        const uint32_t t = mix(b);
        const uint32_t u = mix(d);
        a = rotl(a ^ t, u) + s_[2 * round];
        c = rotl(c ^ u, t) + s_[2 * round + 1];
        // At the end of each round the four words rotate one place: (a, b, c, d) becomes (b, c, d,
        // a).
        const uint32_t first = a;
        a = b;
        b = c;
        c = d;
        d = first;
    }
    a += s_[2 * kRounds + 2];
    c += s_[2 * kRounds + 3];
    return storeBlock({a, b, c, d});
}

Rc6::Block Rc6::decryptBlock(const Block& cipher) const {
    auto [a, b, c, d] = loadBlock(cipher);
    c -= s_[2 * kRounds + 3];
    a -= s_[2 * kRounds + 2];
    for (int round = kRounds; round >= 1; --round) {
        // Undoes the word rotation first. That brings back the round's b and d unchanged, so t and
        // u equal the values encryption used, and the round can then be inverted.
        const uint32_t last = d;
        d = c;
        c = b;
        b = a;
        a = last;
        const uint32_t u = mix(d);
        const uint32_t t = mix(b);
        c = rotr(c - s_[2 * round + 1], t) ^ u;
        a = rotr(a - s_[2 * round], u) ^ t;
    }
    d -= s_[1];
    b -= s_[0];
    return storeBlock({a, b, c, d});
}
