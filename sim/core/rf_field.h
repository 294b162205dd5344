// The RF antenna's field.  The antenna sits between the magnetic read position and the IC-card
// position and reaches a card at either, so a dual-interface card can be used at the contact
// station too.
#pragma once

#include "unit.h"

namespace vemo::sim {

class RfField : public UnitModule {
  public:
    std::string name() const override { return "rf"; }
    std::optional<Reply> handle(Unit& unit, const Command& cmd) override;
    void on_card_moved(Unit& unit, Card& card, int from, int to) override;
    // A reset restarts the reader: the field goes off and on, every card session ends.
    void on_reset(Unit& unit) override;

    static bool reaches(int position) {
        return position == static_cast<int>(Pos::Mag) || position == static_cast<int>(Pos::IC);
    }
    // The contactless chip in the field, or nullptr when no card answers there.
    static ContactlessChip* chip_in_field(const Unit& unit);
};

}  // namespace vemo::sim
