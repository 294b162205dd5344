// The virtual cards' cipher against published and independently computed values.
#include <gtest/gtest.h>

#include "card_test_helpers.h"
#include "sim/cards/des.h"

namespace vemo::test {
namespace {

using namespace vemo::sim::crypto;

Block block(const std::string& text) {
    const Bytes b = hex(text);
    return block_of(b.data());
}

Key key(const std::string& text) {
    const Bytes b = hex(text);
    Key k{};
    std::copy(b.begin(), b.end(), k.begin());
    return k;
}

TEST(Crypto, DesKnownAnswers) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    // The textbook example, and FIPS 81 / NBS validation values.
    const Case cases[] = {
        {"13 34 57 79 9B BC DF F1", "01 23 45 67 89 AB CD EF", "85 E8 13 54 0F 0A B4 05"},
        {"01 23 45 67 89 AB CD EF", "4E 6F 77 20 69 73 20 74", "3F A4 0E 8A 98 4D 48 15"},
        {"01 01 01 01 01 01 01 01", "95 F8 A5 E5 DD 31 D9 00", "80 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        const Bytes k = hex(c.key);
        EXPECT_EQ(des_encrypt(k.data(), block(c.plain)), block(c.cipher)) << c.key;
        EXPECT_EQ(des_decrypt(k.data(), block(c.cipher)), block(c.plain)) << c.key;
    }
}

TEST(Crypto, TripleDesMacAndDiversification) {
    // Values computed with an independent implementation (OpenSSL des-ede, des-cbc).
    const Key k = key("01 23 45 67 89 AB CD EF FE DC BA 98 76 54 32 10");
    const Block p = block("01 23 45 67 89 AB CD EF");
    EXPECT_EQ(tdes_encrypt(k, p), block("1A 4D 67 2D CA 6C B3 35"));
    EXPECT_EQ(tdes_decrypt(k, block("1A 4D 67 2D CA 6C B3 35")), p);
    Bytes data;
    for (int i = 0; i < 20; ++i)
        data.push_back(static_cast<std::uint8_t>(i));
    EXPECT_EQ(retail_mac(k, data), block("CC 19 58 76 6D 02 2E F5"));
    EXPECT_EQ(diversify(k, p), key("1A 4D 67 2D CA 6C B3 35 1F D1 B0 2B 23 7A F9 AE"));
}

}  // namespace
}  // namespace vemo::test
