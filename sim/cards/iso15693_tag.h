// ISO 15693 vicinity tags: an 8-byte UID, blocks of 4 bytes that can be locked one by one, the
// application family identifier (AFI) and the data storage format identifier (DSFID) with their
// own locks, and the ready / selected states of ISO 15693-3.
//
// Card file section: {"kind": "iso15693", "uid": "E0 04 ...", "blocks": 28, "afi": "00",
//                     "afi_locked": false, "dsfid": "00", "dsfid_locked": false,
//                     "ic_reference": "01", "data": {"0": "4 bytes", ...}, "locked_blocks": [3]}
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "card.h"

namespace vemo::sim {

class Iso15693Tag : public ContactlessChip {
  public:
    using Block = std::array<std::uint8_t, 4>;
    using Uid = std::array<std::uint8_t, 8>;

    // Error codes of ISO 15693-3, as the tag answers them (0: no error).
    enum Error : std::uint8_t {
        kOk = 0x00,
        kNotSupported = 0x01,
        kNotRecognised = 0x02,
        kOptionNotSupported = 0x03,
        kUnknownError = 0x0F,
        kBlockNotAvailable = 0x10,
        kAlreadyLocked = 0x11,
        kLocked = 0x12,
        kNotProgrammed = 0x13,
        kNotLocked = 0x14,
    };

    Iso15693Tag(Uid uid, std::size_t blocks);
    static std::unique_ptr<Iso15693Tag> from_json(const json& section, std::string& error);
    json save() const override;

    // Not a ISO 14443 card: the unit's type detection cannot name it.
    std::uint8_t type_code() const override { return 0xFF; }
    // Entering or leaving the field, the tag is ready: not selected.
    void field(bool present) override {
        (void)present;
        selected_ = false;
    }

    // The UID most significant byte first (E0, the manufacturer code, then the serial number).
    const Uid& uid() const { return uid_; }
    bool selected() const { return selected_; }
    // Select with `matches` false is a select for another tag: a selected tag returns to ready.
    void select(bool matches) { selected_ = matches; }

    Error read_block(std::size_t n, Block& out) const;
    Error write_block(std::size_t n, const Block& data);
    Error lock_block(std::size_t n);
    // Block security status: 0x01 when the block is locked, 0x00 otherwise.
    Error security_status(std::size_t n, std::uint8_t& out) const;
    Error write_afi(std::uint8_t afi);
    Error lock_afi();
    Error write_dsfid(std::uint8_t dsfid);
    Error lock_dsfid();
    // Get system information, the reply without its error flag byte: flags, information flags,
    // UID, DSFID, AFI, memory size (blocks - 1, block size - 1), IC reference.
    std::array<std::uint8_t, 15> system_information() const;

  private:
    Uid uid_;
    std::vector<Block> blocks_;
    std::vector<bool> locked_;
    std::uint8_t afi_ = 0, dsfid_ = 0, ic_reference_ = 0x01;
    bool afi_locked_ = false, dsfid_locked_ = false;
    bool selected_ = false;
};

}  // namespace vemo::sim
