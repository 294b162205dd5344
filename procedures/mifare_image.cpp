#include "mifare_image.h"

#include <algorithm>
#include <cstdio>

#include "texts/mifare_text.h"

namespace vemo::demo {
namespace {

using namespace vemo::texts;

constexpr std::size_t kRaw1K = 1024, kRaw4K = 4096;
constexpr char kSectorLine[] = "+Sector:";

template <class... A>
Text format(const Pair& p, A... args) {
    char zh[400], en[400];
    std::snprintf(zh, sizeof zh, p.zh, args...);
    std::snprintf(en, sizeof en, p.en, args...);
    return {zh, en};
}

constexpr Pair kNotAnImage{
    "文件有 %zu 字节: 它不是映像文本, 而原始映像应为 1024 字节 (S50) 或 4096 字节 (S70)",
    "The file holds %zu bytes: it is no image text, and a raw image holds 1024 bytes (S50) or "
    "4096 (S70)"};
constexpr Pair kSectorExpected{"第 %d 行: 此处应为 \"+Sector: %d\"",
                               "Line %d: \"+Sector: %d\" expected here"};
constexpr Pair kBadBlockLine{
    "第 %d 行: 一个块为 32 个十六进制数字, 未读出的字节写作 \"--\"",
    "Line %d: a block is 32 hexadecimal digits, \"--\" for a byte that was not read"};
constexpr Pair kShortSector{"第 %d 行: 第 %d 扇区应有 %d 个块", "Line %d: sector %d has %d blocks"};
constexpr Pair kWrongSectors{"映像有 %d 个扇区, 而卡片有 16 个 (S50) 或 40 个 (S70)",
                             "The image holds %d sectors; a card has 16 (S50) or 40 (S70)"};

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

struct Row {
    std::array<std::uint8_t, 16> bytes{};
    std::array<bool, 16> known{};
};

// One block line: pairs of hexadecimal digits or "--".
std::optional<Row> block_row(const std::string& line) {
    if (line.size() != 32) return std::nullopt;
    Row row;
    for (int i = 0; i < 16; ++i) {
        const char hi = line[2 * i], lo = line[2 * i + 1];
        if (hi == '-' && lo == '-') continue;
        const int h = nibble(hi), l = nibble(lo);
        if (h < 0 || l < 0) return std::nullopt;
        row.bytes[i] = static_cast<std::uint8_t>(h << 4 | l);
        row.known[i] = true;
    }
    return row;
}

std::optional<MifareImage> read_text(const std::string& content, Text& error) {
    std::vector<Row> rows;
    int sectors = 0, blocks_here = 0, line_no = 0;
    std::size_t at = 0;
    while (at <= content.size()) {
        const std::size_t end = std::min(content.find('\n', at), content.size());
        const std::string line = trimmed(content.substr(at, end - at));
        at = end + 1;
        ++line_no;
        if (line.empty() || line[0] == '#') continue;
        const bool sector_line = line.rfind(kSectorLine, 0) == 0;
        // Sector N ends with its last block; the next line must open sector N + 1.
        if (sectors > 0 && blocks_here < mifare_blocks_in_sector(sectors - 1) && sector_line) {
            error =
                format(kShortSector, line_no, sectors - 1, mifare_blocks_in_sector(sectors - 1));
            return std::nullopt;
        }
        if (sector_line) {
            const std::string number = trimmed(line.substr(sizeof kSectorLine - 1));
            if (number != std::to_string(sectors) || sectors >= 40) {
                error = format(kSectorExpected, line_no, sectors);
                return std::nullopt;
            }
            ++sectors;
            blocks_here = 0;
            continue;
        }
        if (sectors == 0 || blocks_here == mifare_blocks_in_sector(sectors - 1)) {
            error = format(kSectorExpected, line_no, sectors);
            return std::nullopt;
        }
        const auto row = block_row(line);
        if (!row) {
            error = format(kBadBlockLine, line_no);
            return std::nullopt;
        }
        rows.push_back(*row);
        ++blocks_here;
    }
    if (sectors > 0 && blocks_here < mifare_blocks_in_sector(sectors - 1)) {
        error = format(kShortSector, line_no, sectors - 1, mifare_blocks_in_sector(sectors - 1));
        return std::nullopt;
    }
    if (sectors != 16 && sectors != 40) {
        error = format(kWrongSectors, sectors);
        return std::nullopt;
    }
    MifareImage image(sectors == 40);
    for (int b = 0; b < image.blocks(); ++b)
        for (int i = 0; i < 16; ++i)
            if (rows[b].known[i]) image.set(b, i, &rows[b].bytes[i], 1);
    return image;
}

}  // namespace

MifareImage::MifareImage(bool four_k)
    : four_k_(four_k),
      bytes_(static_cast<std::size_t>(mifare_card_blocks(four_k)) * 16, 0),
      known_(bytes_.size(), false) {}

int MifareImage::sectors() const {
    return mifare_sectors(four_k_);
}

int MifareImage::blocks() const {
    return mifare_card_blocks(four_k_);
}

bool MifareImage::known(int absolute, int first, int count) const {
    const auto begin = known_.begin() + absolute * 16 + first;
    return std::all_of(begin, begin + count, [](bool k) { return k; });
}

bool MifareImage::whole() const {
    return std::all_of(known_.begin(), known_.end(), [](bool k) { return k; });
}

void MifareImage::set(int absolute, int first, const std::uint8_t* bytes, int count) {
    const std::size_t at = static_cast<std::size_t>(absolute) * 16 + first;
    std::copy(bytes, bytes + count, bytes_.begin() + static_cast<long>(at));
    std::fill(known_.begin() + static_cast<long>(at),
              known_.begin() + static_cast<long>(at) + count, true);
}

int MifareImage::trailer(int sector) const {
    return mifare_absolute_block(sector, mifare_blocks_in_sector(sector) - 1);
}

std::optional<MifareKey> MifareImage::key_a(int sector) const {
    const int t = trailer(sector);
    if (!known(t, kKeyAAt, kKeySize)) return std::nullopt;
    MifareKey k;
    std::copy(block(t) + kKeyAAt, block(t) + kKeyAAt + kKeySize, k.begin());
    return k;
}

std::optional<MifareKey> MifareImage::key_b(int sector) const {
    const int t = trailer(sector);
    if (!known(t, kKeyBAt, kKeySize)) return std::nullopt;
    MifareKey k;
    std::copy(block(t) + kKeyBAt, block(t) + kKeyBAt + kKeySize, k.begin());
    return k;
}

std::string mifare_image_file(const MifareImage& image, const std::vector<std::string>& comments) {
    std::string text = std::string("# Mifare One ") + (image.four_k() ? "S70" : "S50") +
                       " card image: 16 bytes a block, \"--\" for a byte that was not read\n";
    for (const std::string& c : comments)
        text += "# " + c + "\n";
    for (int s = 0; s < image.sectors(); ++s) {
        text += std::string(kSectorLine) + " " + std::to_string(s) + "\n";
        for (int b = 0; b < mifare_blocks_in_sector(s); ++b) {
            const int absolute = mifare_absolute_block(s, b);
            for (int i = 0; i < 16; ++i) {
                char pair[3] = "--";
                if (image.known(absolute, i, 1))
                    std::snprintf(pair, sizeof pair, "%02X", image.block(absolute)[i]);
                text += pair;
            }
            text += "\n";
        }
    }
    return text;
}

std::optional<MifareImage> read_mifare_image(const std::string& content, Text& error) {
    // A card's maker's block holds control bytes (its SAK and ATQA), a text holds none.
    const bool text = std::none_of(content.begin(), content.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F;
    });
    if (text && !content.empty()) return read_text(content, error);
    if (content.size() != kRaw1K && content.size() != kRaw4K) {
        error = format(kNotAnImage, content.size());
        return std::nullopt;
    }
    MifareImage image(content.size() == kRaw4K);
    for (int b = 0; b < image.blocks(); ++b)
        image.set(b, 0, reinterpret_cast<const std::uint8_t*>(content.data()) + b * 16, 16);
    return image;
}

}  // namespace vemo::demo
