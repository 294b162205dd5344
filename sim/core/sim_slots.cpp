#include "sim_slots.h"

#include "cpu_commands.h"

namespace vemo::sim {
namespace {

bool slot_number(const std::string& word, std::size_t& index) {
    if (word.empty() || word.size() > 2 ||
        word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(word);
    if (n < 1 || n > static_cast<int>(SimSlots::kSlots)) return false;
    index = static_cast<std::size_t>(n - 1);
    return true;
}

void power_off(Card* card) {
    if (card && card->contact) card->contact->power(false);
}

}  // namespace

std::optional<Reply> SimSlots::handle(Unit& unit, const Command& c) {
    (void)unit;
    if (c.cm != ':') return std::nullopt;
    if (c.pm == '5') {
        if (c.data.size() != 1 || c.data[0] < '0' || c.data[0] >= '0' + kSlots)
            return Reply::fail(unit_error::kData);
        selected_ = c.data[0] - '0';
        return Reply::ok();
    }
    if (c.pm != '0' && c.pm != '1' && c.pm != '2' && c.pm != '3' && c.pm != '4')
        return Reply::fail(unit_error::kParameter);
    Card* card = slots_[selected_].get();
    if (!card) return Reply::fail(kSlotErrors.reset_fails);
    ContactChip* chip = card->contact.get();
    switch (c.pm) {
        case '0':
        case '2': {
            const auto voltage = activation_voltage(c);
            if (!voltage) return Reply::fail(unit_error::kData);
            return activate_cpu(chip, *voltage, kSlotErrors, [chip] { chip->power(true); });
        }
        case '1':
            power_off(card);
            return Reply::ok();
    }
    return cpu_apdu(chip, c, kSlotErrors);
}

void SimSlots::on_reset(Unit& unit) {
    (void)unit;
    for (const auto& card : slots_)
        power_off(card.get());
}

void SimSlots::describe(const Unit& unit, json& state) const {
    (void)unit;
    json slots = json::array();  // SIM1 first
    for (const auto& card : slots_)
        slots.push_back(card ? json(card->id) : json(nullptr));
    state["sim_slots"] = {{"selected", "SIM" + std::to_string(selected_ + 1)}, {"slots", slots}};
}

bool SimSlots::control(Unit& unit, const std::vector<std::string>& w, std::string& out) {
    if (w.empty() || w[0] != "sam") return false;
    std::size_t slot = 0;
    if (w.size() == 4 && w[1] == "put" && slot_number(w[2], slot)) {
        if (slots_[slot]) {
            out = "error: SIM" + std::to_string(slot + 1) + " holds " + slots_[slot]->id;
            return true;
        }
        std::string why = "no card files";
        auto card = unit.make_card ? unit.make_card(w[3], why) : nullptr;
        if (!card) {
            out = "error: " + why;
        } else if (!card->contact) {
            out = "error: " + card->id + " has no contact chip";
        } else {
            slots_[slot] = std::move(card);
            out = "ok";
        }
        return true;
    }
    if (w.size() == 3 && w[1] == "remove" && slot_number(w[2], slot)) {
        if (!slots_[slot]) {
            out = "error: SIM" + std::to_string(slot + 1) + " is empty";
            return true;
        }
        power_off(slots_[slot].get());
        out = "ok: took " + slots_[slot]->id;
        slots_[slot].reset();
        return true;
    }
    out = "error: sam put N ID | sam remove N   (N = 1..10 for SIM1..SIM10)";
    return true;
}

std::string SimSlots::control_help() const {
    return "sam put N ID | sam remove N     a SAM into / out of slot SIMN (N = 1..10)\n";
}

void SimSlots::for_each_card(const std::function<void(const std::shared_ptr<Card>&)>& f) const {
    for (const auto& card : slots_)
        if (card) f(card);
}

namespace {
ModuleRegistrar<SimSlots> registrar;
}

}  // namespace vemo::sim
