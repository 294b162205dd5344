// SLE4442 and SLE4428 memory chips with programmable security code.
//
// SLE4442: 256 bytes of main memory; the first 32 bytes can each be protected for good (the
// protection memory, one bit per byte); the security memory holds a 3-bit error counter and the
// 3-byte security code (PSC).  Reading is free.  Writing main memory, protecting bytes and
// changing the PSC need the PSC presented in this session.  Each wrong presentation costs one of
// the three attempts, a right one restores all three; with none left the card is locked for good.
// Writes and protections go byte by byte, as the chip takes them: a write changes the bytes that
// are not protected and leaves the protected ones as they are; protecting compares each byte with
// memory and protects the ones that match.  Neither reports the bytes it passed over.
// Card file section:
//   {"kind": "sle4442", "memory": {ROWS}, "protected": [0, 1, ...], "psc": "FFFFFF",
//    "error_counter": 3}
// Defaults: memory FF with the answer-to-reset A2 13 10 91 in bytes 0..3, those four bytes
// protected, transport PSC FF FF FF, three attempts.
//
// SLE4428: 1024 bytes, each with its own protection bit; the last three bytes are the security
// area: 0x3FD the error counter (8 attempts, one bit each), 0x3FE..0x3FF the 2-byte PSC.  The
// PSC reads as 00 until it has been presented.  Writes and protections go byte by byte as on the
// SLE4442; a write leaves the error counter as it is too (only presentations change it).
//   {"kind": "sle4428", "memory": {ROWS}, "protected": [...], "psc": "FFFF", "error_counter": 8}
#pragma once

#include <array>

#include "memory_chip.h"

namespace vemo::sim {

class Sle4442 : public MemoryChip {
  public:
    static constexpr std::size_t kSize = 256;
    static constexpr std::size_t kProtectable = 32;

    static std::unique_ptr<ContactChip> from_json(const json& section, std::string& error);

    std::uint8_t type_code() const override { return 0x3B; }
    bool supports_voltage(char code) const override { return code == '2'; }
    json save() const override;
    void reset() override { verified_ = false; }
    Bytes answer_to_reset() const override { return Bytes(mem_.begin(), mem_.begin() + 4); }
    std::string model() const override { return "sle4442"; }
    json session() const override;

    Result<Bytes> read(std::size_t address, std::size_t length) const;
    Access write(std::size_t address, const Bytes& data);
    // 32 bytes, one per protection bit: 0x00 protected, 0x01 still writable.
    Bytes protection() const;
    // Protects the bytes from `address` on, each only when `data` matches what it holds.
    Access protect(std::size_t address, const Bytes& data);
    // Error counter byte, then the PSC (00 00 00 until it has been presented).
    Bytes security() const;
    Access verify(const Bytes& psc);
    Access change_psc(const Bytes& psc);

    int attempts() const { return memory::attempts_left(counter_, 3); }

  private:
    Bytes mem_ = Bytes(kSize, 0xFF);
    std::vector<bool> protected_ = std::vector<bool>(kProtectable, false);
    Bytes psc_ = {0xFF, 0xFF, 0xFF};
    std::uint8_t counter_ = 0x07;
    bool verified_ = false;
};

class Sle4428 : public MemoryChip {
  public:
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kCounter = 0x3FD;
    static constexpr std::size_t kPsc = 0x3FE;

    static std::unique_ptr<ContactChip> from_json(const json& section, std::string& error);

    std::uint8_t type_code() const override { return 0x3C; }
    bool supports_voltage(char code) const override { return code == '2'; }
    json save() const override;
    void reset() override { verified_ = false; }
    std::string model() const override { return "sle4428"; }
    json session() const override;

    Result<Bytes> read(std::size_t address, std::size_t length) const;
    // One byte per memory byte: 0x00 protected, 0x01 still writable.
    Result<Bytes> read_protection(std::size_t address, std::size_t length) const;
    Access write(std::size_t address, const Bytes& data);
    Access protect(std::size_t address, const Bytes& data);
    Access verify(const Bytes& psc);
    Access change_psc(const Bytes& psc);

    int attempts() const { return memory::attempts_left(mem_[kCounter], 8); }

  private:
    Bytes mem_ = Bytes(kSize, 0xFF);
    std::vector<bool> protected_ = std::vector<bool>(kSize, false);
    bool verified_ = false;
};

}  // namespace vemo::sim
