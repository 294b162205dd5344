#include "mifare_classic.h"

#include <algorithm>

#include "chip_file.h"

namespace vemo::sim {
namespace {

// Data blocks: who may read, write, increment, decrement (transfer, restore), by condition.
struct DataRights {
    int read, write, increment, decrement;
};
// Sector trailer: who may write key A, read / write the access bits, read / write key B.
struct TrailerRights {
    int write_a, read_access, write_access, read_b, write_b;
};

constexpr int A = 1, B = 2, AB = 3, NEVER = 0;

// Indexed by C1 C2 C3 read as a 3-bit number.
constexpr DataRights kDataRights[8] = {
    {AB, AB, AB, AB},           // 000 transport configuration
    {AB, NEVER, NEVER, AB},     // 001 value block, decrement only
    {AB, NEVER, NEVER, NEVER},  // 010
    {B, B, NEVER, NEVER},       // 011
    {AB, B, NEVER, NEVER},      // 100
    {B, NEVER, NEVER, NEVER},   // 101
    {AB, B, B, AB},             // 110 value block
    {NEVER, NEVER, NEVER, NEVER},
};
constexpr TrailerRights kTrailerRights[8] = {
    {A, A, NEVER, A, A},               // 000
    {A, A, A, A, A},                   // 001 transport configuration
    {NEVER, A, NEVER, A, NEVER},       // 010
    {B, AB, B, NEVER, B},              // 011
    {B, AB, NEVER, NEVER, B},          // 100
    {NEVER, AB, B, NEVER, NEVER},      // 101
    {NEVER, AB, NEVER, NEVER, NEVER},  // 110
    {NEVER, AB, NEVER, NEVER, NEVER},  // 111
};

// Transport configuration: keys A and B all ones, access bytes FF 07 80, user byte 69.
constexpr MifareClassic::Block kTransportTrailer = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07,
                                                    0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

MifareClassic::MifareClassic(Capacity capacity, std::array<std::uint8_t, 4> uid)
    : capacity_(capacity), uid_(uid) {
    blocks_.resize(block_count());
    for (std::size_t b = 0; b < blocks_.size(); ++b)
        blocks_[b] = factory_block(b);
}

std::size_t MifareClassic::sector_of(std::size_t block) {
    return block < 128 ? block / 4 : 32 + (block - 128) / 16;
}

std::size_t MifareClassic::first_block(std::size_t sector) {
    return sector < 32 ? sector * 4 : 128 + (sector - 32) * 16;
}

MifareClassic::Block MifareClassic::factory_block(std::size_t block) const {
    Block b{};
    if (block == 0) {
        std::copy(uid_.begin(), uid_.end(), b.begin());
        b[4] = uid_[0] ^ uid_[1] ^ uid_[2] ^ uid_[3];
        b[5] = capacity_ == Capacity::k1K ? 0x08 : 0x18;  // SAK
        b[6] = capacity_ == Capacity::k1K ? 0x04 : 0x02;  // ATQA, low byte first
        b[7] = 0x00;
        std::copy(manufacturer_data_.begin(), manufacturer_data_.end(), b.begin() + 8);
    } else if (block == trailer_of(sector_of(block))) {
        b = kTransportTrailer;
    }
    return b;
}

bool MifareClassic::access_bytes_valid(const std::uint8_t* a) {
    const int c1 = a[1] >> 4, c2 = a[2] & 0xF, c3 = a[2] >> 4;
    const int nc1 = a[0] & 0xF, nc2 = a[0] >> 4, nc3 = a[1] & 0xF;
    return (c1 ^ nc1) == 0xF && (c2 ^ nc2) == 0xF && (c3 ^ nc3) == 0xF;
}

std::optional<int> MifareClassic::access_condition(const Block& trailer, int group) {
    const std::uint8_t* a = trailer.data() + 6;
    if (!access_bytes_valid(a)) return std::nullopt;
    const int c1 = (a[1] >> (4 + group)) & 1;
    const int c2 = (a[2] >> group) & 1;
    const int c3 = (a[2] >> (4 + group)) & 1;
    return c1 << 2 | c2 << 1 | c3;
}

std::optional<std::int32_t> MifareClassic::value_of(const Block& b) {
    for (int i = 0; i < 4; ++i)
        if (b[i] != b[8 + i] || static_cast<std::uint8_t>(~b[i]) != b[4 + i]) return std::nullopt;
    if (b[12] != b[14] || b[13] != b[15] || static_cast<std::uint8_t>(~b[12]) != b[13])
        return std::nullopt;
    const std::uint32_t v = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                            std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    return static_cast<std::int32_t>(v);
}

MifareClassic::Block MifareClassic::make_value_block(std::int32_t value, std::uint8_t address) {
    Block b{};
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        b[i] = b[8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
        b[4 + i] = static_cast<std::uint8_t>(~b[i]);
    }
    b[12] = b[14] = address;
    b[13] = b[15] = static_cast<std::uint8_t>(~address);
    return b;
}

void MifareClassic::field(bool present) {
    state_ = present ? State::Idle : State::Off;
}

bool MifareClassic::wake() {
    if (state_ == State::Off) return false;
    state_ = State::Active;
    return true;
}

void MifareClassic::halt() {
    if (selected()) state_ = State::Halted;
}

std::optional<std::size_t> MifareClassic::authenticated_sector() const {
    if (state_ != State::Authenticated) return std::nullopt;
    return auth_sector_;
}

MifareClassic::Outcome MifareClassic::refuse(Outcome why) {
    if (state_ != State::Off) state_ = State::Idle;
    return why;
}

int MifareClassic::group_of(std::size_t block) const {
    const std::size_t offset = block - first_block(sector_of(block));
    return sector_of(block) < 32 ? static_cast<int>(offset) : static_cast<int>(offset / 5);
}

bool MifareClassic::key_b_readable(std::size_t sector) const {
    const auto c = access_condition(blocks_[trailer_of(sector)], 3);
    return c && (*c == 0 || *c == 1 || *c == 2);
}

bool MifareClassic::allowed(int keys, std::size_t sector) const {
    // A key B that can be read is data, not a key: it grants nothing.
    if (auth_key_b_) return (keys & B) && !key_b_readable(sector);
    return keys & A;
}

MifareClassic::Outcome MifareClassic::check(std::size_t block) const {
    if (!selected()) return Outcome::NotSelected;
    if (state_ != State::Authenticated || block >= blocks_.size() ||
        sector_of(block) != auth_sector_)
        return Outcome::NotAuthenticated;
    if (blocked(auth_sector_)) return Outcome::Denied;
    return Outcome::Ok;
}

bool MifareClassic::blocked(std::size_t sector) const {
    return !access_bytes_valid(blocks_[trailer_of(sector)].data() + 6);
}

MifareClassic::Outcome MifareClassic::authenticate(std::size_t sector, bool key_b, const Key& key) {
    if (!selected()) return Outcome::NotSelected;
    if (sector >= sector_count()) return refuse(Outcome::Denied);
    // Keys are checked whatever the access bits say: a blocked sector still authenticates.
    const Block& t = blocks_[trailer_of(sector)];
    const std::uint8_t* stored = t.data() + (key_b ? 10 : 0);
    if (!std::equal(key.begin(), key.end(), stored)) return refuse(Outcome::Denied);
    state_ = State::Authenticated;
    auth_sector_ = sector;
    auth_key_b_ = key_b;
    return Outcome::Ok;
}

MifareClassic::Outcome MifareClassic::read(std::size_t block, Block& out) {
    if (const Outcome o = check(block); o != Outcome::Ok) return refuse(o);
    const std::size_t sector = sector_of(block);
    const Block& b = blocks_[block];
    if (block != trailer_of(sector)) {
        const int c = *access_condition(blocks_[trailer_of(sector)], group_of(block));
        if (!allowed(kDataRights[c].read, sector)) return refuse(Outcome::Denied);
        out = b;
        return Outcome::Ok;
    }
    // Key A never reads back; the access bits and key B as their condition says, else zeros.
    const TrailerRights& r = kTrailerRights[*access_condition(b, 3)];
    out.fill(0);
    if (allowed(r.read_access, sector)) std::copy(b.begin() + 6, b.begin() + 10, out.begin() + 6);
    if (allowed(r.read_b, sector)) std::copy(b.begin() + 10, b.end(), out.begin() + 10);
    return Outcome::Ok;
}

MifareClassic::Outcome MifareClassic::write(std::size_t block, const Block& data) {
    if (const Outcome o = check(block); o != Outcome::Ok) return refuse(o);
    if (block == 0) return refuse(Outcome::Denied);  // the manufacturer block is read-only
    const std::size_t sector = sector_of(block);
    Block& b = blocks_[block];
    if (block != trailer_of(sector)) {
        const int c = *access_condition(blocks_[trailer_of(sector)], group_of(block));
        if (!allowed(kDataRights[c].write, sector)) return refuse(Outcome::Denied);
        b = data;
        return Outcome::Ok;
    }
    // Each part of the trailer is written only where its condition allows it.
    const TrailerRights& r = kTrailerRights[*access_condition(b, 3)];
    const bool key_a = allowed(r.write_a, sector), access = allowed(r.write_access, sector),
               key_b = allowed(r.write_b, sector);
    if (!key_a && !access && !key_b) return refuse(Outcome::Denied);
    // The chip does not check the access bits it is given: inconsistent ones are written like
    // any others and block the sector for good.
    if (key_a) std::copy(data.begin(), data.begin() + 6, b.begin());
    if (access) std::copy(data.begin() + 6, data.begin() + 10, b.begin() + 6);
    if (key_b) std::copy(data.begin() + 10, data.end(), b.begin() + 10);
    return Outcome::Ok;
}

MifareClassic::Outcome MifareClassic::change_value(std::size_t block, bool increment,
                                                   std::uint32_t operand) {
    if (const Outcome o = check(block); o != Outcome::Ok) return refuse(o);
    const std::size_t sector = sector_of(block);
    if (block == 0 || block == trailer_of(sector)) return refuse(Outcome::Denied);
    const int c = *access_condition(blocks_[trailer_of(sector)], group_of(block));
    const DataRights& r = kDataRights[c];
    if (!allowed(increment ? r.increment : r.decrement, sector)) return refuse(Outcome::Denied);
    const auto value = value_of(blocks_[block]);
    if (!value) return refuse(Outcome::NotValueBlock);
    const std::int64_t result =
        std::int64_t{*value} + (increment ? std::int64_t{operand} : -std::int64_t{operand});
    if (result < INT32_MIN || result > INT32_MAX) return refuse(Outcome::Overflow);
    blocks_[block] = make_value_block(static_cast<std::int32_t>(result), blocks_[block][12]);
    return Outcome::Ok;
}

std::unique_ptr<MifareClassic> MifareClassic::from_json(const json& s, Capacity capacity,
                                                        std::string& error) {
    chipfile::ByteVec uid, maker;
    if (!chipfile::hex_field(s, "uid", chipfile::exactly(4), chipfile::Need::Required, uid,
                             error) ||
        !chipfile::hex_field(s, "manufacturer_data", chipfile::exactly(8), chipfile::Need::Optional,
                             maker, error))
        return nullptr;
    auto chip = std::make_unique<MifareClassic>(
        capacity, std::array<std::uint8_t, 4>{uid[0], uid[1], uid[2], uid[3]});
    if (!maker.empty()) {
        std::copy(maker.begin(), maker.end(), chip->manufacturer_data_.begin());
        chip->blocks_[0] = chip->factory_block(0);
    }
    chipfile::NumberedRows blocks;
    if (!chipfile::numbered_rows(s, "blocks", "block", 1, chip->block_count() - 1,
                                 chipfile::exactly(16), blocks, error))
        return nullptr;
    for (const auto& [n, bytes] : blocks) {
        std::copy(bytes.begin(), bytes.end(), chip->blocks_[n].begin());
    }
    return chip;
}

json MifareClassic::save() const {
    json s;
    s["kind"] = capacity_ == Capacity::k1K ? "mifare-1k" : "mifare-4k";
    s["uid"] = hex_text(uid_.data(), uid_.size());
    s["manufacturer_data"] = hex_text(manufacturer_data_.data(), manufacturer_data_.size());
    json blocks = json::object();
    for (std::size_t b = 1; b < blocks_.size(); ++b)
        if (blocks_[b] != factory_block(b))
            blocks[std::to_string(b)] = hex_text(blocks_[b].data(), 16);
    s["blocks"] = blocks;
    return s;
}

namespace {

struct Registration {
    Registration() {
        register_contactless_kind("mifare-1k", [](const json& s, std::string& error) {
            return std::unique_ptr<ContactlessChip>(
                MifareClassic::from_json(s, MifareClassic::Capacity::k1K, error));
        });
        register_contactless_kind("mifare-4k", [](const json& s, std::string& error) {
            return std::unique_ptr<ContactlessChip>(
                MifareClassic::from_json(s, MifareClassic::Capacity::k4K, error));
        });
    }
} registration;

}  // namespace
}  // namespace vemo::sim
