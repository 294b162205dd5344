// The control lines of the virtual unit: one table of verbs, their arguments with the values each
// takes, and their help text.  What `help` shows, what `vemo-sim --help` prints and what a line
// may say all come from this table (the unit's modules add their own lines after it).
#include <algorithm>
#include <span>
#include <sstream>
#include <string_view>

#include "../cards/hex.h"
#include "connection/unit_defaults.h"
#include "simulator.h"

namespace vemo::sim {
namespace {

// The most cards a box takes, and the longest delay of the operator stand-in.
constexpr long kMaxBoxCards = 1000;
constexpr long kMaxOperatorMs = 60'000;

std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

}  // namespace

// The handlers, with the simulator's lock held; each returns the answer.
struct SimulatorControls {
    // One argument: a number from `lo` to `hi` (when lo <= hi), one of `words` (a space-separated
    // list, taken in place of the number when there is a range), or any word.
    struct ControlArg {
        enum Count { One, Optional, Rest };
        const char* name;
        long lo = 1, hi = 0;
        const char* words = "";
        Count count = One;

        bool numeric() const { return lo <= hi; }
        // The name without the words taken in place of the number: "N" of "N|none".
        std::string label() const {
            const std::string n = name;
            return numeric() ? n.substr(0, n.find('|')) : n;
        }
        bool one_of(const std::string& w) const {
            const std::string list = std::string(" ") + words + " ";
            return *words && list.find(" " + w + " ") != std::string::npos;
        }
        // "0..8 or none", "on or off", "one of 2400 4800 ..."; empty for a free word.
        std::string values() const {
            const auto list = split(words);
            std::string out = numeric() ? std::to_string(lo) + ".." + std::to_string(hi) : "";
            if (list.empty()) return out;
            if (numeric() || list.size() == 2) {
                for (std::size_t i = 0; i < list.size(); ++i)
                    out += (out.empty() ? "" : i + 1 < list.size() ? ", " : " or ") + list[i];
                return out;
            }
            return "one of " + std::string(words);
        }
        // Shown with the help line: ranges, and word lists the name does not already spell.
        bool values_in_help() const {
            return numeric() || (*words && std::string(name).find('|') == std::string::npos);
        }
    };

    // The words after the verb, each checked against its argument; `numbers[i]` is set for the
    // numeric ones.
    struct ControlCall {
        std::vector<std::string> words;
        std::vector<std::optional<long>> numbers;

        bool has(std::size_t i) const { return i < words.size(); }
        long number(std::size_t i) const { return numbers.at(i).value(); }
        std::string rest(std::size_t from) const {
            std::string out;
            for (std::size_t i = from; i < words.size(); ++i)
                out += (i > from ? " " : "") + words[i];
            return out;
        }
    };

    using Handler = std::string (*)(Simulator&, const ControlCall&);
    struct Verb {
        const char* words;  // the verb and its sub-verb: "box capacity"
        std::vector<ControlArg> args;
        const char* help;
        Handler run;
    };

    static const std::vector<Verb>& table();
    static std::string usage(const Verb& v);
    static std::string help_line(const Verb& v);
    static std::string run(Simulator& s, const std::vector<std::string>& line);

    static std::string state(Simulator& s, const ControlCall&) {
        json out = s.unit_.state();
        out["operator"] = s.operator_.describe();
        out["faults"] = s.faults_.describe();
        out["pace"] = s.device_ && s.device_->pacing();
        out["port"] = s.port();
        return out.dump(2);
    }

    static std::string cards(Simulator& s, const ControlCall&) {
        std::string out;
        for (const auto& id : s.library_.ids())
            out += (out.empty() ? "" : " ") + id;
        return out;
    }

    static std::string load(Simulator& s, const ControlCall& a) {
        std::string why;
        if (!s.library_.load_file(a.words[0], why)) return "error: " + why;
        std::string out = "ok";
        for (const std::string& w : s.library_.take_warnings())
            out += "\nwarning: " + w;
        return out;
    }

    static std::string insert(Simulator& s, const ControlCall& a) {
        std::string why;
        auto card = s.make_card(a.words[0], why);
        if (!card) return "error: " + why;
        return s.unit_.insert(card, why) ? "ok" : "error: " + why;
    }

    static std::string take(Simulator& s, const ControlCall&) {
        std::string why;
        auto card = s.unit_.take(why);
        return card ? "ok: took " + card->id : "error: " + why;
    }

