// Mifare Classic layout and block decoding: absolute block numbers, value blocks, access bits.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "texts/mifare_text.h"
#include "texts/result_text.h"

using namespace vemo::texts;

namespace {

using Block = std::array<std::uint8_t, 16>;

Block hex(const char* text) {
    Block b{};
    for (int i = 0; i < 16; ++i)
        b[i] = static_cast<std::uint8_t>(std::stoul(std::string(text + 3 * i, 2), nullptr, 16));
    return b;
}

}  // namespace

TEST(MifareLayout, AbsoluteBlocksAndBack) {
    struct Case {
        int sector, block, absolute;
    } cases[] = {{0, 0, 0}, {15, 3, 63}, {31, 3, 127}, {32, 0, 128}, {33, 4, 148}, {39, 15, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(mifare_absolute_block(c.sector, c.block), c.absolute);
        EXPECT_EQ(mifare_sector_of(c.absolute).sector, c.sector);
        EXPECT_EQ(mifare_sector_of(c.absolute).block, c.block);
    }
    EXPECT_EQ(mifare_card_blocks(false), 64);
    EXPECT_EQ(mifare_card_blocks(true), 256);
    EXPECT_TRUE(mifare_is_trailer(5, 3));
    EXPECT_FALSE(mifare_is_trailer(35, 3));
    EXPECT_TRUE(mifare_is_trailer(35, 15));
    EXPECT_EQ(mifare_access_group(7, 16), 1);
    EXPECT_EQ(mifare_access_group(15, 16), 3);
}

TEST(MifareBlocks, KindsAndTexts) {
    struct Case {
        const char* block;
        bool trailer, value_condition;
        BlockKind kind;
        const char* english;  // start of the tooltip
    } cases[] = {
        {"64 00 00 00 9B FF FF FF 64 00 00 00 04 FB 04 FB", false, false, BlockKind::Value,
         "Value block: 100 (0x00000064), address 04"},
        {"FE FF FF FF 01 00 00 00 FE FF FF FF 05 FA 05 FA", false, true, BlockKind::Value,
         "Value block: -2 (0xFFFFFFFE), address 05"},
        // The value copies disagree while the address bytes hold the format.
        {"64 00 00 00 9B FF FF FF 65 00 00 00 04 FB 04 FB", false, false, BlockKind::MalformedValue,
         "Malformed value block"},
        // Plain data in a block the trailer makes a value block.
        {"56 45 4D 4F 20 54 45 53 54 20 43 41 52 44 20 20", false, true, BlockKind::MalformedValue,
         "Malformed value block"},
        {"56 45 4D 4F 20 54 45 53 54 20 43 41 52 44 20 20", false, false, BlockKind::Data, ""},
        {"00 00 00 00 00 00 FF 07 80 69 FF FF FF FF FF FF", true, false, BlockKind::Trailer,
         "Sector trailer, access bits FF 07 80 69\nBlock 0 (000): read A|B, write A|B, "
         "increment A|B, decrement A|B"},
        {"00 00 00 00 00 00 FF 07 81 69 FF FF FF FF FF FF", true, false,
         BlockKind::MalformedTrailer, "Sector trailer, access bits FF 07 81 69\nMalformed access"},
    };
    for (const Case& c : cases) {
        const Block b = hex(c.block);
        const BlockKind kind = mifare_block_kind(b.data(), c.trailer, c.value_condition);
        EXPECT_EQ(kind, c.kind) << c.block;
        EXPECT_EQ(mifare_block_text(b.data(), kind, 4, Lang::English).rfind(c.english, 0), 0u)
            << mifare_block_text(b.data(), kind, 4, Lang::English);
    }
}

TEST(MifareBlocks, TrailerConditionsInWords) {
    // Sector 2 of the test card: block 0 a value block (110), blocks 1 and 2 plain (000), trailer
    // 011.
    const Block t = hex("FF FF FF FF FF FF 6E 17 89 69 FF FF FF FF FF FF");
    const AccessBits bits = mifare_access_bits(t.data());
    ASSERT_TRUE(bits.valid);
    EXPECT_EQ(bits.condition[0], 6);
    EXPECT_EQ(bits.condition[3], 3);
    EXPECT_TRUE(mifare_value_condition(bits.condition[0]));
    EXPECT_FALSE(mifare_value_condition(bits.condition[1]));
    const std::string en = mifare_block_text(t.data(), BlockKind::Trailer, 4, Lang::English);
    EXPECT_NE(en.find("Block 0 (110): read A|B, write B, increment B, decrement A|B"),
              std::string::npos)
        << en;
    EXPECT_NE(en.find("Trailer (011): key A write B; access bits read A|B, write B; key B read "
                      "never, write B"),
              std::string::npos)
        << en;
    const std::string zh = mifare_block_text(t.data(), BlockKind::Trailer, 16, Lang::Chinese);
    EXPECT_NE(zh.find("块0-4 (110): 读 A|B, 写 B, 增值 B, 减值 A|B\n块5-9 (000)"),
              std::string::npos)
        << zh;
}

// Key A reads key B back only under trailer conditions 000, 001 and 010.
TEST(MifareBlocks, KeyBReadableOnlyUnderTheFirstThreeTrailerConditions) {
    for (std::uint8_t c = 0; c < 8; ++c)
        EXPECT_EQ(mifare_key_b_readable(c), c <= 2) << int{c};
}

// The card's refusals (0x04) and what follows them (0x03) say that the card stopped; other
// results keep the common text.
TEST(MifareBlocks, CardResultTextsSayTheCardStops) {
    for (Lang lang : {Lang::English, Lang::Chinese}) {
        for (int code : {0x03, 0x04}) {
            const std::string text = mifare_card_result_text(code, lang);
            EXPECT_EQ(text.rfind(result_text(code, lang) + "\r\n\r\n", 0), 0u) << text;
            EXPECT_NE(
                text.find(code == 0x04 ? "0x03"
                                       : (lang == Lang::English ? "detected again" : "重新寻卡")),
                std::string::npos)
                << text;
        }
        for (int code : {0, 0x01, -201})
            EXPECT_EQ(mifare_card_result_text(code, lang), result_text(code, lang));
    }
}
