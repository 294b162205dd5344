#include "mifare_text.h"

#include <cstdio>
#include <cstring>

#include "result_text.h"

namespace vemo::texts {
namespace {

constexpr int kSmallSectors = 32;  // 4-block sectors of a 4K card

// Who may do what, by data-block condition: read, write, increment, decrement/transfer/restore.
constexpr const char* kDataRights[8][4] = {
    {"AB", "AB", "AB", "AB"}, {"AB", "-", "-", "AB"}, {"AB", "-", "-", "-"},  {"B", "B", "-", "-"},
    {"AB", "B", "-", "-"},    {"B", "-", "-", "-"},   {"AB", "B", "B", "AB"}, {"-", "-", "-", "-"},
};
// By trailer condition: key A write, access bits read, access bits write, key B read, key B
// write (key A is never readable).
constexpr const char* kTrailerRights[8][5] = {
    {"A", "A", "-", "A", "A"},  {"A", "A", "A", "A", "A"},  {"-", "A", "-", "A", "-"},
    {"B", "AB", "B", "-", "B"}, {"B", "AB", "-", "-", "B"}, {"-", "AB", "B", "-", "-"},
    {"-", "AB", "-", "-", "-"}, {"-", "AB", "-", "-", "-"},
};

const char* who(const char* code, Lang lang) {
    if (std::strcmp(code, "AB") == 0) return "A|B";
    if (std::strcmp(code, "-") == 0) return lang == Lang::English ? "never" : "禁止";
    return code;
}

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

bool value_part_ok(const std::uint8_t* b) {
    const std::uint32_t v = le32(b);
    return le32(b + 8) == v && le32(b + 4) == static_cast<std::uint32_t>(~v);
}

bool address_part_ok(const std::uint8_t* b) {
    return b[12] == b[14] && b[13] == b[15] && b[13] == static_cast<std::uint8_t>(~b[12]);
}

}  // namespace

std::string mifare_condition_text(std::uint8_t c) {
    return {static_cast<char>('0' + (c >> 2 & 1)), static_cast<char>('0' + (c >> 1 & 1)),
            static_cast<char>('0' + (c & 1))};
}

int mifare_blocks_in_sector(int sector) {
    return sector < kSmallSectors ? 4 : 16;
}

int mifare_absolute_block(int sector, int block) {
    return sector < kSmallSectors ? sector * 4 + block
                                  : kSmallSectors * 4 + (sector - kSmallSectors) * 16 + block;
}

int mifare_sectors(bool four_k) {
    return four_k ? 40 : 16;
}

int mifare_card_blocks(bool four_k) {
    return four_k ? 256 : 64;
}

SectorBlock mifare_sector_of(int absolute) {
    if (absolute < kSmallSectors * 4) return {absolute / 4, absolute % 4};
    const int rest = absolute - kSmallSectors * 4;
    return {kSmallSectors + rest / 16, rest % 16};
}

bool mifare_is_trailer(int sector, int block) {
    return block == mifare_blocks_in_sector(sector) - 1;
}

AccessBits mifare_access_bits(const std::uint8_t* trailer) {
    const std::uint8_t b6 = trailer[6], b7 = trailer[7], b8 = trailer[8];
    const unsigned c1 = b7 >> 4, c2 = b8 & 0x0F, c3 = b8 >> 4;
    AccessBits bits;
    bits.valid =
        (b6 & 0x0F) == (~c1 & 0x0F) && (b6 >> 4) == (~c2 & 0x0F) && (b7 & 0x0F) == (~c3 & 0x0F);
    for (int g = 0; g < 4; ++g)
        bits.condition[g] =
            static_cast<std::uint8_t>((c1 >> g & 1) << 2 | (c2 >> g & 1) << 1 | (c3 >> g & 1));
    return bits;
}

int mifare_access_group(int block, int blocks) {
    if (blocks == 4) return block;
    return block == blocks - 1 ? 3 : block / 5;
}

bool mifare_value_condition(std::uint8_t condition) {
    return condition == 6 || condition == 1;
}

bool mifare_key_b_readable(std::uint8_t trailer_condition) {
    return trailer_condition <= 2;
}

BlockKind mifare_block_kind(const std::uint8_t* block, bool is_trailer, bool value_condition) {
    if (is_trailer)
        return mifare_access_bits(block).valid ? BlockKind::Trailer : BlockKind::MalformedTrailer;
    const bool value = value_part_ok(block), address = address_part_ok(block);
    if (value && address) return BlockKind::Value;
    if (value_condition || value != address) return BlockKind::MalformedValue;
    return BlockKind::Data;
}

std::int32_t mifare_value(const std::uint8_t* block) {
    return static_cast<std::int32_t>(le32(block));
}

std::string mifare_block_text(const std::uint8_t* block, BlockKind kind, int blocks_in_sector,
                              Lang lang) {
    const bool en = lang == Lang::English;
    char buf[160];
    switch (kind) {
        case BlockKind::Data:
            return {};
        case BlockKind::Value:
            std::snprintf(
                buf, sizeof buf,
                en ? "Value block: %d (0x%08X), address %02X" : "值块: %d (0x%08X), 地址 %02X",
                static_cast<int>(mifare_value(block)), le32(block), block[12]);
            return buf;
        case BlockKind::MalformedValue:
            return en ? "Malformed value block: the value, its complement and the address bytes "
                        "do not agree"
                      : "值块格式错误: 值、值的反码与地址字节不一致";
        case BlockKind::Trailer:
        case BlockKind::MalformedTrailer:
            break;
    }
    std::snprintf(buf, sizeof buf,
                  en ? "Sector trailer, access bits %02X %02X %02X %02X"
                     : "扇区尾块, 控制位 %02X %02X %02X %02X",
                  block[6], block[7], block[8], block[9]);
    std::string text = buf;
    const AccessBits bits = mifare_access_bits(block);
    if (!bits.valid)
        return text + (en ? "\nMalformed access bits: the stored complements do not match; the "
                            "unit will refuse the sector"
                          : "\n控制位格式错误: 控制位与其反码不一致, 该扇区将无法使用");
    for (int g = 0; g < 3; ++g) {
        const char* const* r = kDataRights[bits.condition[g]];
        char range[24];
        if (blocks_in_sector == 4)
            std::snprintf(range, sizeof range, en ? "Block %d" : "块%d", g);
        else
            std::snprintf(range, sizeof range, en ? "Blocks %d-%d" : "块%d-%d", g * 5, g * 5 + 4);
        std::snprintf(buf, sizeof buf,
                      en ? "\n%s (%s): read %s, write %s, increment %s, decrement %s"
                         : "\n%s (%s): 读 %s, 写 %s, 增值 %s, 减值 %s",
                      range, mifare_condition_text(bits.condition[g]).c_str(), who(r[0], lang),
                      who(r[1], lang), who(r[2], lang), who(r[3], lang));
        text += buf;
    }
    const char* const* t = kTrailerRights[bits.condition[3]];
    std::snprintf(buf, sizeof buf,
                  en ? "\nTrailer (%s): key A write %s; access bits read %s, write %s; key B read "
                       "%s, write %s"
                     : "\n尾块 (%s): 密码A 写 %s; 控制位 读 %s, 写 %s; 密码B 读 %s, 写 %s",
                  mifare_condition_text(bits.condition[3]).c_str(), who(t[0], lang),
                  who(t[1], lang), who(t[2], lang), who(t[3], lang), who(t[4], lang));
    return text + buf;
}

std::string mifare_card_result_text(int code, Lang lang) {
    const bool en = lang == Lang::English;
    std::string text = result_text(code, lang);
    if (code == 0x04)
        text += en ? "\r\n\r\nThe card stops when it refuses a command (a failed authentication, "
                     "say): every command gives 0x03 until the card is detected again"
                   : "\r\n\r\n卡片拒绝命令(如密码检验失败)后即停止工作: 重新寻卡之前, "
                     "每条命令都返回 0x03";
    else if (code == 0x03)
        text += en ? "\r\n\r\nNo card is selected: none is in the field, or the card stopped after "
                     "a failed authentication (or another command it refused) and waits to be "
                     "detected again"
                   : "\r\n\r\n没有选中的卡片: 射频区内无卡, 或卡片在密码检验失败(或拒绝其他命令)后"
                     "已停止工作, 需重新寻卡";
    return text;
}

}  // namespace vemo::texts
