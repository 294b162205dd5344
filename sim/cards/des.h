// The block cipher the virtual cards and security modules compute with: DES (FIPS 46-3),
// two-key triple DES (encrypt with the left half, decrypt with the right, encrypt with the left),
// the ISO/IEC 9797-1 MAC algorithm 3 ("retail MAC") and the key diversification that derives a
// card's key from a master key.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vemo::sim::crypto {

using Block = std::array<std::uint8_t, 8>;
using Key = std::array<std::uint8_t, 16>;  // two-key triple DES: left half K1, right half K2
using Bytes = std::vector<std::uint8_t>;

Block des_encrypt(const std::uint8_t* key8, const Block& in);
Block des_decrypt(const std::uint8_t* key8, const Block& in);
Block tdes_encrypt(const Key& key, const Block& in);
Block tdes_decrypt(const Key& key, const Block& in);

// ISO/IEC 9797-1 padding method 2 (80, then zeros to a multiple of 8), DES CBC with K1 from a
// zero IV, the last block then decrypted with K2 and encrypted with K1: the 8-byte MAC.
Block retail_mac(const Key& key, const Bytes& data);

// The key for `data` under `key`: left half 3DES(key, data), right half 3DES(key, NOT data).
Key diversify(const Key& key, const Block& data);

Block block_of(const std::uint8_t* bytes);

}  // namespace vemo::sim::crypto
