// The unit model: the channel and its positions, the card box and retrieve box, entry mode and
// stop position, sensors and voltages, and the modules that answer each command family.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../cards/card.h"
#include "wire.h"

namespace vemo::sim {

// Stops along the channel, front to rear.  The magnetic head sits at the magnetic read position;
// the contact station at the IC-card position; the RF antenna reaches both (rf_field.h).
enum class Pos : int { Gate = 0, FrontHold = 1, Mag = 2, IC = 3, RearClip = 4 };
// Where cards come from and go to outside the channel: the operator's hand in front of the gate,
// the card box and the retrieve box behind the rear of the channel.
inline constexpr int kOutsideFront = -1;
inline constexpr int kBehindRear = 5;

std::string position_name(Pos pos);

struct Command {
    std::uint8_t cm = 0;
    std::uint8_t pm = 0;
    Bytes data;
};

struct Reply {
    std::uint8_t status = 'P';
    Bytes data;
    unsigned switch_baud = 0;  // the unit changes to this speed once the reply is sent

    static Reply ok(Bytes data = {}) { return Reply{'P', std::move(data), 0}; }
    static Reply fail(std::uint8_t code) { return Reply{'N', Bytes{code}, 0}; }
};

// Error codes of the unit's negative replies.
namespace unit_error {
inline constexpr std::uint8_t kUndefined = 0x00, kParameter = 0x01, kData = 0x02,
                              kCannotExecute = 0x03, kFailed = 0x04, kCardBoxEmpty = 0x05,
                              kRetrieveBoxFull = 0x06, kCardBoxFull = 0x07, kBlocked = 0x0A,
                              kLongCard = 0x0C, kShortCard = 0x0D;
}

class Unit;

// A family of commands and the state it keeps.  Modules register themselves once per program;
// every Unit gets an instance of each.
class UnitModule {
  public:
    virtual ~UnitModule() = default;
    virtual std::string name() const = 0;
    // The reply to `cmd` when it belongs to this module, nullopt otherwise.
    virtual std::optional<Reply> handle(Unit& unit, const Command& cmd) = 0;
    // The card in the channel moved (`from`/`to` are positions or kOutsideFront/kBehindRear).
    virtual void on_card_moved(Unit& unit, Card& card, int from, int to) {
        (void)unit, (void)card, (void)from, (void)to;
    }
    virtual void on_reset(Unit& unit) { (void)unit; }
    virtual void describe(const Unit& unit, json& state) const { (void)unit, (void)state; }
    // Control-channel words this module understands; true when handled, its answer in `out`.
    virtual bool control(Unit& unit, const std::vector<std::string>& words, std::string& out) {
        (void)unit, (void)words, (void)out;
        return false;
    }
    virtual std::string control_help() const { return {}; }
    // Cards the module holds outside the channel and the boxes (SIM slots, say), so the control
    // channel can find them by id.
    virtual void for_each_card(const std::function<void(const std::shared_ptr<Card>&)>& f) const {
        (void)f;
    }
};

using ModuleFactory = std::unique_ptr<UnitModule> (*)();
void register_module(ModuleFactory factory);

// Registers a module type at program start: `static ModuleRegistrar<MyModule> registrar;`
template <class M>
struct ModuleRegistrar {
    ModuleRegistrar() {
        register_module([]() -> std::unique_ptr<UnitModule> { return std::make_unique<M>(); });
    }
};

struct UnitConfig {
    std::string reader_version = "VM3-RDR-V2.13";
    std::string dispenser_version = "VM3-DSP-V1.06";
    std::array<std::uint8_t, 7> machine_id{0x20, 0x19, 0x12, 0x10, 0x00, 0x42, 0x07};
    std::size_t card_box_capacity = 50;
    std::size_t card_box_few = 5;  // at or below: "few cards", pre-empty
    std::size_t retrieve_capacity = 30;
    unsigned baud = 9600;
    std::optional<std::uint8_t> address;  // device address 0..8, none: frames without address
};

class Unit {
  public:
    explicit Unit(UnitConfig config = {});
    ~Unit();

    UnitConfig config;

    // The channel holds at most one card.
    std::shared_ptr<Card> card;
    Pos pos = Pos::Gate;
    std::deque<std::shared_ptr<Card>> card_box;
    std::vector<std::shared_ptr<Card>> retrieve_box;
    std::uint8_t retrieved_count = 0;
    char entry_mode = '0';  // '0' disabled, '1'..'6' enabled, see accept_card
    bool shaking_entry = false;
    char stop_position = '1';
    bool jammed = false;
    std::array<std::optional<std::uint16_t>, 10> voltage_override{};
    // Makes a new card from the card files by id, for modules that take cards in through the
    // control channel; set by the owner of the card library (nullptr with `error` set: no card).
    std::function<std::shared_ptr<Card>(const std::string& id, std::string& error)> make_card;
    // Runs `f` with the owner's lock held, for a module's own thread that touches the unit (the
    // PC/SC side); unset: the unit has no other thread, `f` runs as it is.
    std::function<void(const std::function<void()>& f)> run_locked;

    Reply handle(const Command& cmd);

    // Mechanics, for the modules and the control channel.
    bool card_in_channel() const { return static_cast<bool>(card); }
    Card* card_at(Pos p) const { return card && pos == p ? card.get() : nullptr; }
    // Moves the card in the channel (or one from the card box when the channel is empty) to `to`.
    std::optional<std::uint8_t> move_card(Pos to);
    std::optional<std::uint8_t> retrieve_card();
    // Gives the card back at the gate; a card of the wrong length too, so it can be taken out.
    std::optional<std::uint8_t> eject();
    std::optional<std::uint8_t> return_to_card_box();
    // What every reset does besides moving the card: modules back to their idle state, entry off.
    void reset_state();

    // The operator's side of the gate.
    bool entry_enabled() const;
    bool insert(std::shared_ptr<Card> card, std::string& why);
    std::shared_ptr<Card> take(std::string& why);

    // Status replies.
    Bytes position_reply() const;
    Bytes sensor_states() const;
    Bytes sensor_voltages() const;
    std::uint8_t entry_state() const;

    json state() const;
    // Control words for the modules; false when none understood them.
    bool module_control(const std::vector<std::string>& words, std::string& out);
    std::string module_help() const;
    // Every card the unit holds: channel, card box, retrieve box, and those modules keep.
    void for_each_card(const std::function<void(const std::shared_ptr<Card>&)>& f) const;

    template <class M>
    M* module() {
        for (auto& m : modules_)
            if (auto* p = dynamic_cast<M*>(m.get())) return p;
        return nullptr;
    }

  private:
    std::optional<std::uint8_t> blocked_reason() const;
    void place(std::shared_ptr<Card> c, int from, Pos to);
    void remove_from_channel(int to);

    std::vector<std::unique_ptr<UnitModule>> modules_;
};

}  // namespace vemo::sim
