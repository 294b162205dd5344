#include "faults.h"

#include <vector>

#include "../cards/hex.h"

namespace vemo::sim {
namespace {

// Each kind with its default value and the values it takes (none when `lo` > `hi`).
struct Named {
    const char* name;
    FaultKind kind;
    int default_value;
    int lo = 1, hi = 0;
};

constexpr int kNoValue = 0;
const Named kNames[] = {
    {"silence", FaultKind::Silence, kNoValue},
    {"bad-handshake", FaultKind::BadHandshake, 0x15, 0, 0xFF},
    {"bad-stx", FaultKind::BadStx, 0xFF, 0, 0xFF},
    {"short-body", FaultKind::ShortBody, kNoValue},
    {"bad-bcc", FaultKind::BadBcc, kNoValue},
    {"bad-etx", FaultKind::BadEtx, 0x00, 0, 0xFF},
    {"stray-byte", FaultKind::StrayByte, 0x55, 0, 0xFF},
    {"late", FaultKind::LateReply, 2000, 0, kMaxLateMs},
    {"no-reply", FaultKind::NoReply, kNoValue},
    {"other-command", FaultKind::OtherCommand, kNoValue},
    {"negative", FaultKind::Negative, 0x04, 0, 0xFF},
    {"oversize", FaultKind::Oversize, 400, 3, 0xFFFF},
    {"status", FaultKind::Status, 0x51, 0, 0xFF},
    {"data", FaultKind::Data, kNoValue},
};

std::string range_text(long lo, long hi) {
    return std::to_string(lo) + ".." + std::to_string(hi);
}

// Reply data in a fault: hex digits, or "-" for no data at all.
bool parse_data(const std::string& s, std::vector<std::uint8_t>& out) {
    if (s == "-") {
        out.clear();
        return true;
    }
    auto bytes = parse_hex_bytes(s);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

}  // namespace

std::optional<long> parse_control_number(const std::string& word) {
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::string digits = hex ? word.substr(2) : word;
    if (digits.empty() || digits[0] == '+' || digits[0] == ' ') return std::nullopt;
    try {
        std::size_t used = 0;
        const long v = std::stol(digits, &used, hex ? 16 : 10);
        if (used == digits.size()) return v;
    } catch (...) {
    }
    return std::nullopt;
}

std::string fault_name(FaultKind kind) {
    for (const Named& n : kNames)
        if (n.kind == kind) return n.name;
    return "?";
}

std::string fault_help() {
    std::string out = "      kinds and their values:";
    std::size_t column = out.size();
    for (const Named& n : kNames) {
        std::string item = std::string(" ") + n.name;
        if (n.lo <= n.hi) (item += " ") += range_text(n.lo, n.hi);
        if (n.kind == FaultKind::Data) item += " HEX|-";
        if (column + item.size() > 96) {
            out += "\n            ";
            column = 12;
        }
        out += item;
        column += item.size();
    }
    return out + "\n      times: x" + range_text(1, kMaxFaultTimes) + " or always (default x1)\n";
}

std::optional<Fault> parse_fault(std::span<const std::string> w, std::string& error) {
    if (w.empty()) {
        error = "fault needs a kind";
        return std::nullopt;
    }
    const Named* named = nullptr;
    for (const Named& n : kNames)
        if (w[0] == n.name) named = &n;
    if (!named) {
        error = "unknown fault '" + w[0] + "'";
        return std::nullopt;
    }
    Fault f{named->kind, named->default_value, 1, false, {}};
    std::size_t first = 1;
    if (f.kind == FaultKind::Data) {
        f.has_bytes = true;
        if (w.size() < 2 || !parse_data(w[1], f.bytes)) {
            error = "data needs the reply data as hex digits, or - for none";
            return std::nullopt;
        }
        first = 2;
    }
    const std::string kind = named->name;
    for (std::size_t i = first; i < w.size(); ++i) {
        const std::string& s = w[i];
        if (s == "data" && i + 1 < w.size()) {
            // Any fault may also replace the reply data ("status 0x51 data 07").
            f.has_bytes = true;
            if (!parse_data(w[++i], f.bytes)) {
                error = "data needs hex digits, or - for none";
                return std::nullopt;
            }
        } else if (s == "always") {
            f.remaining = -1;
        } else if (s[0] == 'x') {
            const auto times = parse_control_number(s.substr(1));
            if (!times || *times < 1 || *times > kMaxFaultTimes) {
                error = "bad count '" + s + "': x" + range_text(1, kMaxFaultTimes) + " or always";
                return std::nullopt;
            }
            f.remaining = static_cast<int>(*times);
        } else if (auto v = parse_control_number(s)) {
            if (named->lo > named->hi) {
                error = kind + " takes no value";
                return std::nullopt;
            }
            if (*v < named->lo || *v > named->hi) {
                error = kind + " value " + s +
                        " out of range: " + range_text(named->lo, named->hi) +
                        (f.kind == FaultKind::LateReply ? " ms" : "");
                return std::nullopt;
            }
            f.value = static_cast<int>(*v);
        } else {
            error = "bad fault argument '" + s + "'";
            return std::nullopt;
        }
    }
    return f;
}

void FaultQueue::push(const Fault& f) {
    std::lock_guard lock(m_);
    faults_.push_back(f);
}

void FaultQueue::clear() {
    std::lock_guard lock(m_);
    faults_.clear();
}

std::optional<Fault> FaultQueue::take() {
    std::lock_guard lock(m_);
    if (faults_.empty()) return std::nullopt;
    Fault f = faults_.front();
    if (f.remaining > 0 && --faults_.front().remaining == 0) faults_.pop_front();
    return f;
}

std::string FaultQueue::describe() const {
    std::lock_guard lock(m_);
    std::string out;
    for (const Fault& f : faults_) {
        if (!out.empty()) out += ", ";
        out += fault_name(f.kind) + " " + std::to_string(f.value) +
               (f.remaining < 0 ? " always" : " x" + std::to_string(f.remaining));
    }
    return out.empty() ? "none" : out;
}

}  // namespace vemo::sim
