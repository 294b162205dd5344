// The contact station at the IC-card position: power, supply voltage, type detection, and the
// switch that hands the station to the host's PC/SC reader driver.
#pragma once

#include "unit.h"

namespace vemo::sim {

class ContactStation : public UnitModule {
  public:
    std::string name() const override { return "contact"; }
    std::optional<Reply> handle(Unit& unit, const Command& cmd) override;
    void on_card_moved(Unit& unit, Card& card, int from, int to) override;
    void on_reset(Unit& unit) override;
    void describe(const Unit& unit, json& state) const override;

    // The chip the unit's own contact commands reach now, or nullptr with the negative reply's
    // error code in `error` (no card at the IC-card position, no chip, PC/SC interface open).
    ContactChip* reachable_chip(Unit& unit, std::uint8_t& error) const;

    bool powered() const { return powered_; }
    char voltage() const { return voltage_; }
    // Power the station (and the chip, if any) at voltage code '0'..'2', or off.
    void power_on(Unit& unit, char voltage);
    void power_off(Unit& unit);
    bool pcsc_open() const { return pcsc_open_; }

  private:
    bool powered_ = false;
    char voltage_ = '2';
    bool pcsc_open_ = false;
};

}  // namespace vemo::sim
