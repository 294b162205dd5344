// The memory layout of Mifare Classic cards (1K: 16 sectors of 4 blocks; 4K: 32 sectors of 4
// blocks, then 8 of 16) and what a block says: a value block's value, a sector trailer's access
// conditions in words, and whether either is malformed.
#pragma once

#include <cstdint>
#include <string>

#include "language.h"

namespace vemo::texts {

// Blocks of `sector` (4 below sector 32, 16 from 32 on).
int mifare_blocks_in_sector(int sector);
// The absolute block number of `block` in `sector`.
int mifare_absolute_block(int sector, int block);
// Sectors and blocks of a card: 16 / 64 for 1K, 40 / 256 for 4K.
int mifare_sectors(bool four_k);
int mifare_card_blocks(bool four_k);
// The sector holding absolute block `absolute`, and the block's number within it.
struct SectorBlock {
    int sector;
    int block;
};
SectorBlock mifare_sector_of(int absolute);
bool mifare_is_trailer(int sector, int block);

// The three access bits C1 C2 C3 of each of the four groups of a trailer (bytes 6..8); a group
// covers one block of a 4-block sector, or five blocks of a 16-block sector (the trailer is
// group 3).  `valid` is false when the stored complements do not match.
struct AccessBits {
    bool valid = false;
    std::uint8_t condition[4] = {};  // C1 << 2 | C2 << 1 | C3
};
AccessBits mifare_access_bits(const std::uint8_t* trailer);
// The access group of `block` in a sector of `blocks` blocks.
int mifare_access_group(int block, int blocks);
// Whether the data-block condition makes the block a value block (110 and 001).
bool mifare_value_condition(std::uint8_t condition);
// Whether key A reads key B back under the trailer condition (000, 001, 010): key B is then
// data, not a key.  Under the other conditions key B reads back as zeros, as key A always does.
bool mifare_key_b_readable(std::uint8_t trailer_condition);
// A condition as its three bits C1 C2 C3 ("011").
std::string mifare_condition_text(std::uint8_t condition);

enum class BlockKind { Data, Value, MalformedValue, Trailer, MalformedTrailer };

// What a block holds: the value format (value, complement, value; address, complement, address,
// complement) makes a value block; a block whose access condition is a value block's
// (`value_condition`), or that carries half the format, and fails it is a malformed value block.
BlockKind mifare_block_kind(const std::uint8_t* block, bool is_trailer, bool value_condition);
// The signed value of a well-formed value block (least significant byte first).
std::int32_t mifare_value(const std::uint8_t* block);

// Words for a cell's tooltip: "Value block: 100 (0x00000064), address 04", a malformed value
// block, or the trailer's conditions for its sector's groups, one line each.
std::string mifare_block_text(const std::uint8_t* block, BlockKind kind, int blocks_in_sector,
                              Lang lang);

// The message for the result of a command to the card: the common result text and, for the
// unit's 0x04 and 0x03, what follows a card's refusal.  A card that refuses a command (a failed
// authentication, say) stops, as a real one halts, and every command gets 0x03 until the card is
// detected again.
std::string mifare_card_result_text(int code, Lang lang);

}  // namespace vemo::texts
