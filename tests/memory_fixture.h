// A virtual unit with a memory card from the fixtures at the IC-card position.
#pragma once

#include <string>

#include "card_test_helpers.h"

namespace vemo::test {

class MemoryCardTest : public SimTest {
  protected:
    // Puts a new card made from fixture `id` at the IC-card position (a card already in the
    // channel goes to the retrieve box), without any traffic on the line.
    void card_at_ic(const std::string& id) {
        control("box empty");
        control("box add " + id);
        const auto moved = sim->with_unit([](vemo::sim::Unit& u) {
            if (u.card_in_channel()) u.retrieve_card();
            return u.move_card(vemo::sim::Pos::IC);
        });
        ASSERT_FALSE(moved.has_value());
    }

    // Moves the card out of the station and back: the chip loses its power and its session.
    void power_cycle() {
        sim->with_unit([](vemo::sim::Unit& u) {
            u.move_card(vemo::sim::Pos::Mag);
            return u.move_card(vemo::sim::Pos::IC);
        });
    }
};

}  // namespace vemo::test
