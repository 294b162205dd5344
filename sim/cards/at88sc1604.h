// AT88SC1604 secure memory: 2048 bytes (0x000..0x7FF) in four application zones, each with a
// zone password and a zone erase password, plus the main password.  Two layouts exist, as the
// operators' program shows them:
//
//   both     0x000 fabrication zone (2), 0x002 issuer zone (8), 0x00A main password (2),
//            0x00C its attempts counter (1), 0x00D code protected zone (8),
//            zone 1: 0x015 password, 0x017 attempts, 0x018 erase password, 0x01A attempts,
//                    0x01B data
//   unequal  zone 1 data 0x01B..0x4C5 (1195 bytes); zones 2, 3, 4 at 0x4C6, 0x5CB, 0x6D0:
//            password (2), erase password (2), erase attempts (1), 256 bytes of data;
//            test zone 0x7D5 (2), fuse area 0x7D7..0x7FE, last byte 0x7FF
//   equal    zone 1 data 0x01B..0x21A (512 bytes); zones 2, 3, 4 at 0x21B, 0x421, 0x627:
//            password, attempts, erase password, attempts, data (512, 512, 457 bytes);
//            test zone 0x7F6 (2), fuse area 0x7F8..0x7FE, last byte 0x7FF
//
// Zone passwords of the unequal layout's zones 2..4 have no attempts counter.  Every counter
// allows 8 wrong presentations, one bit each; a right one restores it.
//
// Writes program bits (the byte becomes old AND new); erasures set bytes to FF.  Security
// level 1 (before personalisation): with the main password presented everything but the
// fabrication zone, the fuse area and the counters can be written and erased; the passwords
// read back only after the main password.  Level 2 (personalised, or pseudo-personalised by the
// reader): the issuer zone is fixed; a zone's data is read and written with its zone password,
// erased with its erase password; the code protected zone needs the main password; passwords
// never read back (00) and change only through the password command, after presenting the same
// password (the main password for itself).
//
// Card file section:
//   {"kind": "at88sc1604", "layout": "unequal" | "equal", "memory": {ROWS},
//    "main_password": "3C5A", "zone_passwords": ["1111", "2222", "3333", "4444"],
//    "erase_passwords": ["...", "...", "...", "..."], "personalised": true}
// Password fields, when given, replace those bytes of the memory image.  Defaults: unequal
// layout, every byte FF (passwords FFFF), level 1.
#pragma once

#include <array>

#include "memory_chip.h"

namespace vemo::sim {

class At88sc1604 : public MemoryChip {
  public:
    static constexpr std::size_t kSize = 0x800;
    static constexpr std::size_t kNone = 0;  // no attempts counter

    struct Zone {
        std::size_t code, code_attempts, erase_code, erase_attempts, data, data_len;
    };
    struct Layout {
        std::array<Zone, 4> zones;
        std::size_t test, fixed;  // test zone (2 bytes); fuse area and last byte up to the end
    };
    static const Layout kUnequal, kEqual;

    static std::unique_ptr<ContactChip> from_json(const json& section, std::string& error);

    std::uint8_t type_code() const override { return equal_ ? 0x3F : 0x39; }
    bool supports_voltage(char code) const override { return code == '1' || code == '2'; }
    json save() const override;
    void reset() override;
    void power(bool on) override {
        if (!on) pseudo_ = false;
        MemoryChip::power(on);
    }
    std::string model() const override { return "at88sc1604"; }
    json session() const override;

    Result<Bytes> read(std::size_t address, std::size_t length) const;
    Access write(std::size_t address, const Bytes& data);
    Access erase(std::size_t address, std::size_t length);
    // Index 0 the main password; 2n-1 zone n's password, 2n its erase password (n = 1..4).
    Access verify(int index, const Bytes& code);
    Access change_code(int index, const Bytes& code);
    Access set_mode(int mode);

    bool level2() const { return fused_ || pseudo_; }
    const Layout& layout() const { return equal_ ? kEqual : kUnequal; }
    int attempts(int index) const;  // -1: no counter

  private:
    enum class Kind { Fab, Issuer, Code, Counter, Cpz, Data, Test, Fixed };
    struct Part {
        Kind kind;
        int zone;  // 0..3 for data; code index for codes and counters
    };
    Part part_of(std::size_t address) const;
    std::size_t code_at(int index) const;
    std::size_t counter_at(int index) const;
    bool presented(int index) const { return presented_[static_cast<std::size_t>(index)]; }
    bool may_write(const Part& p) const;
    bool may_erase(const Part& p) const;

    Bytes mem_ = Bytes(kSize, 0xFF);
    bool equal_ = false;
    bool fused_ = false;
    bool pseudo_ = false;
    std::array<bool, 9> presented_{};  // by password index
};

}  // namespace vemo::sim
