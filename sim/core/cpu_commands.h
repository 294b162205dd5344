// The unit's CPU-card commands, shared by the contact station (Cm "9") and the SIM slots
// (Cm ":"): activation with the answer-to-reset, power off, and APDUs in T=0 or T=1.
#pragma once

#include "../cards/cpu_card.h"
#include "unit.h"

namespace vemo::sim {

// The unit's error codes for one interface.
struct CpuErrors {
    std::uint8_t reset_fails;
    std::uint8_t t0_fails;
    std::uint8_t t1_capacity_fails;  // the T=1 information-field size request went unanswered
    std::uint8_t t1_fails;
};
inline constexpr CpuErrors kStationErrors{0x21, 0x22, 0x23, 0x24};
inline constexpr CpuErrors kSlotErrors{0x30, 0x31, 0x32, 0x33};

// The voltage of an activation without a chosen one.
inline constexpr char kDefaultVoltage = '2';  // 5.0 V

// The voltage code an activation command asks for: Pm "0" the default, Pm "2" the data byte;
// nullopt when the data is wrong.
std::optional<char> activation_voltage(const Command& cmd);

// Activation of `chip` (nullptr or another kind of chip: no answer to reset).  `power_on` is run
// before the reset when the chip takes the voltage.
Reply activate_cpu(ContactChip* chip, char voltage, const CpuErrors& errors,
                   const std::function<void()>& power_on);

// An APDU command (Pm "3" T=0, "4" T=1) for `chip`: the data is the APDU length, high byte
// first, then the APDU; the reply data the response length the same way, then the response.
Reply cpu_apdu(ContactChip* chip, const Command& cmd, const CpuErrors& errors);

}  // namespace vemo::sim
