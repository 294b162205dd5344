// The contact station at the IC-card position: power, supply voltage, type detection, and the
// switch that hands the station to the host's PC/SC reader driver.
//
// While the PC/SC interface is open (Cm 0x90 Pm "0" until Pm "1") a CPU card at the station is
// the card in the host's PC/SC reader: the station offers it to pcsc-lite through vpcd
// (vpcd_link.h), at 127.0.0.1:35963 unless the control line "vpcd HOST:PORT" says otherwise.
// The card leaving the station, or the interface closing, takes it out of that reader; closing
// also powers it off, so the unit's own commands start from a card that is not active.  Meanwhile
// the unit's own contact commands (detection, power, CPU and memory-card commands) get the
// negative reply kInUseByPcsc.
#pragma once

#include <memory>

#include "unit.h"

namespace vemo::sim {

// The unit's answer to its own contact commands while the card is the PC/SC reader's: "cannot be
// executed", as for a station without a card.
inline constexpr std::uint8_t kInUseByPcsc = unit_error::kCannotExecute;

class ContactStation : public UnitModule {
  public:
    ContactStation();
    ~ContactStation() override;
    std::string name() const override { return "contact"; }
    std::optional<Reply> handle(Unit& unit, const Command& cmd) override;
    void on_card_moved(Unit& unit, Card& card, int from, int to) override;
    void on_reset(Unit& unit) override;
    void describe(const Unit& unit, json& state) const override;
    bool control(Unit& unit, const std::vector<std::string>& words, std::string& out) override;
    std::string control_help() const override;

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
    class PcscSide;
    PcscSide& pcsc_side(Unit& unit);
    // Offers the card to the PC/SC reader while the interface is open and a CPU card is here.
    void update_pcsc_side(Unit& unit);

    bool powered_ = false;
    char voltage_ = '2';
    bool pcsc_open_ = false;
    std::unique_ptr<PcscSide> pcsc_side_;  // made when first needed: it runs a thread
};

}  // namespace vemo::sim
