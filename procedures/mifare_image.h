// A Mifare One card's memory as a dump found it: 16 bytes a block, and for each byte whether it
// was read.  A card never gives key A back (it reads as zeros), hides key B under most access
// conditions and keeps the blocks of a sector no key opens, so an image knows only part of some
// trailers and blocks; a write-back must never take the bytes it does not know for data.
//
// The file is text: comment lines starting with '#', then for each sector a line "+Sector: N"
// (N in decimal, in order) and its blocks, one line each, 32 hexadecimal digits with "--" for a
// byte that was not read.  A raw image (the 1024 or 4096 bytes of the card, block after block)
// is read too; it cannot tell a key from the zeros a card reads back, so every byte counts as
// known and the write-back's confirmation names the keys it holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "test_report.h"

namespace vemo::demo {

using MifareKey = std::array<std::uint8_t, 6>;

// Where the parts of a sector trailer lie.
inline constexpr int kKeyAAt = 0, kAccessAt = 6, kKeyBAt = 10, kKeySize = 6, kAccessSize = 4;

class MifareImage {
  public:
    explicit MifareImage(bool four_k = false);

    bool four_k() const { return four_k_; }
    int sectors() const;
    int blocks() const;
    // The 16 bytes of absolute block `absolute` (those not known are zeros).
    const std::uint8_t* block(int absolute) const { return bytes_.data() + absolute * 16; }
    // Whether the `count` bytes from `first` of block `absolute` are all known.
    bool known(int absolute, int first = 0, int count = 16) const;
    bool whole() const;
    // Stores `count` bytes at `first` of block `absolute`; they are known from now on.
    void set(int absolute, int first, const std::uint8_t* bytes, int count);
    // The trailer block of `sector`.
    int trailer(int sector) const;
    // A key of `sector`'s trailer, when the image knows it.
    std::optional<MifareKey> key_a(int sector) const;
    std::optional<MifareKey> key_b(int sector) const;

    bool operator==(const MifareImage& other) const = default;

  private:
    bool four_k_;
    std::vector<std::uint8_t> bytes_;
    std::vector<bool> known_;
};

// The image's file text; `comments` are written as '#' lines after the first one.
std::string mifare_image_file(const MifareImage& image, const std::vector<std::string>& comments);

// The image in a file's `content` (text or raw), or nothing with the reason in `error`.
std::optional<MifareImage> read_mifare_image(const std::string& content, Text& error);

// The largest file an image can be read from (a text image of a 4K card with long comments).
inline constexpr std::size_t kMaxMifareImageFile = 256 * 1024;

}  // namespace vemo::demo
