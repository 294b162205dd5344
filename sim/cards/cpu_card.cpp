#include "cpu_card.h"

#include "chip_file.h"

namespace vemo::sim {
namespace {

const std::pair<const char*, char> kVoltageNames[] = {{"1.8", '0'}, {"3.0", '1'}, {"5.0", '2'}};

}  // namespace

std::optional<int> atr_protocol(const apdu::Bytes& atr, std::string& error) {
    if (atr.size() < 2 || atr.size() > 33) {
        error = "an ATR has 2 to 33 bytes";
        return std::nullopt;
    }
    if (atr[0] != 0x3B && atr[0] != 0x3F) {
        error = "an ATR starts with TS 3B or 3F";
        return std::nullopt;
    }
    std::size_t at = 1;
    std::uint8_t y = atr[1] >> 4;
    const std::size_t historical = atr[1] & 0x0F;
    ++at;
    std::optional<int> first;
    bool tck = false;
    for (;;) {
        // TAi, TBi, TCi as bits 5..7 say, then TDi when bit 8 is set.
        for (int bit = 0; bit < 3; ++bit)
            if (y & (1 << bit)) ++at;
        if (!(y & 0x08)) break;
        if (at >= atr.size()) {
            error = "the ATR ends inside its interface bytes";
            return std::nullopt;
        }
        const std::uint8_t td = atr[at++];
        const int t = td & 0x0F;
        if (t != 0) tck = true;
        if (!first && t != 15) first = t;
        y = td >> 4;
    }
    const std::size_t expected = at + historical + (tck ? 1 : 0);
    if (atr.size() != expected) {
        error = "the ATR's length does not match its interface and historical bytes (" +
                std::to_string(expected) + " expected)";
        return std::nullopt;
    }
    if (tck) {
        std::uint8_t x = 0;
        for (std::size_t i = 1; i < atr.size(); ++i)
            x ^= atr[i];
        if (x != 0) {
            error = "the ATR's check byte TCK is wrong";
            return std::nullopt;
        }
    }
    const int protocol = first.value_or(0);
    if (protocol != 0 && protocol != 1) {
        error = "the card must offer T=0 or T=1";
        return std::nullopt;
    }
    return protocol;
}

std::unique_ptr<ContactChip> CpuChip::from_json(const json& s, std::string& error) {
    auto chip = std::make_unique<CpuChip>();
    apdu::Bytes atr;
    if (!chipfile::hex_field(s, "atr", chipfile::kAnySize, chipfile::Need::Required, atr, error)) {
        error = "a CPU card needs its \"atr\" in hexadecimal";
        return nullptr;
    }
    const auto protocol = atr_protocol(atr, error);
    if (!protocol) return nullptr;
    chip->atr_ = std::move(atr);
    chip->protocol_ = *protocol;
    if (s.contains("voltages")) {
        if (!s["voltages"].is_array()) {
            error = "\"voltages\" must be a list of \"1.8\", \"3.0\", \"5.0\"";
            return nullptr;
        }
        for (const json& v : s["voltages"]) {
            char code = 0;
            for (const auto& [name, c] : kVoltageNames)
                if (v.is_string() && v.get<std::string>() == name) code = c;
            if (!code) {
                error = "\"voltages\" must be a list of \"1.8\", \"3.0\", \"5.0\"";
                return nullptr;
            }
            chip->voltages_.insert(code);
        }
    } else {
        chip->voltages_ = {'1', '2'};
    }
    chip->engine_ = apdu::Engine::from_json(s.value("applet", json()), error);
    if (!chip->engine_) {
        error = "applet: " + error;
        return nullptr;
    }
    if (s.contains("answer_without_le")) {
        const json& a = s["answer_without_le"];
        if (a == "direct") {
            chip->engine_->set_answer_without_le(apdu::AnswerWithoutLe::Direct);
        } else if (a != "standard") {
            error = "\"answer_without_le\" must be \"standard\" or \"direct\"";
            return nullptr;
        }
    }
    chip->other_ = chipfile::without(s, {"kind", "atr", "voltages", "applet"});
    return chip;
}

void CpuChip::power(bool on) {
    if (on) return;  // the card waits for its reset
    active_ = false;
    engine_->reset();
}

std::optional<apdu::Bytes> CpuChip::reset(char voltage) {
    if (!supports_voltage(voltage)) {
        active_ = false;
        return std::nullopt;
    }
    engine_->reset();
    active_ = true;
    return atr_;
}

apdu::Bytes CpuChip::exchange(const apdu::Bytes& command) {
    return engine_->transmit(command, protocol_ == 1 ? apdu::Transport::T1 : apdu::Transport::T0);
}

json CpuChip::save() const {
    json out = other_;
    out["kind"] = "cpu";
    out["atr"] = hex_text(atr_);
    json v = json::array();
    for (const auto& [name, c] : kVoltageNames)
        if (voltages_.count(c)) v.push_back(name);
    out["voltages"] = v;
    out["applet"] = engine_->save();
    return out;
}

namespace {

struct Registration {
    Registration() { register_contact_kind("cpu", CpuChip::from_json); }
} registration;

}  // namespace
}  // namespace vemo::sim
