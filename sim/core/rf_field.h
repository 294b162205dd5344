// The RF antenna's field.  It reaches a card at the IC-card position (the antenna sits at the
// contact station), so a dual-interface card can be used either way there.
#pragma once

#include "unit.h"

namespace vsim {

class RfField : public UnitModule {
  public:
    std::string name() const override { return "rf"; }
    std::optional<Reply> handle(Unit& unit, const Command& cmd) override;
    void on_card_moved(Unit& unit, Card& card, int from, int to) override;

    static constexpr Pos kAntennaAt = Pos::IC;
    // The contactless chip in the field, or nullptr when no card answers there.
    static ContactlessChip* chip_in_field(const Unit& unit);
};

}  // namespace vsim
