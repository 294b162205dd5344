// The unit's AT88SC102 (Cm 0x40), AT88SC1604 (Cm 'A') and AT88SC1608 (Cm 'B') commands for the
// chip at the contact station.  Selectors arrive as ASCII digits.
#include "../cards/at88sc102.h"
#include "../cards/at88sc1604.h"
#include "../cards/at88sc1608.h"
#include "memory_cards.h"

namespace vemo::sim {
namespace {

using namespace memcard;

std::size_t address16(const Bytes& d) {
    return std::size_t{d[0]} << 8 | d[1];
}

// ---- AT88SC102 ----

std::size_t at102_code_size(std::uint8_t type) {
    return type == '0' ? 2 : type == '1' ? 6 : type == '2' ? 4 : 0;
}

Reply at102(Unit& unit, const Command& c) {
    const Bytes& d = c.data;
    std::size_t expected = 0;
    switch (c.pm) {
        case '0':
        case '9':
            expected = 0;
            break;
        case '1':
            expected = 2;
            break;
        case '2':
        case '3':
            expected = 2;
            break;
        case '4':
            expected = 6;
            break;
        case '5':
            expected = 5;
            break;
        case '6':
            expected = d.size() >= 2 ? 2u + d[1] : 2;
            break;
        case '7':
            if (d.empty()) return Reply::fail(unit_error::kData);
            if (!at102_code_size(d[0])) return Reply::fail(unit_error::kParameter);
            expected = 1 + at102_code_size(d[0]);
            break;
        case '8':
            expected = 1;
            break;
        default:
            return Reply::fail(unit_error::kParameter);
    }
    if (d.size() != expected) return Reply::fail(unit_error::kData);
    if ((c.pm == '5' && !digit_in(d[0], '0', '1')) || (c.pm == '8' && !digit_in(d[0], '0', '2')))
        return Reply::fail(unit_error::kParameter);
    std::uint8_t error = 0;
    At88sc102* chip = chip_at_station<At88sc102>(unit, error);
    if (!chip) return Reply::fail(error);
    switch (c.pm) {
        case '0':
            chip->reset();
            return Reply::ok();
        case '1':
            return reply(chip->verify(d));
        case '2':
            return reply(chip->read(d[0], d[1]));
        case '3':
            return reply(chip->erase(d[0], d[1]));
        case '4':
            return reply(chip->erase_zone1(d));
        case '5':
            return reply(chip->erase_zone2(d[0] == '1', tail(d, 1)));
        case '6':
            return reply(chip->write(d[0], tail(d, 2)));
        case '7':
            return reply(chip->change_code(d[0] - '0', tail(d, 1)));
        case '8':
            return reply(chip->set_mode(d[0] - '0'));
        default:
            return reply(chip->disable_ec2());
    }
}

// ---- AT88SC1604 ----

Reply at1604(Unit& unit, const Command& c) {
    const Bytes& d = c.data;
    std::size_t expected = 0;
    switch (c.pm) {
        case '0':
            expected = 0;
            break;
        case '1':
        case '5':
        case '2':
        case '3':
            expected = 3;
            break;
        case '4':
            expected = d.size() >= 3 ? 3u + d[2] : 3;
            break;
        case '6':
            expected = 1;
            break;
        default:
            return Reply::fail(unit_error::kParameter);
    }
    if (d.size() != expected) return Reply::fail(unit_error::kData);
    if (((c.pm == '1' || c.pm == '5') && !digit_in(d[0], '0', '8')) ||
        (c.pm == '6' && !digit_in(d[0], '0', '2')))
        return Reply::fail(unit_error::kParameter);
    std::uint8_t error = 0;
    At88sc1604* chip = chip_at_station<At88sc1604>(unit, error);
    if (!chip) return Reply::fail(error);
    switch (c.pm) {
        case '0':
            chip->reset();
            return Reply::ok();
        case '1':
            return reply(chip->verify(d[0] - '0', tail(d, 1)));
        case '2':
            return reply(chip->read(address16(d), d[2]));
        case '3':
            return reply(chip->erase(address16(d), d[2]));
        case '4':
            return reply(chip->write(address16(d), tail(d, 3)));
        case '5':
            return reply(chip->change_code(d[0] - '0', tail(d, 1)));
        default:
            return reply(chip->set_mode(d[0] - '0'));
    }
}

// ---- AT88SC1608 ----

Reply at1608(Unit& unit, const Command& c) {
    const Bytes& d = c.data;
    std::size_t expected = 0;
    switch (c.pm) {
        case '0':
        case '4':
        case '5':
            expected = 0;
            break;
        case '1':
        case '8':
            expected = 4;
            break;
        case '2':
            expected = 3;
            break;
        case '3':
            expected = d.size() >= 3 ? 3u + d[2] : 3;
            break;
        case '6':
        case '7':
            expected = 8;
            break;
        default:
            return Reply::fail(unit_error::kParameter);
    }
    if (d.size() != expected) return Reply::fail(unit_error::kData);
    if (((c.pm == '1' || c.pm == '8') && !digit_in(d[0], 0x30, 0x3F)) ||
        ((c.pm == '2' || c.pm == '3') && !digit_in(d[0], '0', '8')))
        return Reply::fail(unit_error::kParameter);
    if ((c.pm == '2' || c.pm == '3') && d[2] > 0x80) return Reply::fail(unit_error::kData);
    std::uint8_t error = 0;
    At88sc1608* chip = chip_at_station<At88sc1608>(unit, error);
    if (!chip) return Reply::fail(error);
    switch (c.pm) {
        case '0':
            chip->reset();
            return Reply::ok(chip->answer_to_reset());
        case '1':
            return reply(chip->verify(d[0] - 0x30, tail(d, 1)));
        case '2':
            return reply(chip->read(d[0] - '0', d[1], d[2]));
        case '3':
            return reply(chip->write(d[0] - '0', d[1], tail(d, 3)));
        case '4':
            return Reply::ok(chip->fuses());
        case '5':
            return reply(chip->burn_fuse());
        case '6':
            return reply(chip->init_auth(d));
        case '7':
            return reply(chip->verify_auth(d));
        default:
            return reply(chip->change_password(d[0] - 0x30, tail(d, 1)));
    }
}

class At88scModule : public UnitModule {
  public:
    std::string name() const override { return "at88sc"; }
    std::optional<Reply> handle(Unit& unit, const Command& c) override {
        if (c.cm == 0x40) return at102(unit, c);
        if (c.cm == 'A') return at1604(unit, c);
        if (c.cm == 'B') return at1608(unit, c);
        return std::nullopt;
    }
};

ModuleRegistrar<At88scModule> registrar;

}  // namespace
}  // namespace vemo::sim