    // Cards into the box, none of them when the box cannot take them all.
    static std::string add_to_box(Simulator& s, const std::vector<std::string>& ids) {
        Unit& u = s.unit_;
        const std::size_t room =
            u.config.card_box_capacity - std::min(u.card_box.size(), u.config.card_box_capacity);
        if (ids.size() > room)
            return "error: the card box has room for " + std::to_string(room) + " more cards";
        std::vector<std::shared_ptr<Card>> cards;
        for (const auto& id : ids) {
            std::string why;
            auto card = s.make_card(id, why);
            if (!card) return "error: " + why;
            cards.push_back(card);
        }
        u.card_box.insert(u.card_box.end(), cards.begin(), cards.end());
        return "ok: " + std::to_string(u.card_box.size()) + " cards in the box";
    }

    static std::string box_fill(Simulator& s, const ControlCall& a) {
        return add_to_box(
            s, std::vector<std::string>(static_cast<std::size_t>(a.number(0)), a.words[1]));
    }

    static std::string box_add(Simulator& s, const ControlCall& a) {
        return add_to_box(s, a.words);
    }

    static std::string box_empty(Simulator& s, const ControlCall&) {
        s.unit_.card_box.clear();
        return "ok";
    }

    static std::string box_capacity(Simulator& s, const ControlCall& a) {
        UnitConfig& c = s.unit_.config;
        const auto n = static_cast<std::size_t>(a.number(0));
        if (n < s.unit_.card_box.size())
            return "error: the card box holds " + std::to_string(s.unit_.card_box.size()) +
                   " cards: capacity " + std::to_string(s.unit_.card_box.size()) + ".." +
                   std::to_string(kMaxBoxCards) + " (box empty first for less)";
        c.card_box_capacity = n;
        c.card_box_few = std::min(c.card_box_few, n);
        return "ok";
    }

    static std::string box_few(Simulator& s, const ControlCall& a) {
        UnitConfig& c = s.unit_.config;
        if (static_cast<std::size_t>(a.number(0)) > c.card_box_capacity)
            return "error: few cards 0.." + std::to_string(c.card_box_capacity) +
                   " (at most the box's capacity)";
        c.card_box_few = static_cast<std::size_t>(a.number(0));
        return "ok";
    }

    static std::string retrieve_empty(Simulator& s, const ControlCall&) {
        s.unit_.retrieve_box.clear();
        return "ok";
    }

    static std::string retrieve_capacity(Simulator& s, const ControlCall& a) {
        const std::size_t held = s.unit_.retrieve_box.size();
        if (static_cast<std::size_t>(a.number(0)) < held)
            return "error: the retrieve box holds " + std::to_string(held) + " cards: capacity " +
                   std::to_string(held) + ".." + std::to_string(kMaxBoxCards) +
                   " (retrieve empty first for less)";
        s.unit_.config.retrieve_capacity = static_cast<std::size_t>(a.number(0));
        return "ok";
    }

    static std::string operator_on(Simulator& s, const ControlCall& a) {
        OperatorStandIn& o = s.operator_;
        if (a.has(0)) o.insert_delay = std::chrono::milliseconds(a.number(0));
        if (a.has(1)) o.take_delay = std::chrono::milliseconds(a.number(1));
        o.enabled = true;
        return "ok";
    }

    static std::string operator_off(Simulator& s, const ControlCall&) {
        s.operator_.enabled = false;
        return "ok";
    }

    static std::string operator_clear(Simulator& s, const ControlCall&) {
        s.operator_.hand.clear();
        return "ok";
    }

    static std::string operator_hand(Simulator& s, const ControlCall& a) {
        std::vector<std::shared_ptr<Card>> cards;
        for (const auto& id : a.words) {
            std::string why;
            auto card = s.make_card(id, why);
            if (!card) return "error: " + why;
            cards.push_back(card);
        }
        s.operator_.hand.insert(s.operator_.hand.end(), cards.begin(), cards.end());
        return "ok";
    }

    static std::string fault_clear(Simulator& s, const ControlCall&) {
        s.faults_.clear();
        return "ok";
    }

    static std::string fault_list(Simulator& s, const ControlCall&) { return s.faults_.describe(); }

    static std::string fault(Simulator& s, const ControlCall& a) {
        std::string why;
        auto f = parse_fault(std::span(a.words), why);
        if (!f) return "error: " + why + " (fault KIND [VALUE] [xN|always]; try help)";
        s.faults_.push(*f);
        return "ok";
    }

    static std::string jam(Simulator& s, const ControlCall& a) {
        s.unit_.jammed = a.words[0] == "on";
        return "ok";
    }

    static std::string voltage(Simulator& s, const ControlCall& a) {
        auto& v = s.unit_.voltage_override.at(static_cast<std::size_t>(a.number(0)));
        if (a.numbers[1])
            v = static_cast<std::uint16_t>(a.number(1));
        else
            v.reset();
        return "ok";
    }

    static std::string speed(Simulator& s, const ControlCall& a) {
        s.unit_.config.baud = static_cast<unsigned>(std::stoul(a.words[0]));
        s.line_->set_device_baud(s.unit_.config.baud);
        return "ok";
    }

