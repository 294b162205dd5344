// The unit's SLE4442 (Cm 'C') and SLE4428 (Cm 'D') commands for the chip at the contact station.
#include "../cards/sle44xx.h"
#include "memory_cards.h"

namespace vemo::sim {
namespace {

using namespace memcard;

// Request data each Pm carries; a block's own length byte must match what follows it.
bool well_formed_4442(std::uint8_t pm, const Bytes& d) {
    switch (pm) {
        case '0':
        case '3':
        case '4':
            return d.empty();
        case '1':
        case '7':
            return d.size() == 3;
        case '2':
            return d.size() == 2;
        case '5':
        case '6':
            return d.size() >= 2 && d.size() == 2u + d[1];
    }
    return false;
}

bool well_formed_4428(std::uint8_t pm, const Bytes& d) {
    switch (pm) {
        case '0':
            return d.empty();
        case '1':
        case '6':
            return d.size() == 2;
        case '2':
        case '3':
            return d.size() == 3;
        case '4':
        case '5':
            return d.size() >= 3 && d.size() == 3u + d[2];
    }
    return false;
}

Reply sle4442(Unit& unit, const Command& c) {
    if (c.pm < '0' || c.pm > '7') return Reply::fail(unit_error::kParameter);
    const Bytes& d = c.data;
    if (!well_formed_4442(c.pm, d)) return Reply::fail(unit_error::kData);
    std::uint8_t error = 0;
    Sle4442* chip = chip_at_station<Sle4442>(unit, error);
    if (!chip) return Reply::fail(error);
    switch (c.pm) {
        case '0':
            chip->reset();
            return Reply::ok(chip->answer_to_reset());
        case '1':
            return reply(chip->verify(d));
        case '2':
            return reply(chip->read(d[0], d[1]));
        case '3':
            return Reply::ok(chip->protection());
        case '4':
            return Reply::ok(chip->security());
        case '5':
            return reply(chip->write(d[0], tail(d, 2)));
        case '6':
            return reply(chip->protect(d[0], tail(d, 2)));
        default:
            return reply(chip->change_psc(d));
    }
}

Reply sle4428(Unit& unit, const Command& c) {
    if (c.pm < '0' || c.pm > '6') return Reply::fail(unit_error::kParameter);
    const Bytes& d = c.data;
    if (!well_formed_4428(c.pm, d)) return Reply::fail(unit_error::kData);
    std::uint8_t error = 0;
    Sle4428* chip = chip_at_station<Sle4428>(unit, error);
    if (!chip) return Reply::fail(error);
    const std::size_t address = d.size() >= 2 ? std::size_t{d[0]} << 8 | d[1] : 0;
    switch (c.pm) {
        case '0':
            chip->reset();
            return Reply::ok();
        case '1':
            return reply(chip->verify(d));
        case '2':
            return reply(chip->read(address, d[2]));
        case '3':
            return reply(chip->read_protection(address, d[2]));
        case '4':
            return reply(chip->write(address, tail(d, 3)));
        case '5':
            return reply(chip->protect(address, tail(d, 3)));
        default:
            return reply(chip->change_psc(d));
    }
}

class Sle44xxModule : public UnitModule {
  public:
    std::string name() const override { return "sle44xx"; }
    std::optional<Reply> handle(Unit& unit, const Command& c) override {
        if (c.cm == 'C') return sle4442(unit, c);
        if (c.cm == 'D') return sle4428(unit, c);
        return std::nullopt;
    }
};

ModuleRegistrar<Sle44xxModule> registrar;

}  // namespace
}  // namespace vemo::sim
