#include "des.h"

namespace vemo::sim::crypto {
namespace {

using u64 = std::uint64_t;

// The tables number bits from 1, the most significant bit first.
// clang-format off
constexpr std::uint8_t kIp[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,   60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6,   64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1,   59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5,   63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t kFp[64] = {
    40, 8, 48, 16, 56, 24, 64, 32,   39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30,   37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28,   35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26,   33, 1, 41, 9,  49, 17, 57, 25};
constexpr std::uint8_t kE[48] = {
    32, 1,  2,  3,  4,  5,    4,  5,  6,  7,  8,  9,
    8,  9,  10, 11, 12, 13,   12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21,   20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29,   28, 29, 30, 31, 32, 1};
constexpr std::uint8_t kP[32] = {
    16, 7,  20, 21, 29, 12, 28, 17,   1,  15, 23, 26, 5,  18, 31, 10,
    2,  8,  24, 14, 32, 27, 3,  9,    19, 13, 30, 6,  22, 11, 4,  25};
constexpr std::uint8_t kPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,    1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27,   19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,   7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29,   21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t kPc2[48] = {
    14, 17, 11, 24, 1,  5,    3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,    16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55,   30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53,   46, 42, 50, 36, 29, 32};
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// S-boxes: row (outer bits of the six) by column (inner four).
constexpr std::uint8_t kS[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};
// clang-format on

// `out_bits` bits: bit i (from the top) is bit table[i] of the `in_bits`-bit input.
u64 permute(u64 in, const std::uint8_t* table, int in_bits, int out_bits) {
    u64 out = 0;
    for (int i = 0; i < out_bits; ++i)
        out = (out << 1) | ((in >> (in_bits - table[i])) & 1);
    return out;
}

u64 load(const std::uint8_t* b) {
    u64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | b[i];
    return v;
}

Block store(u64 v) {
    Block b{};
    for (int i = 7; i >= 0; --i, v >>= 8)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    return b;
}

void subkeys(const std::uint8_t* key8, u64 (&k)[16]) {
    const u64 cd = permute(load(key8), kPc1, 64, 56);
    std::uint32_t c = static_cast<std::uint32_t>(cd >> 28) & 0x0FFFFFFF;
    std::uint32_t d = static_cast<std::uint32_t>(cd) & 0x0FFFFFFF;
    for (int r = 0; r < 16; ++r) {
        for (int s = 0; s < kShifts[r]; ++s) {
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        k[r] = permute((u64{c} << 28) | d, kPc2, 56, 48);
    }
}

std::uint32_t feistel(std::uint32_t r, u64 k) {
    const u64 x = permute(r, kE, 32, 48) ^ k;
    std::uint32_t s = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned six = static_cast<unsigned>(x >> (42 - 6 * i)) & 0x3F;
        const unsigned row = ((six >> 4) & 2) | (six & 1);
        const unsigned col = (six >> 1) & 0x0F;
        s = (s << 4) | kS[i][row * 16 + col];
    }
    return static_cast<std::uint32_t>(permute(s, kP, 32, 32));
}

Block crypt(const std::uint8_t* key8, const Block& in, bool decrypt) {
    u64 k[16];
    subkeys(key8, k);
    const u64 x = permute(load(in.data()), kIp, 64, 64);
    std::uint32_t l = static_cast<std::uint32_t>(x >> 32), r = static_cast<std::uint32_t>(x);
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t next = l ^ feistel(r, k[decrypt ? 15 - i : i]);
        l = r;
        r = next;
    }
    return store(permute((u64{r} << 32) | l, kFp, 64, 64));
}

}  // namespace

Block block_of(const std::uint8_t* bytes) {
    Block b{};
    for (std::size_t i = 0; i < 8; ++i)
        b[i] = bytes[i];
    return b;
}

Block des_encrypt(const std::uint8_t* key8, const Block& in) {
    return crypt(key8, in, false);
}

Block des_decrypt(const std::uint8_t* key8, const Block& in) {
    return crypt(key8, in, true);
}

Block tdes_encrypt(const Key& key, const Block& in) {
    return des_encrypt(key.data(), des_decrypt(key.data() + 8, des_encrypt(key.data(), in)));
}

Block tdes_decrypt(const Key& key, const Block& in) {
    return des_decrypt(key.data(), des_encrypt(key.data() + 8, des_decrypt(key.data(), in)));
}

Block retail_mac(const Key& key, const Bytes& data) {
    Bytes padded = data;
    padded.push_back(0x80);
    while (padded.size() % 8)
        padded.push_back(0x00);
    Block chain{};
    for (std::size_t at = 0; at < padded.size(); at += 8) {
        for (std::size_t i = 0; i < 8; ++i)
            chain[i] ^= padded[at + i];
        chain = des_encrypt(key.data(), chain);
    }
    return des_encrypt(key.data(), des_decrypt(key.data() + 8, chain));
}

Key diversify(const Key& key, const Block& data) {
    Block inverted{};
    for (std::size_t i = 0; i < 8; ++i)
        inverted[i] = static_cast<std::uint8_t>(~data[i]);
    const Block left = tdes_encrypt(key, data);
    const Block right = tdes_encrypt(key, inverted);
    Key out{};
    for (std::size_t i = 0; i < 8; ++i) {
        out[i] = left[i];
        out[8 + i] = right[i];
    }
    return out;
}

}  // namespace vemo::sim::crypto
