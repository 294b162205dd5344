// AT88SC102 secure memory: 1424 bits (178 bytes) in the zones below, byte addresses as the
// operators' program shows them.
//
//   0x00 fabrication zone (2)            read-only
//   0x02 issuer zone (8)                 written by the issuer, fixed once personalised
//   0x0A security code (2)               read back only by the issuer after presenting it
//   0x0C security code attempts (2)      4 attempts in the low bits of 0x0C
//   0x0E code protected zone (8)         writes and erasures with the security code
//   0x16 application zone 1 (64)         0x16 its control byte, 0x17..0x55 its data
//   0x56 zone 1 erase key (6)
//   0x5C application zone 2 (64)         0x5C its control byte, 0x5D..0x9B its data
//   0x9C zone 2 erase key (4)
//   0xA0 zone 2 erase counter EC2 (16)   128 erasures, one bit each
//   0xB0 memory test zone (2)            free
//
// Writes program bits (1 to 0: the byte becomes old AND new); erasures set bytes to FF.
// Security level 1 (the issuer's, before personalisation): with the security code presented
// everything but the fabrication zone can be written and erased.  Security level 2 (after the
// fuse is blown, or while the reader holds the chip in pseudo-personalisation): the issuer zone
// is fixed; an application zone's control byte decides its access: bit 7 clear, reading needs
// the security code; bit 6 clear, the zone cannot be written; writes need the security code;
// the zone's data is erased only with its erase key (zone 2: with the erase counter enabled, each
// erasure first writes one EC2 bit, and with none left the zone cannot be erased).  The codes
// and keys never read back in level 2 (they read as 00).  The EC2 function can be disabled only
// in level 1.
//
// Card file section:
//   {"kind": "at88sc102", "memory": {ROWS}, "security_code": "3C5A", "erase_key_1": "...",
//    "erase_key_2": "...", "personalised": false, "ec2_enabled": true}
// The code fields, when given, replace those bytes of the memory image.  Defaults: a blank chip,
// every byte FF (so the security code FFFF), level 1, EC2 enabled.
#pragma once

#include "memory_chip.h"

namespace vemo::sim {

class At88sc102 : public MemoryChip {
  public:
    static constexpr std::size_t kSize = 0xB2;
    static constexpr std::size_t kIssuer = 0x02, kCode = 0x0A, kAttempts = 0x0C, kCpz = 0x0E,
                                 kZone1 = 0x16, kKey1 = 0x56, kZone2 = 0x5C, kKey2 = 0x9C,
                                 kEc2 = 0xA0, kTest = 0xB0;

    static std::unique_ptr<ContactChip> from_json(const json& section, std::string& error);

    std::uint8_t type_code() const override { return 0x38; }
    bool supports_voltage(char code) const override { return code == '1' || code == '2'; }
    json save() const override;
    void reset() override { code_ok_ = false; }
    void power(bool on) override {
        if (!on) pseudo_ = false;
        MemoryChip::power(on);
    }
    std::string model() const override { return "at88sc102"; }
    json session() const override;

    Result<Bytes> read(std::size_t address, std::size_t length) const;
    Access write(std::size_t address, const Bytes& data);
    Access erase(std::size_t address, std::size_t length);  // security level 1 erasure
    Access erase_zone1(const Bytes& key);
    // `counted`: the reader writes an EC2 bit before erasing (the procedure for a fused card).
    Access erase_zone2(bool counted, const Bytes& key);
    Access verify(const Bytes& code);
    // Password type 0 security code (2 bytes), 1 zone 1 erase key (6), 2 zone 2 erase key (4).
    Access change_code(int type, const Bytes& code);
    // 0 pseudo-personalise, 1 leave pseudo-personalisation, 2 blow the fuse.
    Access set_mode(int mode);
    Access disable_ec2();

    bool level2() const { return fused_ || pseudo_; }
    int attempts() const { return memory::attempts_left(mem_[kAttempts], 4); }
    int erasures_left() const;

  private:
    enum class Part {
        Fab,
        Issuer,
        Code,
        Attempts,
        Cpz,
        Control1,
        Data1,
        Key1,
        Control2,
        Data2,
        Key2,
        Ec2,
        Test
    };
    static Part part_of(std::size_t address);
    bool may_write(Part p) const;
    bool may_erase(Part p) const;
    bool readable(int zone) const;  // application zone 1 or 2
    void burn_ec2();

    Bytes mem_ = Bytes(kSize, 0xFF);
    bool fused_ = false;
    bool ec2_enabled_ = true;
    bool pseudo_ = false;  // held by the reader, not by the chip: ends with the session
    bool code_ok_ = false;
};

}  // namespace vemo::sim
