// The unit's AT24Cxx (Cm '>') and AT45DB041 (Cm '?') commands for the chip at the contact
// station.
#include "../cards/at24_at45.h"
#include "memory_cards.h"

namespace vemo::sim {
namespace {

using namespace memcard;

// Request: card type '0'..'6', length, address high, address low, then (writes) the bytes.
Reply at24(Unit& unit, const Command& c) {
    if (c.pm != '0' && c.pm != '1') return Reply::fail(unit_error::kParameter);
    const Bytes& d = c.data;
    const bool write = c.pm == '1';
    if (d.size() < 4 || d.size() != (write ? 4u + d[1] : 4u)) return Reply::fail(unit_error::kData);
    if (!digit_in(d[0], '0', '6')) return Reply::fail(unit_error::kParameter);
    std::uint8_t error = 0;
    At24* chip = chip_at_station<At24>(unit, error);
    if (!chip) return Reply::fail(error);
    // The unit drives the chip as the type it is told: another type does not answer that way.
    if (chip->type() != d[0] - '0') return Reply::fail(unit_error::kFailed);
    const std::size_t address = std::size_t{d[2]} << 8 | d[3];
    if (write) return reply(chip->write(address, tail(d, 4)));
    return reply(chip->read(address, d[1]));
}

Reply at45(Unit& unit, const Command& c) {
    if (c.pm < '0' || c.pm > '2') return Reply::fail(unit_error::kParameter);
    const Bytes& d = c.data;
    const std::size_t expected = c.pm == '0' ? 0 : c.pm == '1' ? 2 : 2 + At45db041::kPageSize;
    if (d.size() != expected) return Reply::fail(unit_error::kData);
    std::uint8_t error = 0;
    At45db041* chip = chip_at_station<At45db041>(unit, error);
    if (!chip) return Reply::fail(error);
    if (c.pm == '0') {
        chip->reset();
        return Reply::ok();
    }
    const std::size_t page = std::size_t{d[0]} << 8 | d[1];
    if (c.pm == '1') return reply(chip->read(page));
    return reply(chip->write(page, tail(d, 2)));
}

class At24At45Module : public UnitModule {
  public:
    std::string name() const override { return "at24_at45"; }
    std::optional<Reply> handle(Unit& unit, const Command& c) override {
        if (c.cm == '>') return at24(unit, c);
        if (c.cm == '?') return at45(unit, c);
        return std::nullopt;
    }
};

ModuleRegistrar<At24At45Module> registrar;

}  // namespace
}  // namespace vemo::sim
