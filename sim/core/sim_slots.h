// The ten SIM-size slots for security modules (SAMs).  One slot is selected at a time (the
// selection persists, resets included); activation, APDUs and power off address it, and an empty
// slot answers with "SAM card reset fails" (0x30).
#pragma once

#include <array>

#include "unit.h"

namespace vemo::sim {

class SimSlots : public UnitModule {
  public:
    static constexpr std::size_t kSlots = 10;

    std::string name() const override { return "sim-slots"; }
    std::optional<Reply> handle(Unit& unit, const Command& cmd) override;
    void on_reset(Unit& unit) override;
    void describe(const Unit& unit, json& state) const override;
    // "sam put N ID", "sam remove N" with N = 1..10 (SIM1..SIM10).
    bool control(Unit& unit, const std::vector<std::string>& words, std::string& out) override;
    std::string control_help() const override;
    void for_each_card(const std::function<void(const std::shared_ptr<Card>&)>& f) const override;

  private:
    std::array<std::shared_ptr<Card>, kSlots> slots_{};
    std::size_t selected_ = 0;  // slot index 0..9 (the wire's "0".."9")
};

}  // namespace vemo::sim
