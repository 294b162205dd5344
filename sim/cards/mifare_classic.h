// Mifare Classic 1K and 4K chips: blocks of 16 bytes in sectors, each sector closed by a
// trailer holding key A, the access bits and key B.  The 1K chip has 16 sectors of 4 blocks; the
// 4K chip 32 sectors of 4 blocks and 8 sectors of 16.  Block 0 is the manufacturer block
// (serial number, its check byte, SAK, ATQA), written once at the factory.
//
// Card file section: {"kind": "mifare-1k" | "mifare-4k", "uid": "A4 3C 91 5E",
//                     "manufacturer_data": "8 bytes" (optional),
//                     "blocks": {"4": "16 bytes", ...}}
// Blocks not named hold zeros, trailers the transport configuration (keys FF..FF, access bits
// FF 07 80, user byte 69).  `save` writes the blocks that differ from that.
//
// Access bits are stored twice, once inverted.  When the two copies disagree (a trailer
// written with inconsistent access bits, or a card file that holds one) the sector is blocked
// for good: its keys still authenticate, every read, write and value operation is refused.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card.h"

namespace vemo::sim {

class MifareClassic : public ContactlessChip {
  public:
    enum class Capacity { k1K, k4K };
    using Block = std::array<std::uint8_t, 16>;
    using Key = std::array<std::uint8_t, 6>;

    // Why a command was refused.  Every refusal is a NAK: the chip drops its authentication
    // and returns to the idle state, so the next command needs a new selection.
    enum class Outcome { Ok, NotSelected, NotAuthenticated, Denied, NotValueBlock, Overflow };

    MifareClassic(Capacity capacity, std::array<std::uint8_t, 4> uid);
    static std::unique_ptr<MifareClassic> from_json(const json& section, Capacity capacity,
                                                    std::string& error);
    json save() const override;

    std::uint8_t type_code() const override { return capacity_ == Capacity::k1K ? 0x31 : 0x32; }
    void field(bool present) override;
    void detected() override { wake(); }

    Capacity capacity() const { return capacity_; }
    const std::array<std::uint8_t, 4>& uid() const { return uid_; }
    std::size_t block_count() const { return capacity_ == Capacity::k1K ? 64 : 256; }
    std::size_t sector_count() const { return capacity_ == Capacity::k1K ? 16 : 40; }

    static std::size_t sector_of(std::size_t block);
    static std::size_t first_block(std::size_t sector);
    static std::size_t blocks_in(std::size_t sector) { return sector < 32 ? 4 : 16; }
    static std::size_t trailer_of(std::size_t sector) {
        return first_block(sector) + blocks_in(sector) - 1;
    }

    // Request-all, anticollision and select: an idle or halted chip in the field answers.
    bool wake();
    bool selected() const { return state_ == State::Active || state_ == State::Authenticated; }
    std::optional<std::size_t> authenticated_sector() const;
    // Three-pass authentication of `sector` with key A or key B.
    Outcome authenticate(std::size_t sector, bool key_b, const Key& key);
    Outcome read(std::size_t block, Block& out);
    Outcome write(std::size_t block, const Block& data);
    // Increment or decrement of a value block by `operand`, the result transferred back into the
    // same block.  A result outside the signed 32-bit range is refused.
    Outcome change_value(std::size_t block, bool increment, std::uint32_t operand);
    void halt();

    // The value held by a block in value-block format, nullopt when the block is not one.
    static std::optional<std::int32_t> value_of(const Block& block);
    static Block make_value_block(std::int32_t value, std::uint8_t address);
    // The access condition (C1 C2 C3 as a 3-bit number) of block group 0..3 in a trailer's access
    // bytes, nullopt when the bytes are not consistent.
    static std::optional<int> access_condition(const Block& trailer, int group);
    static bool access_bytes_valid(const std::uint8_t* bytes);
    // Whether the sector's access bits are inconsistent.
    bool blocked(std::size_t sector) const;

  private:
    enum class State { Off, Idle, Active, Authenticated, Halted };
    enum Keys : int { kNone = 0, kA = 1, kB = 2, kAB = 3 };

    Outcome refuse(Outcome why);
    Outcome check(std::size_t block) const;
    int group_of(std::size_t block) const;
    bool key_b_readable(std::size_t sector) const;
    // Whether the authenticated key belongs to the key set `keys`.
    bool allowed(int keys, std::size_t sector) const;
    Block factory_block(std::size_t block) const;

    Capacity capacity_;
    std::array<std::uint8_t, 4> uid_;
    std::array<std::uint8_t, 8> manufacturer_data_{0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};
    std::vector<Block> blocks_;
    State state_ = State::Off;
    std::size_t auth_sector_ = 0;
    bool auth_key_b_ = false;
};

}  // namespace vemo::sim
