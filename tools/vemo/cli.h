// The command line's shared pieces: the connection, the call wrapper, the command registry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/api.h"

namespace vemo::sim {
class Simulator;
}

namespace vemo::cli {

using Args = std::vector<std::string>;

// Thrown for words the user got wrong; main prints it with the command's usage.
struct UsageError {
    std::string message;
};

// Thrown when a command checked in advance reaches its first call to the unit: its words are
// right.
struct Checked {};

class Context {
  public:
    VemoHandle handle = nullptr;
    std::uint8_t use_addr = 0;
    std::uint8_t mac_addr = 0;
    bool trace = false;
    std::string port;
    unsigned baud = 9600;
    vemo::sim::Simulator* sim = nullptr;  // the embedded unit with --sim
    // While true, commands only check their words: the first call to the unit (or to the
    // embedded unit's controls) throws Checked instead, so a chain is refused before any of it
    // runs.
    bool checking = false;
    // Where a command is about to act: throws Checked while checking.
    void checked() const {
        if (checking) throw Checked{};
    }

    // Runs one library call with a fresh record; prints the record with --trace and the coded
    // message on stderr when the result is not 0 (`message` gives it for families with codes of
    // their own; the common result texts otherwise).  Returns the result.
    int call(const std::string& what, const std::function<int(char* record)>& f,
             const std::function<std::string(int)>& message = {});
    // One call as a step of a command: runs it as `call` does and, when it succeeds, prints
    // `said` on a line of its own ("WHAT: done" when `said` is empty).  Returns the exit
    // status: 0 on success, 1 otherwise.
    int step(const std::string& what, const std::function<int(char* record)>& f,
             const std::string& said = {}, const std::function<std::string(int)>& message = {});
    // The same for the many calls that take nothing but the unit's address and the record.
    using PlainCall = int (*)(VemoHandle, unsigned char, unsigned char, char*);
    int step(const std::string& what, PlainCall fn, const std::string& said = {});
    // Calls a driver export that addresses the unit: `fn(handle, use_addr, mac_addr, args...)`.
    template <class Fn, class... A>
    int unit_call(Fn fn, A... args) const {
        return fn(handle, use_addr, mac_addr, args...);
    }
    // Reopens the port at another speed (after the unit changed its own).
    bool reopen(unsigned new_baud);

  private:
    std::vector<char> record_ = std::vector<char>(VEMO_RECORD_MAX);
};

struct Command {
    std::string name;
    std::string usage;                              // the arguments, for the help text
    std::string help;                               // one line
    std::function<int(Context&, const Args&)> run;  // exit status: 0 success
    // True when these words talk only to the host (its PC/SC readers): a line of such commands
    // opens no port.
    std::function<bool(const Args&)> host_only = nullptr;
};

// Commands register themselves from the file that implements them.
void add_command(Command c);
const std::vector<Command>& commands();
const Command* find_command(const std::string& name);
// Runs another registered command from within one (the tour, a card feed).  A name that no
// command has is a mistake in this program, not the user's: it says so and gives status 1.
int run_command(Context& c, const std::string& name, const Args& args);

struct CommandRegistrar {
    explicit CommandRegistrar(std::vector<Command> list) {
        for (auto& c : list)
            add_command(std::move(c));
    }
};

// Helpers for arguments.
// Throws "usage: USAGE" unless there are `lo` to `hi` words.
void need_args(const Args& a, std::size_t lo, std::size_t hi, const std::string& usage);
// A selector digit: "3" gives '3'; `names` maps words to digits ("eject" -> '0').
unsigned char selector(const std::string& word, const std::string& allowed,
                       const std::vector<std::pair<std::string, char>>& names = {});
// A number written in decimal, or in hexadecimal with 0x (never octal); nullopt otherwise.
std::optional<long> parse_number(const std::string& word);
// Such a number from `lo` to `hi`.  `what`, when given, names the argument in the message, which
// then gives the range in hexadecimal too.
long number(const std::string& word, long lo, long hi, const char* what = nullptr);
// A number 0..255.
unsigned char byte_arg(const std::string& word);
std::vector<std::uint8_t> hex_bytes(const std::string& text);
// Exactly `n` bytes in hexadecimal; `what` names them in the message.
std::vector<std::uint8_t> exact_hex(const std::string& text, std::size_t n, const char* what);

// Helpers for output.
std::string hex(const std::uint8_t* bytes, std::size_t n, const char* sep = " ");
// The bytes as characters, '.' for each one outside printable ASCII.
std::string printable(const std::uint8_t* bytes, std::size_t n);
// Rows of 16 bytes, "  0040: 41 42 43 FF ...  ABC.": the address of the row's first byte (from
// `base`; modulo `wrap` when it is not 0, for cards whose addresses run on from the last byte to
// the first), the bytes in hexadecimal and as characters.
void hex_dump(const std::uint8_t* data, std::size_t n, unsigned long base, std::size_t wrap = 0);
// Prints a status-text block with its "\r\n" line ends as plain lines.
void print_text(const std::string& text, const char* indent = "  ");

}  // namespace vemo::cli
