#include "contact_station.h"

#include "../cards/memory_chip.h"

namespace vemo::sim {

ContactChip* ContactStation::reachable_chip(Unit& unit, std::uint8_t& error) const {
    Card* card = unit.card_at(Pos::IC);
    if (!card || pcsc_open_) {
        error = unit_error::kCannotExecute;
        return nullptr;
    }
    if (!card->contact) {
        error = unit_error::kFailed;
        return nullptr;
    }
    return card->contact.get();
}

void ContactStation::power_on(Unit& unit, char voltage) {
    powered_ = true;
    voltage_ = voltage;
    if (Card* card = unit.card_at(Pos::IC); card && card->contact) card->contact->power(true);
}

void ContactStation::power_off(Unit& unit) {
    if (powered_)
        if (Card* card = unit.card_at(Pos::IC); card && card->contact) card->contact->power(false);
    powered_ = false;
}

std::optional<Reply> ContactStation::handle(Unit& unit, const Command& c) {
    if (c.cm == '4' && c.pm == '0') {
        // Detection: the chip's type code; a card without a chip reads as unrecognised.
        Card* card = unit.card_at(Pos::IC);
        if (!card || pcsc_open_) return Reply::fail(unit_error::kCannotExecute);
        return Reply::ok({card->contact ? card->contact->type_code() : std::uint8_t{0xFF}});
    }
    if (c.cm == 'E') {
        if (c.pm == '1') {
            if (pcsc_open_) return Reply::fail(unit_error::kCannotExecute);
            power_off(unit);
            return Reply::ok();
        }
        if (c.pm != '0') return Reply::fail(unit_error::kParameter);
        if (c.data.size() != 1 || c.data[0] < '0' || c.data[0] > '2')
            return Reply::fail(unit_error::kData);
        std::uint8_t error = 0;
        ContactChip* chip = reachable_chip(unit, error);
        if (!chip) return Reply::fail(error);
        if (!chip->supports_voltage(static_cast<char>(c.data[0])))
            return Reply::fail(unit_error::kFailed);
        power_on(unit, static_cast<char>(c.data[0]));
        return Reply::ok();
    }
    if (c.cm == 0x90) {
        if (c.pm != '0' && c.pm != '1') return Reply::fail(unit_error::kParameter);
        pcsc_open_ = c.pm == '0';
        return Reply::ok();
    }
    return std::nullopt;
}

void ContactStation::on_card_moved(Unit& unit, Card& card, int from, int to) {
    (void)unit;
    // Contacts open as the card leaves the station.
    if (from == static_cast<int>(Pos::IC) && to != from && powered_) {
        if (card.contact) card.contact->power(false);
        powered_ = false;
    }
}

void ContactStation::on_reset(Unit& unit) {
    power_off(unit);
}

void ContactStation::describe(const Unit& unit, json& state) const {
    state["contact_station"] = {
        {"powered", powered_}, {"voltage", std::string(1, voltage_)}, {"pcsc_open", pcsc_open_}};
    // A memory chip at the station, with the session the unit's commands gave it.
    if (const Card* card = unit.card_at(Pos::IC))
        if (const auto* chip = dynamic_cast<const MemoryChip*>(card->contact.get()))
            state["memory_card"] = {{"model", chip->model()}, {"session", chip->session()}};
}

namespace {
ModuleRegistrar<ContactStation> registrar;
}

}  // namespace vemo::sim