    static std::string address(Simulator& s, const ControlCall& a) {
        if (a.numbers[0])
            s.unit_.config.address = static_cast<std::uint8_t>(a.number(0));
        else
            s.unit_.config.address.reset();
        s.device_->address_changed();
        return "ok";
    }

    static std::string pace(Simulator& s, const ControlCall& a) {
        s.device_->set_pacing(a.words[0] == "on");
        return "ok";
    }

    static std::string machine_id(Simulator& s, const ControlCall& a) {
        auto& to = s.unit_.config.machine_id;
        const auto id = parse_hex_bytes(a.words[0]);
        if (!id || id->size() != to.size())
            return "error: machine-id needs " + std::to_string(to.size() * 2) + " hex digits";
        std::copy(id->begin(), id->end(), to.begin());
        return "ok";
    }

    static std::string version(Simulator& s, const ControlCall& a) {
        constexpr std::size_t kMaxVersion = 22;
        const std::string text = a.rest(1);
        if (text.size() > kMaxVersion)
            return "error: a version text has at most " + std::to_string(kMaxVersion) +
                   " characters";
        (a.words[0] == "reader" ? s.unit_.config.reader_version
                                : s.unit_.config.dispenser_version) = text;
        return "ok";
    }

    static std::string save(Simulator& s, const ControlCall& a) {
        Card* card = s.unit_.card.get();
        if (a.has(0)) {
            card = nullptr;
            auto match = [&](const std::shared_ptr<Card>& c) {
                if (!card && c && c->id == a.words[0]) card = c.get();
            };
            s.unit_.for_each_card(match);
            for (const auto& c : s.operator_.hand)
                match(c);
        }
        if (!card) return "error: no such card in the unit";
        std::string why;
        return save_card(*card, a.has(1) ? a.words[1] : "", why) ? "ok" : "error: " + why;
    }

