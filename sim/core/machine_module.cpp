// The unit's machine commands: reset, status queries, entry, movement, stop position, speed,
// machine identity and the retrieved-card counter.
#include "unit.h"

namespace vemo::sim {
namespace {

Bytes text_bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Reply outcome(std::optional<std::uint8_t> error, Bytes data = {}) {
    return error ? Reply::fail(*error) : Reply::ok(std::move(data));
}

class MachineModule : public UnitModule {
  public:
    std::string name() const override { return "machine"; }

    std::optional<Reply> handle(Unit& u, const Command& c) override {
        switch (c.cm) {
            case '0':
                return reset(u, c.pm);
            case '1':
                return status(u, c.pm);
            case '2':
                return entry(u, c.pm);
            case '3':
                return move(u, c.pm);
            case '.':
                return stop_position(u, c.pm);
            case 'F':
                return speed(c.pm);
            case 0x91:
                if (c.pm != '0') return Reply::fail(unit_error::kParameter);
                return Reply::ok(Bytes(u.config.machine_id.begin(), u.config.machine_id.end()));
            case 0x93:
                if (c.pm == '0') {
                    u.retrieved_count = 0;
                    return Reply::ok();
                }
                if (c.pm == '1') return Reply::ok({u.retrieved_count});
                return Reply::fail(unit_error::kParameter);
        }
        return std::nullopt;
    }

  private:
    // Modes: '0' eject to the gate, '1' into the retrieve box, '2' to the magnetic read position,
    // '3' to the IC-card position, '4' card stays.  Modes '2' and '3' answer with a version text.
    static Reply reset(Unit& u, std::uint8_t mode) {
        if (mode < '0' || mode > '4') return Reply::fail(unit_error::kParameter);
        if (u.jammed) return Reply::fail(unit_error::kBlocked);
        u.reset_state();
        std::optional<std::uint8_t> error;
        if (u.card_in_channel()) {
            if (mode == '0') error = u.eject();
            if (mode == '1') error = u.retrieve_card();
            if (mode == '2') error = u.move_card(Pos::Mag);
            if (mode == '3') error = u.move_card(Pos::IC);
        }
        Bytes version;
        if (mode == '2') version = text_bytes(u.config.dispenser_version);
        if (mode == '3') version = text_bytes(u.config.reader_version);
        return outcome(error, std::move(version));
    }

    static Reply status(const Unit& u, std::uint8_t pm) {
        switch (pm) {
            case '0':
                return Reply::ok(u.position_reply());
            case '1':
                return Reply::ok(u.sensor_states());
            case '2':
                return Reply::ok(u.sensor_voltages());
            case '3':
                return Reply::ok({u.entry_state()});
        }
        return Reply::fail(unit_error::kParameter);
    }

    static Reply entry(Unit& u, std::uint8_t mode) {
        if (mode < '0' || mode > '8') return Reply::fail(unit_error::kParameter);
        if (mode == '7') u.shaking_entry = true;
        if (mode == '8') u.shaking_entry = false;
        u.entry_mode = mode == '8' ? '0' : static_cast<char>(mode);
        return Reply::ok();
    }

    static Reply move(Unit& u, std::uint8_t target) {
        switch (target) {
            case '0':
                return outcome(u.move_card(Pos::Mag));
            case '1':
                return outcome(u.move_card(Pos::IC));
            case '2':
                return outcome(u.move_card(Pos::FrontHold));
            case '3':
                return outcome(u.move_card(Pos::Gate));
            case '4':
                return outcome(u.retrieve_card());
            case '7':
                return outcome(u.return_to_card_box());
        }
        return Reply::fail(unit_error::kParameter);
    }

    // '0' front non-clip, '1' front clip, '2' RF, '3' IC, '5' retain; the rear clip ('4') is not
    // a stop this unit supports.
    static Reply stop_position(Unit& u, std::uint8_t pm) {
        if (pm != '0' && pm != '1' && pm != '2' && pm != '3' && pm != '5')
            return Reply::fail(unit_error::kParameter);
        u.stop_position = static_cast<char>(pm);
        return Reply::ok();
    }

    static Reply speed(std::uint8_t code) {
        static const unsigned kSpeeds[] = {9600, 19200, 38400};
        if (code < '3' || code > '5') return Reply::fail(unit_error::kParameter);
        Reply r = Reply::ok();
        r.switch_baud = kSpeeds[code - '3'];
        return r;
    }
};

ModuleRegistrar<MachineModule> registrar;

}  // namespace
}  // namespace vemo::sim
