#include "iso14443_cpu.h"

#include "chip_file.h"
#include "cpu_card.h"

namespace vemo::sim {
namespace {

// Frame sizes by FSCI (ISO 14443-4); codes above 8 count as 256.
constexpr std::size_t kFrameSizes[] = {16, 24, 32, 40, 48, 64, 96, 128, 256};

}  // namespace

std::unique_ptr<Iso14443Cpu> Iso14443Cpu::from_json(const json& s, Type type, std::string& error) {
    auto chip = std::make_unique<Iso14443Cpu>();
    chip->type_ = type;
    const char* key = type == Type::A ? "ats" : "atqb";
    apdu::Bytes answer;
    std::string why;
    const bool read =
        chipfile::hex_field(s, key, chipfile::kAnySize, chipfile::Need::Required, answer, why);
    if (type == Type::A && (!read || answer.empty() || answer[0] != answer.size())) {
        error = "a Type A CPU card needs its \"ats\", whose first byte TL is its length";
        return nullptr;
    }
    if (type == Type::B &&
        (!read || (answer.size() != 12 && answer.size() != 13) || answer[0] != 0x50)) {
        error = "a Type B CPU card needs its \"atqb\": 50, PUPI, application data, protocol info";
        return nullptr;
    }
    chip->answer_ = std::move(answer);
    const json applet = s.value("applet", json());
    if (applet.is_string() && applet.get<std::string>() == "contact") {
        chip->uses_contact_applet_ = true;
    } else {
        chip->own_engine_ = apdu::Engine::from_json(applet, error);
        if (!chip->own_engine_) {
            error = "applet: " + error;
            return nullptr;
        }
    }
    chip->other_ = chipfile::without(s, {"kind", key, "applet"});
    return chip;
}

bool Iso14443Cpu::attach(Card& card, std::string& error) {
    if (!uses_contact_applet_) return true;
    auto* contact = dynamic_cast<CpuChip*>(card.contact.get());
    if (!contact) {
        error = "\"applet\": \"contact\" needs a CPU chip behind the contacts";
        return false;
    }
    shared_engine_ = &contact->engine();
    return true;
}

json Iso14443Cpu::save() const {
    json out = other_;
    out["kind"] = type_ == Type::A ? "iso14443a-cpu" : "iso14443b-cpu";
    out[type_ == Type::A ? "ats" : "atqb"] = hex_text(answer_);
    out["applet"] = uses_contact_applet_ ? json("contact") : own_engine_->save();
    return out;
}

void Iso14443Cpu::field(bool present) {
    state_ = present ? State::Idle : State::Off;
    exchanged_ = false;
}

void Iso14443Cpu::detected() {
    // Request, anticollision and select at ISO 14443-3: a block-protocol session ends.
    if (type_ == Type::A && state_ != State::Off) state_ = State::Ready;
}

std::optional<apdu::Bytes> Iso14443Cpu::activate() {
    if (state_ == State::Off) return std::nullopt;
    state_ = State::Active;
    exchanged_ = false;
    block_number_ = 0;
    engine().reset(apdu::Interface::Contactless);
    return answer_;
}

std::optional<apdu::Bytes> Iso14443Cpu::answer() const {
    if (!active()) return std::nullopt;
    return answer_;
}

bool Iso14443Cpu::pps(std::uint8_t pps0, std::uint8_t pps1) {
    if (!active() || exchanged_) return false;
    if (type_ == Type::A && pps0 != 0x00) {
        // PPS0 11: PPS1 follows with DSI (bits 3..4) and DRI (bits 1..2); the ATS's TA(1) says
        // which divisors the card takes (bits 1..3 towards it, bits 5..7 from it).
        if (pps0 != 0x11 || (pps1 & 0xF0)) return false;
        const bool has_ta = answer_.size() > 2 && (answer_[1] & 0x10);
        const std::uint8_t ta = has_ta ? answer_[2] : 0x00;
        const int dri = pps1 & 0x03, dsi = (pps1 >> 2) & 0x03;
        if (dri && !(ta & (1 << (dri - 1)))) return false;
        if (dsi && !(ta & (1 << (4 + dsi - 1)))) return false;
    }
    exchanged_ = true;  // a PPS comes once, before any APDU
    return true;
}

std::size_t Iso14443Cpu::frame_capacity() const {
    std::size_t fsci = 2;  // the default when the card says nothing
    if (type_ == Type::A && answer_.size() > 1) fsci = answer_[1] & 0x0F;
    if (type_ == Type::B) fsci = answer_[10] >> 4;
    return kFrameSizes[std::min<std::size_t>(fsci, 8)] - 3;
}

std::optional<apdu::Bytes> Iso14443Cpu::exchange(const apdu::Bytes& command, std::uint8_t& pcb) {
    if (!active()) return std::nullopt;
    exchanged_ = true;
    pcb = static_cast<std::uint8_t>(0x02 | block_number_);
    block_number_ ^= 1;
    return engine().transmit(command, apdu::Transport::T1);
}

void Iso14443Cpu::deselect() {
    if (active()) state_ = State::Halted;
}

void Iso14443Cpu::halt() {
    if (state_ != State::Off) state_ = State::Halted;
}

namespace {

struct Registration {
    Registration() {
        register_contactless_kind("iso14443a-cpu", [](const json& s, std::string& error) {
            return std::unique_ptr<ContactlessChip>(
                Iso14443Cpu::from_json(s, Iso14443Cpu::Type::A, error));
        });
        register_contactless_kind("iso14443b-cpu", [](const json& s, std::string& error) {
            return std::unique_ptr<ContactlessChip>(
                Iso14443Cpu::from_json(s, Iso14443Cpu::Type::B, error));
        });
    }
} registration;

}  // namespace
}  // namespace vemo::sim
