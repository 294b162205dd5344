// 125 kHz proximity ID cards: read-only, they repeat their ID number as long as they are powered
// by the reader's field.
//
// Card file section: {"kind": "id-125k", "number": 123456}
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "card.h"

namespace vemo::sim {

class ProximityIdCard : public ContactlessChip {
  public:
    explicit ProximityIdCard(std::uint32_t number) : number_(number) {}
    static std::unique_ptr<ProximityIdCard> from_json(const json& section, std::string& error);
    json save() const override { return {{"kind", "id-125k"}, {"number", number_}}; }

    // Not a ISO 14443 card: the unit's type detection cannot name it.
    std::uint8_t type_code() const override { return 0xFF; }
    std::uint32_t number() const { return number_; }

  private:
    std::uint32_t number_;
};

}  // namespace vemo::sim
