// Plain memory cards: AT24C01..AT24C64 serial EEPROMs and the AT45DB041 serial flash.
//
// AT24Cxx: 128 B to 8 KB, no security.  A write is one page write: the chip takes the bytes into
// the page the start address lies in, and bytes past the page's end wrap around to its start
// (page size 8 bytes for the C01/C02, 16 for the C04/C08/C16, 32 for the C32/C64).  A read runs on
// through the memory and wraps from the last byte to the first.  A start address beyond the chip
// is refused.  Card file section: {"kind": "at24c02", "memory": {ROWS}} (kinds at24c01, at24c02,
// at24c04, at24c08, at24c16, at24c32, at24c64); blank bytes FF.
//
// AT45DB041: 2048 pages of 264 bytes, read and written a page at a time (a page write erases the
// page first).  A 2.7 V to 3.6 V part: it runs at the 3 V supply only.  Card file section:
//   {"kind": "at45db041", "pages": {"0": "HEX...", "17": "..."}}   (page numbers in decimal,
// up to 264 bytes each; blank bytes FF).
#pragma once

#include "memory_chip.h"

namespace vemo::sim {

class At24 : public MemoryChip {
  public:
    struct Type {
        const char* kind;
        std::size_t size, page;
    };
    static const Type kTypes[7];

    explicit At24(int type) : type_(type), mem_(kTypes[type].size, 0xFF) {}
    static std::unique_ptr<ContactChip> from_json(int type, const json& section,
                                                  std::string& error);

    std::uint8_t type_code() const override { return static_cast<std::uint8_t>(0x30 + type_); }
    json save() const override;
    void reset() override {}
    std::string model() const override { return kTypes[type_].kind; }

    // 0 AT24C01 .. 6 AT24C64, as the card type selector counts them.
    int type() const { return type_; }
    std::size_t size() const { return mem_.size(); }
    Result<Bytes> read(std::size_t address, std::size_t length) const;
    Access write(std::size_t address, const Bytes& data);

  private:
    int type_;
    Bytes mem_;
};

class At45db041 : public MemoryChip {
  public:
    static constexpr std::size_t kPages = 2048, kPageSize = 264;

    static std::unique_ptr<ContactChip> from_json(const json& section, std::string& error);

    std::uint8_t type_code() const override { return 0x37; }
    bool supports_voltage(char code) const override { return code == '1'; }
    json save() const override;
    void reset() override {}
    std::string model() const override { return "at45db041"; }

    Result<Bytes> read(std::size_t page) const;
    Access write(std::size_t page, const Bytes& data);

  private:
    Bytes mem_ = Bytes(kPages * kPageSize, 0xFF);
};

}  // namespace vemo::sim
