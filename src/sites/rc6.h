#pragma once

#include <array>
#include <cstdint>

// The RC6 block cipher with 32-bit words, 20 rounds and a 16-byte key.
// Blocks are 16 bytes; words are read and written little-endian.
class Rc6 {
public:
    static constexpr int kBlockSize = 16;
    static constexpr int kKeySize = 16;
    using Block = std::array<uint8_t, kBlockSize>;
    using Key = std::array<uint8_t, kKeySize>;

    explicit Rc6(const Key& key);

    Block encryptBlock(const Block& plain) const;
    Block decryptBlock(const Block& cipher) const;

private:
    static constexpr int kRounds = 20;
    static constexpr int kRoundKeys = 2 * kRounds + 4;

    std::array<uint32_t, kRoundKeys> s_{};
};
