#include "magstripe.h"

namespace vemo::sim {
namespace iso7811 {
namespace {

// Character set of a track: data bits per character, the first character's code, sentinels.
struct Format {
    int data_bits;
    char base;
    char start;
    char end;
    std::size_t capacity;  // characters between the sentinels
};

const Format kAlpha{6, 0x20, '%', '?', 79 - 3};
const Format kNumeric2{4, 0x30, ';', '?', 40 - 3};
const Format kNumeric3{4, 0x30, ';', '?', 107 - 3};

const Format& format(int track) {
    return track == 1 ? kAlpha : track == 2 ? kNumeric2 : kNumeric3;
}

constexpr std::size_t kLeadingZeros = 24;
constexpr std::size_t kTrailingZeros = 16;

unsigned code_of(const Format& f, char c) {
    return static_cast<unsigned>(c - f.base);
}

bool odd_parity_bit(unsigned value, int bits) {
    int ones = 0;
    for (int i = 0; i < bits; ++i)
        ones += (value >> i) & 1;
    return ones % 2 == 0;  // the parity bit makes the count of ones odd
}

void put(Bits& out, const Format& f, unsigned value, bool flip_parity = false) {
    for (int i = 0; i < f.data_bits; ++i)
        out.push_back((value >> i) & 1);
    out.push_back(odd_parity_bit(value, f.data_bits) != flip_parity);
}

}  // namespace

std::size_t capacity(int track) {
    return format(track).capacity;
}

bool recordable(int track, char c) {
    const Format& f = format(track);
    const int top = f.base + (1 << f.data_bits) - 1;
    return c >= f.base && c <= top && c != f.start && c != f.end;
}

Bits record(int track, const std::string& text, Condition condition) {
    if (condition == Condition::Blank) return {};
    const Format& f = format(track);
    Bits bits(kLeadingZeros, false);
    unsigned lrc = 0;
    auto character = [&](unsigned value, bool flip_parity = false) {
        put(bits, f, value, flip_parity);
        lrc ^= value;
    };
    const unsigned start = code_of(f, f.start);
    // A damaged start sentinel: one of its bits changed (its first bit stays a one, so the head
    // still finds where the data begins).
    character(condition == Condition::StartSentinel ? start ^ 0x02 : start);
    // A parity fault falls on a character near the middle, or on the end sentinel when there is
    // none.  Not on a character of code 0: with its parity bit flipped it would have no flux
    // reversal at all and read as the end of the recording.
    std::size_t bad = std::string::npos;
    for (std::size_t k = 0; k < text.size() && bad == std::string::npos; ++k) {
        const std::size_t i = (text.size() / 2 + k) % text.size();
        if (code_of(f, text[i]) != 0) bad = i;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
        character(code_of(f, text[i]), condition == Condition::Parity && i == bad);
    if (condition != Condition::EndSentinel) {  // that recording stops after the data
        character(code_of(f, f.end), condition == Condition::Parity && bad == std::string::npos);
        const unsigned value = lrc & ((1u << f.data_bits) - 1);
        put(bits, f, condition == Condition::Lrc ? value ^ 0x01 : value);
    }
    bits.insert(bits.end(), kTrailingZeros, false);
    while (bits.size() % 8)
        bits.push_back(false);
    return bits;
}

Decoded decode(int track, const Bits& bits) {
    const Format& f = format(track);
    const std::size_t width = static_cast<std::size_t>(f.data_bits) + 1;
    std::size_t at = 0;
    while (at < bits.size() && !bits[at])
        ++at;
    if (at == bits.size()) return {Status::Blank, {}};
    // One character at `at`: its value, and whether its parity holds; nullopt where the
    // recording has ended (no bits left, or a group without a single flux reversal).
    struct Char {
        unsigned value;
        bool parity_ok;
    };
    auto next = [&]() -> std::optional<Char> {
        if (at + width > bits.size()) return std::nullopt;
        unsigned value = 0;
        int ones = 0;
        for (std::size_t i = 0; i < width; ++i) {
            if (bits[at + i]) {
                ++ones;
                if (i < width - 1) value |= 1u << i;
            }
        }
        at += width;
        if (ones == 0) return std::nullopt;
        return Char{value, ones % 2 == 1};
    };
    const auto first = next();
    if (!first || !first->parity_ok || first->value != code_of(f, f.start))
        return {Status::StartSentinel, {}};
    unsigned lrc = first->value;
    std::string text;
    for (;;) {
        const auto c = next();
        if (!c) return {Status::EndSentinel, {}};
        if (!c->parity_ok) return {Status::Parity, {}};
        lrc ^= c->value;
        if (c->value == code_of(f, f.end)) break;
        text += static_cast<char>(f.base + c->value);
    }
    const auto check = next();
    if (!check || !check->parity_ok || check->value != lrc) return {Status::Lrc, {}};
    return {Status::Ok, text};
}

std::vector<std::uint8_t> pack(const Bits& bits) {
    std::vector<std::uint8_t> out((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    return out;
}

}  // namespace iso7811

namespace {

using iso7811::Condition;

const std::pair<const char*, Condition> kConditions[] = {
    {"ok", Condition::Ok},          {"blank", Condition::Blank},   {"ss", Condition::StartSentinel},
    {"es", Condition::EndSentinel}, {"parity", Condition::Parity}, {"lrc", Condition::Lrc},
};

const char* const kTrackKeys[3] = {"track1", "track2", "track3"};

}  // namespace

std::unique_ptr<CardPart> MagStripe::from_json(const json& s, std::string& error) {
    if (!s.is_object()) {
        error = "a stripe is an object with \"track1\" to \"track3\"";
        return nullptr;
    }
    auto stripe = std::make_unique<MagStripe>();
    for (const auto& [key, value] : s.items()) {
        int track = 0;
        for (int i = 0; i < 3; ++i)
            if (key == kTrackKeys[i]) track = i + 1;
        if (!track) {
            stripe->other_[key] = value;
            continue;
        }
        Track& t = stripe->tracks_[track - 1];
        t.condition = Condition::Ok;
        if (value.is_null()) {
            t.condition = Condition::Blank;
        } else if (value.is_string()) {
            t.text = value.get<std::string>();
        } else if (value.is_object()) {
            if (value.contains("text")) {
                if (!value["text"].is_string()) {
                    error = key + ": \"text\" must be a text";
                    return nullptr;
                }
                t.text = value["text"].get<std::string>();
            }
            if (value.contains("condition")) {
                bool known = false;
                for (const auto& [name, c] : kConditions)
                    if (value["condition"] == name) {
                        t.condition = c;
                        known = true;
                    }
                if (!known) {
                    error = key + ": condition must be ok, blank, ss, es, parity or lrc";
                    return nullptr;
                }
            }
        } else {
            error = key + " must be a text or an object";
            return nullptr;
        }
        if (t.text.size() > iso7811::capacity(track)) {
            error =
                key + " holds at most " + std::to_string(iso7811::capacity(track)) + " characters";
            return nullptr;
        }
        for (char c : t.text)
            if (!iso7811::recordable(track, c)) {
                error = key + ": '" + std::string(1, c) + "' cannot be recorded on track " +
                        std::to_string(track);
                return nullptr;
            }
    }
    return stripe;
}

json MagStripe::save() const {
    json out = other_;
    for (int i = 0; i < 3; ++i) {
        const Track& t = tracks_[i];
        if (t.condition == Condition::Blank && t.text.empty()) continue;
        if (t.condition == Condition::Ok) {
            out[kTrackKeys[i]] = t.text;
            continue;
        }
        json track{{"text", t.text}};
        for (const auto& [name, c] : kConditions)
            if (c == t.condition) track["condition"] = name;
        out[kTrackKeys[i]] = track;
    }
    return out;
}

iso7811::Bits MagStripe::bits(int track) const {
    const Track& t = tracks_[track - 1];
    return iso7811::record(track, t.text, t.condition);
}

namespace {

struct Registration {
    Registration() { register_stripe_model(MagStripe::from_json); }
} registration;

}  // namespace
}  // namespace vemo::sim
