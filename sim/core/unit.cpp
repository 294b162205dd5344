#include "unit.h"

namespace vemo::sim {
namespace {

std::vector<ModuleFactory>& factories() {
    static std::vector<ModuleFactory> f;
    return f;
}

// Sensor levels: channel sensors on a 10-bit converter (5 V), the others on a 12-bit one (3.3 V).
constexpr std::uint16_t kChannelCovered = 0x0370;  // about 4.30 V
constexpr std::uint16_t kChannelFree = 0x0040;     // about 0.31 V
constexpr std::uint16_t kBoxActive = 0x0E00;       // about 2.89 V
constexpr std::uint16_t kBoxIdle = 0x0100;         // about 0.21 V

bool has_stripe(const Card& c) {
    return static_cast<bool>(c.stripe);
}

// Where a card accepted under entry `mode` stops; nullopt: it goes on into the retrieve box.
// Shaking entry ('7') stops where the stop position says.
std::optional<Pos> entry_stop(char mode, char stop_position) {
    switch (mode) {
        case '1':
        case '5':
            return Pos::Mag;
        case '2':
        case '6':
            return Pos::IC;  // in the RF field (rf_field.h)
        case '3':
            return std::nullopt;
        case '4':
            return Pos::FrontHold;
    }
    switch (stop_position) {
        case '0':
            return Pos::Gate;
        case '2':
        case '3':
            return Pos::IC;
        case '5':
            return std::nullopt;
        default:
            return Pos::FrontHold;
    }
}

}  // namespace

std::string position_name(Pos pos) {
    switch (pos) {
        case Pos::Gate:
            return "gate";
        case Pos::FrontHold:
            return "front-hold";
        case Pos::Mag:
            return "magnetic";
        case Pos::IC:
            return "ic";
        case Pos::RearClip:
            return "rear-clip";
    }
    return "?";
}

void register_module(ModuleFactory factory) {
    factories().push_back(factory);
}

Unit::Unit(UnitConfig cfg) : config(std::move(cfg)) {
    for (ModuleFactory f : factories())
        modules_.push_back(f());
}

Unit::~Unit() = default;

Reply Unit::handle(const Command& cmd) {
    for (auto& m : modules_)
        if (auto reply = m->handle(*this, cmd)) return *reply;
    return Reply::fail(unit_error::kUndefined);
}

std::optional<std::uint8_t> Unit::blocked_reason() const {
    if (jammed) return unit_error::kBlocked;
    if (card && card->size == Card::Size::Long) return unit_error::kLongCard;
    if (card && card->size == Card::Size::Short) return unit_error::kShortCard;
    return std::nullopt;
}

void Unit::place(std::shared_ptr<Card> c, int from, Pos to) {
    card = std::move(c);
    pos = to;
    for (auto& m : modules_)
        m->on_card_moved(*this, *card, from, static_cast<int>(to));
}

void Unit::remove_from_channel(int to) {
    auto c = card;
    const int from = static_cast<int>(pos);
    card.reset();
    for (auto& m : modules_)
        m->on_card_moved(*this, *c, from, to);
}

std::optional<std::uint8_t> Unit::move_card(Pos to) {
    if (jammed) return unit_error::kBlocked;
    if (!card) {
        if (card_box.empty()) return unit_error::kCardBoxEmpty;
        auto next = card_box.front();
        card_box.pop_front();
        place(std::move(next), kBehindRear, to);
        return std::nullopt;
    }
    if (auto why = blocked_reason()) return why;
    place(card, static_cast<int>(pos), to);
    return std::nullopt;
}

std::optional<std::uint8_t> Unit::eject() {
    if (jammed) return unit_error::kBlocked;
    if (card) place(card, static_cast<int>(pos), Pos::Gate);
    return std::nullopt;
}

std::optional<std::uint8_t> Unit::retrieve_card() {
    if (!card) return unit_error::kCannotExecute;
    if (auto why = blocked_reason()) return why;
    if (retrieve_box.size() >= config.retrieve_capacity) return unit_error::kRetrieveBoxFull;
    retrieve_box.push_back(card);
    ++retrieved_count;
    remove_from_channel(kBehindRear);
    return std::nullopt;
}

std::optional<std::uint8_t> Unit::return_to_card_box() {
    if (!card) return unit_error::kCannotExecute;
    if (auto why = blocked_reason()) return why;
    if (card_box.size() >= config.card_box_capacity) return unit_error::kCardBoxFull;
    card_box.push_front(card);
    remove_from_channel(kBehindRear);
    return std::nullopt;
}

void Unit::reset_state() {
    for (auto& m : modules_)
        m->on_reset(*this);
    entry_mode = '0';
    shaking_entry = false;
}

bool Unit::entry_enabled() const {
    return entry_mode >= '1' && entry_mode <= '7';
}

bool Unit::insert(std::shared_ptr<Card> c, std::string& why) {
    if (!entry_enabled()) {
        why = "card entry is disabled";
        return false;
    }
    if (card) {
        why = "a card is in the channel";
        return false;
    }
    if (jammed) {
        why = "the channel is blocked";
        return false;
    }
    if (entry_mode == '5' && !has_stripe(*c)) {
        why = "only magnetic cards may enter";
        return false;
    }
    const char mode = entry_mode;
    entry_mode = '0';  // one card per enabling
    if (c->size != Card::Size::Standard) {
        // A card of the wrong length is caught at the front holding position.
        place(std::move(c), kOutsideFront, Pos::FrontHold);
        return true;
    }
    const std::optional<Pos> stop = entry_stop(mode, stop_position);
    place(std::move(c), kOutsideFront, stop.value_or(Pos::Mag));
    // Into the retrieve box; when it is full the card stays at the magnetic read position.
    if (!stop) (void)retrieve_card();
    return true;
}

std::shared_ptr<Card> Unit::take(std::string& why) {
    if (!card || pos != Pos::Gate) {
        why = "no card at the gate";
        return nullptr;
    }
    auto c = card;
    remove_from_channel(kOutsideFront);
    return c;
}

Bytes Unit::position_reply() const {
    std::uint8_t channel = 0x35;
    if (card) {
        if (card->size == Card::Size::Long)
            channel = 0x39;
        else if (card->size == Card::Size::Short)
            channel = 0x3A;
        else
            channel = static_cast<std::uint8_t>(0x30 + static_cast<int>(pos));
    }
    const std::size_t n = card_box.size();
    std::uint8_t stacker = 0x32;
    if (n == 0)
        stacker = 0x30;
    else if (n >= config.card_box_capacity)
        stacker = 0x33;
    else if (n <= config.card_box_few)
        stacker = 0x31;
    const std::uint8_t retrieve = retrieve_box.size() >= config.retrieve_capacity ? 0x31 : 0x30;
    return {channel, stacker, retrieve};
}

Bytes Unit::sensor_states() const {
    // Sensors C_S1..C_S5 along the channel; a card covers the one or two at its stop.
    bool covered[5] = {false, false, false, false, false};
    if (card) {
        const int p = static_cast<int>(pos);
        if (p == 0) covered[0] = true;
        if (p >= 1) covered[p - 1] = covered[p] = true;
    }
    auto bit = [](bool b) -> std::uint8_t { return b ? 0x31 : 0x30; };
    Bytes s;
    for (bool c : covered)
        s.push_back(bit(c));
    s.push_back(bit(card && pos == Pos::RearClip));                         // CTKSW
    s.push_back(bit(card && (pos == Pos::Gate || pos == Pos::FrontHold)));  // KSW
    s.push_back(bit(!card_box.empty()));                                    // card box not empty
    s.push_back(bit(retrieve_box.size() >= config.retrieve_capacity));      // retrieve box full
    s.push_back(bit(card_box.size() > config.card_box_few));                // not pre-empty
    s.push_back(0x31);                                                      // front hook
    s.push_back(0x31);                                                      // rear hook
    return s;
}

Bytes Unit::sensor_voltages() const {
    const Bytes states = sensor_states();
    // Order: C_S1..C_S5, card box empty, retrieve box full, pre-empty, hook front, hook rear.
    static const int kStateIndex[10] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 11};
    Bytes v;
    for (int i = 0; i < 10; ++i) {
        const bool on = states[kStateIndex[i]] == 0x31;
        std::uint16_t value =
            i < 5 ? (on ? kChannelCovered : kChannelFree) : (on ? kBoxActive : kBoxIdle);
        if (voltage_override[i]) value = *voltage_override[i];
        v.push_back(static_cast<std::uint8_t>(value & 0xFF));
        v.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return v;
}

std::uint8_t Unit::entry_state() const {
    if (!entry_enabled()) return 0x30;
    return entry_mode == '1' || entry_mode == '5' ? 0x31 : 0x32;
}

json Unit::state() const {
    json s;
    s["channel"] =
        card ? json{{"card", card->id}, {"position", position_name(pos)}} : json(nullptr);
    json box = json::array();
    for (const auto& c : card_box)
        box.push_back(c->id);
    s["card_box"] = {
        {"count", card_box.size()}, {"capacity", config.card_box_capacity}, {"cards", box}};
    json retrieved = json::array();
    for (const auto& c : retrieve_box)
        retrieved.push_back(c->id);
    s["retrieve_box"] = {{"count", retrieve_box.size()},
                         {"capacity", config.retrieve_capacity},
                         {"cards", retrieved}};
    s["retrieved_count"] = retrieved_count;
    s["entry_mode"] = std::string(1, entry_mode);
    s["shaking_entry"] = shaking_entry;
    s["stop_position"] = std::string(1, stop_position);
    s["jammed"] = jammed;
    s["baud"] = config.baud;
    s["address"] = config.address ? json(*config.address) : json(nullptr);
    for (const auto& m : modules_)
        m->describe(*this, s);
    return s;
}

bool Unit::module_control(const std::vector<std::string>& words, std::string& out) {
    for (auto& m : modules_)
        if (m->control(*this, words, out)) return true;
    return false;
}

std::string Unit::module_help() const {
    std::string out;
    for (const auto& m : modules_)
        out += m->control_help();
    return out;
}

}  // namespace vemo::sim

namespace vemo::sim {

void Unit::for_each_card(const std::function<void(const std::shared_ptr<Card>&)>& f) const {
    if (card) f(card);
    for (const auto& c : card_box)
        f(c);
    for (const auto& c : retrieve_box)
        f(c);
    for (const auto& m : modules_)
        m->for_each_card(f);
}

}  // namespace vemo::sim
