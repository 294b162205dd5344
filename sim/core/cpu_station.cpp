// The CPU-card commands of the contact station (Cm "9"): activation at the unit's default or a
// chosen voltage, power off, T=0 and T=1 APDUs.  While the PC/SC interface is open the station
// belongs to the host's reader driver and these commands are refused.
#include "contact_station.h"
#include "cpu_commands.h"

namespace vemo::sim {
namespace {

class CpuStation : public UnitModule {
  public:
    std::string name() const override { return "cpu"; }

    std::optional<Reply> handle(Unit& unit, const Command& c) override {
        if (c.cm != '9') return std::nullopt;
        ContactStation* station = unit.module<ContactStation>();
        if (!station) return Reply::fail(unit_error::kCannotExecute);
        if (c.pm == '1') {  // power off, with or without a card at the station
            if (station->pcsc_open()) return Reply::fail(unit_error::kCannotExecute);
            station->power_off(unit);
            return Reply::ok();
        }
        std::uint8_t error = 0;
        ContactChip* chip = station->reachable_chip(unit, error);
        // A card without a chip is there but cannot be reached: that is for each command to say.
        if (!chip && error != unit_error::kFailed) return Reply::fail(error);
        switch (c.pm) {
            case '0':
            case '2': {
                const auto voltage = activation_voltage(c);
                if (!voltage) return Reply::fail(unit_error::kData);
                return activate_cpu(chip, *voltage, kStationErrors,
                                    [&] { station->power_on(unit, *voltage); });
            }
            case '3':
            case '4':
                return cpu_apdu(chip, c, kStationErrors);
        }
        return Reply::fail(unit_error::kParameter);
    }
};

ModuleRegistrar<CpuStation> registrar;

}  // namespace
}  // namespace vemo::sim
