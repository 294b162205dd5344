#include "iso15693_tag.h"

#include "chip_file.h"
#include "memory_chip.h"

namespace vemo::sim {

Iso15693Tag::Iso15693Tag(Uid uid, std::size_t blocks)
    : uid_(uid), blocks_(blocks, Block{}), locked_(blocks, false) {}

Iso15693Tag::Error Iso15693Tag::read_block(std::size_t n, Block& out) const {
    if (n >= blocks_.size()) return kBlockNotAvailable;
    out = blocks_[n];
    return kOk;
}

Iso15693Tag::Error Iso15693Tag::write_block(std::size_t n, const Block& data) {
    if (n >= blocks_.size()) return kBlockNotAvailable;
    if (locked_[n]) return kLocked;
    blocks_[n] = data;
    return kOk;
}

Iso15693Tag::Error Iso15693Tag::lock_block(std::size_t n) {
    if (n >= blocks_.size()) return kBlockNotAvailable;
    if (locked_[n]) return kAlreadyLocked;
    locked_[n] = true;
    return kOk;
}

Iso15693Tag::Error Iso15693Tag::security_status(std::size_t n, std::uint8_t& out) const {
    if (n >= blocks_.size()) return kBlockNotAvailable;
    out = locked_[n] ? 0x01 : 0x00;
    return kOk;
}

Iso15693Tag::Error Iso15693Tag::write_afi(std::uint8_t afi) {
    if (afi_locked_) return kLocked;
    afi_ = afi;
    return kOk;
}

Iso15693Tag::Error Iso15693Tag::lock_afi() {
    if (afi_locked_) return kAlreadyLocked;
    afi_locked_ = true;
    return kOk;
}

Iso15693Tag::Error Iso15693Tag::write_dsfid(std::uint8_t dsfid) {
    if (dsfid_locked_) return kLocked;
    dsfid_ = dsfid;
    return kOk;
}

Iso15693Tag::Error Iso15693Tag::lock_dsfid() {
    if (dsfid_locked_) return kAlreadyLocked;
    dsfid_locked_ = true;
    return kOk;
}

std::array<std::uint8_t, 15> Iso15693Tag::system_information() const {
    std::array<std::uint8_t, 15> info{};
    info[0] = 0x00;  // response flags: no error
    info[1] = 0x0F;  // DSFID, AFI, memory size and IC reference follow
    std::copy(uid_.begin(), uid_.end(), info.begin() + 2);
    info[10] = dsfid_;
    info[11] = afi_;
    info[12] = static_cast<std::uint8_t>(blocks_.size() - 1);
    info[13] = 0x03;  // block size - 1
    info[14] = ic_reference_;
    return info;
}

std::unique_ptr<Iso15693Tag> Iso15693Tag::from_json(const json& s, std::string& error) {
    chipfile::ByteVec uid, byte;
    if (!chipfile::hex_field(s, "uid", chipfile::exactly(8), chipfile::Need::Required, uid, error))
        return nullptr;
    const json blocks_field = s.value("blocks", json(28));
    if (!blocks_field.is_number_unsigned() || blocks_field.get<std::size_t>() < 1 ||
        blocks_field.get<std::size_t>() > 256) {
        error = "\"blocks\" must be a number of blocks from 1 to 256";
        return nullptr;
    }
    Uid u{};
    std::copy(uid.begin(), uid.end(), u.begin());
    auto tag = std::make_unique<Iso15693Tag>(u, blocks_field.get<std::size_t>());
    for (const char* key : {"afi", "dsfid", "ic_reference"}) {
        byte.clear();
        if (!chipfile::hex_field(s, key, chipfile::exactly(1), chipfile::Need::Optional, byte,
                                 error))
            return nullptr;
        if (byte.empty()) continue;
        (key[0] == 'a' ? tag->afi_ : key[0] == 'd' ? tag->dsfid_ : tag->ic_reference_) = byte[0];
    }
    if (!chipfile::flag(s, "afi_locked", tag->afi_locked_, error) ||
        !chipfile::flag(s, "dsfid_locked", tag->dsfid_locked_, error))
        return nullptr;
    chipfile::NumberedRows data;
    if (!chipfile::numbered_rows(s, "data", "block", 0, tag->blocks_.size() - 1,
                                 chipfile::exactly(4), data, error))
        return nullptr;
    for (const auto& [n, bytes] : data)
        std::copy(bytes.begin(), bytes.end(), tag->blocks_[n].begin());
    if (!memory::load_addresses(s, "locked_blocks", tag->blocks_.size(), tag->locked_, error))
        return nullptr;
    return tag;
}

json Iso15693Tag::save() const {
    json s;
    s["kind"] = "iso15693";
    s["uid"] = hex_text(uid_.data(), uid_.size());
    s["blocks"] = blocks_.size();
    s["afi"] = hex_text(&afi_, 1);
    s["afi_locked"] = afi_locked_;
    s["dsfid"] = hex_text(&dsfid_, 1);
    s["dsfid_locked"] = dsfid_locked_;
    s["ic_reference"] = hex_text(&ic_reference_, 1);
    json data = json::object();
    for (std::size_t n = 0; n < blocks_.size(); ++n)
        if (blocks_[n] != Block{}) data[std::to_string(n)] = hex_text(blocks_[n].data(), 4);
    s["data"] = data;
    s["locked_blocks"] = memory::save_addresses(locked_);
    return s;
}

namespace {

struct Registration {
    Registration() {
        register_contactless_kind("iso15693", [](const json& s, std::string& error) {
            return std::unique_ptr<ContactlessChip>(Iso15693Tag::from_json(s, error));
        });
    }
} registration;

}  // namespace
}  // namespace vemo::sim
