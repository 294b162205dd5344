// The unit's non-volatile memory for Mifare keys, addressed by 16-bit addresses.  It keeps its
// content for the whole session (resets do not touch it) and is written to a file on request.
#pragma once

#include <optional>
#include <vector>

#include "unit.h"

namespace vemo::sim {

class UnitEeprom : public UnitModule {
  public:
    static constexpr std::size_t kSize = 0x2000;  // 8 KiB, addresses 0x0000..0x1FFF

    UnitEeprom() : bytes_(kSize, 0xFF) {}

    std::string name() const override { return "eeprom"; }
    std::optional<Reply> handle(Unit& unit, const Command& cmd) override {
        (void)unit, (void)cmd;
        return std::nullopt;  // the Mifare command families reach it
    }
    void describe(const Unit& unit, json& state) const override;
    bool control(Unit& unit, const std::vector<std::string>& words, std::string& out) override;
    std::string control_help() const override;

    // `n` bytes from `address`; nullopt when they run past the end.
    std::optional<Bytes> read(std::size_t address, std::size_t n) const;
    bool write(std::size_t address, const Bytes& data);

    bool save(const std::string& path, std::string& error) const;
    bool load(const std::string& path, std::string& error);

  private:
    Bytes bytes_;
};

}  // namespace vemo::sim
