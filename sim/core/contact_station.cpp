#include "contact_station.h"

#include "../cards/cpu_card.h"
#include "../cards/memory_chip.h"
#include "faults.h"
#include "vpcd_link.h"

namespace vemo::sim {

// The card at the station as the host's reader driver sees it.  vpcd's requests come on the
// link's thread: each takes the unit's lock and finds the card anew, so a card that left or an
// interface that closed meanwhile gets nothing done.
class ContactStation::PcscSide : public VpcdCard {
  public:
    PcscSide(ContactStation& station, Unit& unit) : station_(station), unit_(unit), link_(*this) {}
    VpcdLink& link() { return link_; }

    void power_on() override {
        with_card([&](CpuChip& c) { activate(c); });
    }
    void reset() override {
        with_card([&](CpuChip& c) { activate(c); });
    }
    void power_off() override {
        with_card([&](CpuChip&) { station_.power_off(unit_); });
    }
    Bytes atr() override {
        Bytes atr;
        with_card([&](CpuChip& c) { atr = c.atr(); });
        return atr;
    }
    Bytes transmit(const Bytes& apdu) override {
        Bytes response;
        with_card([&](CpuChip& c) {
            if (c.active() && apdu.size() >= 4) response = c.exchange(apdu);
        });
        return response;
    }

  private:
    template <class F>
    void with_card(F&& f) {
        const auto run = [&] {
            Card* card = unit_.card_at(Pos::IC);
            auto* chip = card ? dynamic_cast<CpuChip*>(card->contact.get()) : nullptr;
            if (chip && station_.pcsc_open_) f(*chip);
        };
        if (unit_.run_locked)
            unit_.run_locked(run);
        else
            run();
    }
    // A reader's activation: the lowest class of supply voltage the card takes first.
    void activate(CpuChip& chip) {
        for (char v : {'0', '1', '2'})
            if (chip.supports_voltage(v)) {
                station_.power_on(unit_, v);
                chip.reset(v);
                return;
            }
    }

    ContactStation& station_;
    Unit& unit_;
    VpcdLink link_;
};

ContactStation::ContactStation() = default;
ContactStation::~ContactStation() = default;

ContactStation::PcscSide& ContactStation::pcsc_side(Unit& unit) {
    if (!pcsc_side_) pcsc_side_ = std::make_unique<PcscSide>(*this, unit);
    return *pcsc_side_;
}

void ContactStation::update_pcsc_side(Unit& unit) {
    Card* card = unit.card_at(Pos::IC);
    const bool offer =
        pcsc_open_ && card && dynamic_cast<const CpuChip*>(card->contact.get()) != nullptr;
    if (offer || pcsc_side_) pcsc_side(unit).link().offer(offer);
}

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
        if (pcsc_open_) return Reply::fail(kInUseByPcsc);
        if (!card) return Reply::fail(unit_error::kCannotExecute);
        return Reply::ok({card->contact ? card->contact->type_code() : std::uint8_t{0xFF}});
    }
    if (c.cm == 'E') {
        if (c.pm == '1') {
            if (pcsc_open_) return Reply::fail(kInUseByPcsc);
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
        const bool open = c.pm == '0';
        // The host's driver leaves the card as the interface closes; the unit takes it back
        // unpowered.
        if (pcsc_open_ && !open) power_off(unit);
        pcsc_open_ = open;
        update_pcsc_side(unit);
        return Reply::ok();
    }
    return std::nullopt;
}

void ContactStation::on_card_moved(Unit& unit, Card& card, int from, int to) {
    // Contacts open as the card leaves the station.
    if (from == static_cast<int>(Pos::IC) && to != from && powered_) {
        if (card.contact) card.contact->power(false);
        powered_ = false;
    }
    update_pcsc_side(unit);
}

void ContactStation::on_reset(Unit& unit) {
    power_off(unit);
}

void ContactStation::describe(const Unit& unit, json& state) const {
    state["contact_station"] = {
        {"powered", powered_}, {"voltage", std::string(1, voltage_)}, {"pcsc_open", pcsc_open_}};
    if (pcsc_side_) {
        VpcdLink& link = pcsc_side_->link();
        state["contact_station"]["vpcd"] = {{"endpoint", link.endpoint()},
                                            {"card", link.connected() ? "in the reader"
                                                     : link.offered() ? "offered"
                                                                      : "none"}};
    }
    // A memory chip at the station, with the session the unit's commands gave it.
    if (const Card* card = unit.card_at(Pos::IC))
        if (const auto* chip = dynamic_cast<const MemoryChip*>(card->contact.get()))
            state["memory_card"] = {{"model", chip->model()}, {"session", chip->session()}};
}

bool ContactStation::control(Unit& unit, const std::vector<std::string>& w, std::string& out) {
    if (w.empty() || w[0] != "vpcd") return false;
    const auto colon = w.size() == 2 ? w[1].rfind(':') : std::string::npos;
    const auto port =
        colon == std::string::npos ? std::nullopt : parse_control_number(w[1].substr(colon + 1));
    if (!port || colon == 0 || *port < 1 || *port > 65535) {
        out = "error: usage: vpcd HOST:PORT";
        return true;
    }
    pcsc_side(unit).link().set_endpoint(w[1].substr(0, colon), static_cast<unsigned>(*port));
    out = "ok";
    return true;
}

std::string ContactStation::control_help() const {
    return "vpcd HOST:PORT                 where vpcd waits for the card while the PC/SC interface "
           "is open\n                               (default 127.0.0.1:35963)\n";
}

namespace {
ModuleRegistrar<ContactStation> registrar;
}

}  // namespace vemo::sim
