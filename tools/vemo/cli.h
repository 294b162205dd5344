// The command line's shared pieces: the connection, the call wrapper, the command registry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/api.h"

namespace vsim {
class Simulator;
}

namespace vemo::cli {

using Args = std::vector<std::string>;

// Thrown for words the user got wrong; main prints it with the command's usage.
struct UsageError {
    std::string message;
};

class Context {
  public:
    VemoHandle handle = nullptr;
    std::uint8_t use_addr = 0;
    std::uint8_t mac_addr = 0;
    bool trace = false;
    std::string port;
    unsigned baud = 9600;
    vsim::Simulator* sim = nullptr;  // the embedded unit with --sim

    // Runs one library call with a fresh record; prints the record with --trace and the coded
    // message on stderr when the result is not 0 (`message` gives it for families with codes of
    // their own; the common result texts otherwise).  Returns the result.
    int call(const std::string& what, const std::function<int(char* record)>& f,
             const std::function<std::string(int)>& message = {});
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
};

// Commands register themselves from the file that implements them.
void add_command(Command c);
const std::vector<Command>& commands();
const Command* find_command(const std::string& name);

struct CommandRegistrar {
    explicit CommandRegistrar(std::vector<Command> list) {
        for (auto& c : list)
            add_command(std::move(c));
    }
};

// Helpers for arguments.
// A selector digit: "3" gives '3'; `names` maps words to digits ("eject" -> '0').
unsigned char selector(const std::string& word, const std::string& allowed,
                       const std::vector<std::pair<std::string, char>>& names = {});
// A number written in decimal, or in hexadecimal with 0x (never octal); nullopt otherwise.
std::optional<long> parse_number(const std::string& word);
long number(const std::string& word, long lo, long hi);
std::vector<std::uint8_t> hex_bytes(const std::string& text);
std::string hex(const std::uint8_t* bytes, std::size_t n, const char* sep = " ");
// Prints a status-text block with its "\r\n" line ends as plain lines.
void print_text(const std::string& text, const char* indent = "  ");

}  // namespace vemo::cli
