// AT88SC1608 secure memory with authentication: 8 user zones of 256 bytes and a 128-byte
// configuration zone, 16 passwords (a read and a write password in each of 8 sets), 8-bit
// attempts counters, three fuses, and a challenge/response authentication.
//
// Configuration zone:
//   0x00 answer-to-reset (8)      0x08 fab code (2)        0x0A memory test zone (2, free)
//   0x0C card manufacturer code (4)                        0x10 lot history code (8)
//   0x18 access registers AR0..AR7, one per user zone      0x20 issuer code (8)
//   0x28 authentication attempts counter AAC, then the identification number Nc (7)
//   0x30 cryptogram Ci (8)         0x38 secret seed Gc (8, never readable)
//   0x40 + 8k password set k: write PAC, write password (3), read PAC, read password (3)
// The fuses lock the zone in steps and are blown in order FAB, CMA, PER, for good: FAB fixes
// 0x00..0x09, CMA 0x0C..0x17, PER everything from 0x18 on.  Until PER is blown, the write
// password of set 7 is the secure code: presented, it opens the whole chip (configuration
// writes, every user zone, fuse burning).  Passwords read back only then (00 otherwise).
//
// Access register of a user zone (a bit at 0 switches its rule on; FF: free access, set 7):
//   bit 7 the write password of the zone's set is needed to write
//   bit 6 its read (or write) password is needed to read
//   bit 5 authentication is needed to read and write      bit 4 ... to write
//   bit 3 the zone cannot be written at all               bits 2..0 the zone's password set
// One password is active at a time: presenting another (or a wrong one) replaces it.  A write
// password also opens reading and allows changing both passwords of its set.
//
// Authentication.  The chip's own cipher is not public; this model uses a documented stand-in,
// the same in both steps, so a host can compute the answer:
//   H(a, b, c) = 64-bit FNV-1a over the bytes of a, b, c, written as 8 bytes, high byte first
//   InitAuth(Q0) takes the host's challenge; VerifyAuth(Q1) expects Q1 = H(Gc, Ci, Q0).  A right
//   answer authenticates the session, sets AAC to FF and replaces Ci by H(Gc, Ci, Q1); a wrong
//   one writes one AAC bit; with none left no authentication is taken.
//
// Card file section:
//   {"kind": "at88sc1608", "config": {ROWS}, "zones": [{ROWS}, ... up to 8],
//    "passwords": {"read1": "HEX6", ... "read8", "write1", ... "write8"},
//    "secret_seed": "HEX16", "cryptogram": "HEX16",
//    "fuses": {"fab": true, "cma": true, "per": false},            (true: blown)
//    "authentication": "stand-in: Q1 = FNV-1a-64(Gc || Ci || Q0) ..."}   (kept as written)
// The password and key fields, when given, replace those bytes of the configuration zone.
// A write is one page write: up to 16 bytes into the 16-byte page of its start address, wrapping
// to the page's start past its end (bytes beyond 16 overwrite the first ones).
// Defaults: every byte FF (passwords FFFFFF), answer-to-reset 2C AA 55 A0, FAB blown.
#pragma once

#include <optional>

#include "memory_chip.h"

namespace vemo::sim {

class At88sc1608 : public MemoryChip {
  public:
    static constexpr std::size_t kZones = 8, kZoneSize = 256, kConfigSize = 128, kPageSize = 16;
    static constexpr std::size_t kMtz = 0x0A, kCmc = 0x0C, kAr = 0x18, kAac = 0x28, kCi = 0x30,
                                 kGc = 0x38, kPasswords = 0x40;

    static std::unique_ptr<ContactChip> from_json(const json& section, std::string& error);
    // The stand-in cipher: 64-bit FNV-1a over a, b, c, high byte first.
    static Bytes stand_in(const Bytes& a, const Bytes& b, const Bytes& c);

    std::uint8_t type_code() const override { return 0x3A; }
    bool supports_voltage(char code) const override { return code == '1' || code == '2'; }
    json save() const override;
    void reset() override;
    Bytes answer_to_reset() const override { return Bytes(config_.begin(), config_.begin() + 4); }
    std::string model() const override { return "at88sc1608"; }
    json session() const override;

    // Zone 0..7 user zones, 8 the configuration zone.
    Result<Bytes> read(int zone, std::size_t address, std::size_t length) const;
    Access write(int zone, std::size_t address, const Bytes& data);
    // Index 0..7 read passwords of sets 0..7, 8..15 write passwords.
    Access verify(int index, const Bytes& password);
    Access change_password(int index, const Bytes& password);
    // '0' blown, '1' intact, for FAB, CMA, PER.
    Bytes fuses() const;
    Access burn_fuse();
    Access init_auth(const Bytes& challenge);
    Access verify_auth(const Bytes& answer);

    Bytes cryptogram() const { return Bytes(config_.begin() + kCi, config_.begin() + kGc); }

  private:
    struct Active {
        int set;
        bool write;
    };
    static std::size_t pac_at(int index);
    bool secure_code() const;
    bool has_password(int set, bool write) const;
    bool may_read(int zone) const;
    bool may_write(int zone) const;
    bool config_writable(std::size_t address) const;
    bool config_hidden(std::size_t address) const;

    std::vector<Bytes> zones_ = std::vector<Bytes>(kZones, Bytes(kZoneSize, 0xFF));
    Bytes config_ = Bytes(kConfigSize, 0xFF);
    bool fab_ = true, cma_ = false, per_ = false;
    std::string cipher_note_;
    std::optional<Active> active_;
    bool authenticated_ = false;
    std::optional<Bytes> challenge_;
};

}  // namespace vemo::sim