    static std::string help(Simulator&, const ControlCall&) { return Simulator::control_help(); }
};

using Controls = SimulatorControls;
using A = Controls::ControlArg;

const std::vector<Controls::Verb>& Controls::table() {
    static const std::string speeds = tools::line_speeds_text();
    static const std::vector<Verb> verbs = {
        {"help", {}, "these lines", &help},
        {"state", {}, "the unit's state as JSON", &state},
        {"cards", {}, "card files that can be used", &cards},
        {"load", {A{"PATH"}}, "load one more card file", &load},
        {"insert",
         {A{"ID"}},
         "offer a card at the gate (taken in while entry is enabled)",
         &insert},
        {"take", {}, "take the card waiting at the gate", &take},
        {"box fill",
         {A{"N", 0, kMaxBoxCards}, A{"ID"}},
         "put N cards of ID into the card box",
         &box_fill},
        {"box add", {A{"ID", 1, 0, "", A::Rest}}, "put these cards into the card box", &box_add},
        {"box empty", {}, "take every card out of the card box", &box_empty},
        {"box capacity",
         {A{"N", 0, kMaxBoxCards}},
         "the card box holds at most N cards",
         &box_capacity},
        {"box few",
         {A{"N", 0, kMaxBoxCards}},
         "at N cards or fewer the box reports few cards",
         &box_few},
        {"retrieve empty", {}, "take every card out of the retrieve box", &retrieve_empty},
        {"retrieve capacity",
         {A{"N", 0, kMaxBoxCards}},
         "the retrieve box holds at most N cards",
         &retrieve_capacity},
        {"operator on",
         {A{"INSERT_MS", 0, kMaxOperatorMs, "", A::Optional},
          A{"TAKE_MS", 0, kMaxOperatorMs, "", A::Optional}},
         "a stand-in inserts the cards of its hand and takes cards from the gate",
         &operator_on},
        {"operator off", {}, "the stand-in stops", &operator_off},
        {"operator hand",
         {A{"ID", 1, 0, "", A::Rest}},
         "cards for the stand-in to insert",
         &operator_hand},
        {"operator clear", {}, "the stand-in's hand empties", &operator_clear},
        {"fault clear", {}, "no more faults", &fault_clear},
        {"fault list", {}, "the faults waiting", &fault_list},
        {"fault",
         {A{"KIND [VALUE] [data HEX|-] [xN|always]", 1, 0, "", A::Rest}},
         "commit a fault on the next commands",
         &fault},
        {"jam", {A{"on|off", 1, 0, "on off"}}, "block the channel", &jam},
        {"voltage",
         {A{"N", 0, 9}, A{"VALUE|clear", 0, 0xFFFF, "clear"}},
         "force sensor voltage N to a converter value",
         &voltage},
        {"speed", {A{"BAUD", 1, 0, speeds.c_str()}}, "the unit's line speed", &speed},
        {"address", {A{"N|none", 0, 8, "none"}}, "the unit's device address", &address},
        {"pace", {A{"on|off", 1, 0, "on off"}}, "send and take in bytes at the line speed", &pace},
        {"machine-id", {A{"HEX"}}, "the unit's 7-byte machine id", &machine_id},
        {"version",
         {A{"reader|dispenser", 1, 0, "reader dispenser"}, A{"TEXT", 1, 0, "", A::Rest}},
         "the version text the unit reports (at most 22 characters)",
         &version},
        {"save",
         {A{"ID", 1, 0, "", A::Optional}, A{"PATH", 1, 0, "", A::Optional}},
         "write a card (default: the one in the channel) to its file",
         &save},
    };
    return verbs;
}

std::string Controls::usage(const Verb& v) {
    std::string out = v.words;
    for (const A& a : v.args) {
        std::string name = a.name;
        if (a.count == A::Rest && name.find(' ') == std::string::npos) name += "...";
        out += a.count == A::Optional ? " [" + name + "]" : " " + name;
    }
    return out;
}

std::string Controls::help_line(const Verb& v) {
    constexpr std::size_t kColumn = 31;
    std::string line = usage(v);
    line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ')
                                  : "\n" + std::string(kColumn, ' ');
    line += v.help;
    std::string ranges;
    for (const A& a : v.args)
        if (a.values_in_help()) {
            if (!ranges.empty()) ranges += "; ";
            ranges += a.label() + " " + a.values();
        }
    if (!ranges.empty()) line += " (" + ranges + ")";
    return line + "\n";
}

namespace {

bool in_range(const std::string& word, const A& a, std::optional<long>& n) {
    n = parse_control_number(word);
    return n && *n >= a.lo && *n <= a.hi;
}

}  // namespace

std::string Controls::run(Simulator& s, const std::vector<std::string>& line) {
    // The longest verb the line starts with.
    const Verb* verb = nullptr;
    std::size_t used = 0;
    for (const Verb& v : table()) {
        const auto words = split(v.words);
        if (words.size() > used && words.size() <= line.size() &&
            std::equal(words.begin(), words.end(), line.begin())) {
            verb = &v;
            used = words.size();
        }
    }
    if (!verb) {
        std::string forms;
        for (const Verb& v : table())
            if (split(v.words)[0] == line[0]) forms += (forms.empty() ? "" : " | ") + usage(v);
        if (!forms.empty()) return "error: " + forms;
        return {};
    }
    ControlCall call;
    call.words.assign(line.begin() + static_cast<long>(used), line.end());
    const auto refuse = [&](const std::string& why) {
        return "error: " + why + " (" + usage(*verb) + ")";
    };
    std::size_t i = 0;
    for (const A& a : verb->args) {
        if (i >= call.words.size()) {
            if (a.count == A::Optional) break;
            return refuse(std::string(a.name) + " is missing");
        }
        const std::size_t last = a.count == A::Rest ? call.words.size() : i + 1;
        for (; i < last; ++i) {
            const std::string& w = call.words[i];
            std::optional<long> n;
            const bool taken = a.numeric() ? a.one_of(w) || in_range(w, a, n) : a.one_of(w);
            if (!taken && (a.numeric() || *a.words)) {
                const std::string what = a.numeric() ? a.label() : std::string(verb->words);
                return refuse(what + " takes " + a.values() + ", not '" + w + "'");
            }
            call.numbers.push_back(n);
        }
    }
    if (i < call.words.size()) return refuse("too many words from '" + call.words[i] + "' on");
    return verb->run(s, call);
}

std::string Simulator::control_help() {
    std::string out;
    for (const auto& v : Controls::table()) {
        out += Controls::help_line(v);
        // The fault kinds come from the fault table, told under the line that takes them.
        if (std::string_view(v.words) == "fault") out += fault_help();
    }
    // The modules' lines come from the modules.
    return out + Unit().module_help();
}

std::string Simulator::control(const std::string& line) {
    const auto words = split(line);
    if (words.empty()) return "ok";
    std::string answer;
    {
        std::lock_guard lock(m_);
        try {
            answer = run_control(words);
        } catch (const std::exception& e) {
            // A fault of this program's own, told as the line's refusal; the unit goes on.
            answer = "error: " + std::string(e.what());
        }
    }
    wake();  // the operator may have something to do now
    return answer;
}

std::string Simulator::run_control(const std::vector<std::string>& words) {
    std::string out = Controls::run(*this, words);
    if (!out.empty()) return out;
    if (unit_.module_control(words, out)) return out;
    std::string line;
    for (const auto& w : words)
        line += (line.empty() ? "" : " ") + w;
    return "error: unknown control '" + line + "' (try help)";
}

}  // namespace vemo::sim
