// Faults the virtual unit can be told to commit on the line.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vemo::sim {

enum class FaultKind {
    Silence,       // no answer at all to the command frame
    BadHandshake,  // another byte (default 0x15) in place of ACK
    BadStx,        // the reply starts with another byte than STX
    ShortBody,     // the reply announces its length but one byte is missing
    BadBcc,        // wrong block check character
    BadEtx,        // ETX replaced, BCC computed over what is sent (so it is right)
    StrayByte,     // one more byte straight after the reply
    LateReply,     // the reply comes `value` ms after ENQ
    NoReply,       // ACK, then nothing after ENQ
    OtherCommand,  // the reply echoes another Cm
    Negative,      // a negative reply with error code `value`
    Oversize,      // a reply announcing `value` bytes of text (and sending them)
    Status,        // the reply carries status byte `value` (neither "P" nor "N", say)
    Data,          // the reply carries `bytes` as its data
};

struct Fault {
    FaultKind kind;
    int value = 0;
    int remaining = 1;       // commands it still applies to; -1 for every command
    bool has_bytes = false;  // the reply carries `bytes` as its data
    std::vector<std::uint8_t> bytes;
};

// The longest late reply (one minute) and the most commands one fault applies to.
inline constexpr int kMaxLateMs = 60'000;
inline constexpr int kMaxFaultTimes = 1'000'000;

// A number in a control line: decimal, or hexadecimal with 0x (never octal).
std::optional<long> parse_control_number(const std::string& word);

// Parses the words "KIND [VALUE] [data HEX|-] [xN|always]"; "data HEX|-" alone replaces the
// reply data; nullopt with `error` set when the words are off.
std::optional<Fault> parse_fault(std::span<const std::string> words, std::string& error);
std::string fault_name(FaultKind kind);
// The kinds with the values each takes, and the counts, as lines of the control help.
std::string fault_help();

// Faults waiting for the next commands; the first one applies to the next command frame.
class FaultQueue {
  public:
    void push(const Fault& f);
    void clear();
    // The fault for the command now being answered, consuming one use of it.
    std::optional<Fault> take();
    std::string describe() const;

  private:
    mutable std::mutex m_;
    std::deque<Fault> faults_;
};

}  // namespace vemo::sim
