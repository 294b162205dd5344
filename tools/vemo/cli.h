// The command line's shared pieces: the connection, the call wrapper, what a command shows (text
// for a person or one JSON object), the command registry.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "driver/api.h"
#include "texts/language.h"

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

// One of a command's results as its JSON object holds it: null, true or false, a number, a text,
// a list, or an object whose fields keep the order they were given in.  Bytes are texts of
// upper-case hexadecimal digits without blanks (`hex(data, n, "")`).
struct Value {
    using List = std::vector<Value>;
    using Object = std::vector<std::pair<std::string, Value>>;
    std::variant<std::nullptr_t, bool, long long, double, std::string, List, Object> v;

    // Not explicit: a value converts as it would to JSON.
    Value() : v(nullptr) {}
    Value(std::nullptr_t) : v(nullptr) {}
    Value(bool b) : v(b) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Value(T n)
        : v(static_cast<long long>(n)) {}
    Value(double d) : v(d) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(List l) : v(std::move(l)) {}
    Value(Object o) : v(std::move(o)) {}
};

// A text in both languages, {"en": ..., "zh": ...}, from what `text` gives in each; a block of
// "\r\n" lines becomes lines joined by "\n", without blank lines.
Value in_both(const std::function<std::string(texts::Lang)>& text);
// A status reply and its decoding: {"bytes": HEX, "text": {"en": ..., "zh": ...}}.
Value decoded(const std::uint8_t* bytes, std::size_t n,
              const std::function<std::string(texts::Lang)>& text);

// The message of a result code in a language.
using Message = std::function<std::string(int code, texts::Lang)>;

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

    // Runs one library call with a fresh record; shows the record with --trace and the coded
    // message as an error when the result is not 0 (`message` gives it for families with codes
    // of their own; the common result texts otherwise).  Returns the result.
    int call(const std::string& what, const std::function<int(char* record)>& f,
             const Message& message = {});
    // One call as a step of a command: runs it as `call` does and, when it succeeds, says
    // `said` on a line of its own ("WHAT: done" when `said` is empty).  Returns the exit
    // status: 0 on success, 1 otherwise.
    int step(const std::string& what, const std::function<int(char* record)>& f,
             const std::string& said = {}, const Message& message = {});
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

    // ---- What the running command shows ----
    // Without --json: its text on stdout, its errors on stderr.  With --json: its errors still
    // on stderr, and at its end one JSON object on a line of stdout with its results as fields.
    bool json = false;
    // Text for a person: stdout without --json, nowhere with it.
    std::ostream& out();
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A result under `name` (snake_case; not one of the names `end` writes itself: command,
    // args, status, result, text, error, sections, records).  A second value under a name
    // replaces the first.
    void field(const std::string& name, Value value);
    void fields(Value::Object values);
    // "vemo: MESSAGE" on stderr (`prefixed` false: the message alone); the last one is the
    // object's "error" when the command fails.
    void error(const std::string& message, bool prefixed = true);
    // Why the command fails when its text has said so already: the object's "error", no line
    // on stderr.
    void reason(const std::string& message);
    // A result code that came back other than through `call` (a procedure's), with its message.
    void result(int code, const Message& message = {});
    // The same for codes of another library (pcsc-lite's), with the text in each language.
    void result(long code, const std::function<std::string(texts::Lang)>& text);
    // A communication record: shown with --trace (the object's "records" with --json).
    void record(const std::string& text);
    // A part of a longer command (the tour): a heading, or with --json a new object in
    // "sections" that takes the fields from here on.
    void section(const std::string& title);

    // ---- The runner ----
    // A command of the line starts: what it shows from here on is its own.
    void begin(const std::string& command, const Args& args);
    // It ended with exit status `status`: with --json its object is printed.
    void end(int status);
    // The line as a whole is refused (wrong words, no port): MESSAGE on stderr as `error`
    // writes it, and with --json an object with "command": null.
    void refuse(int status, const std::string& message);

  private:
    struct Section {
        std::string title;
        Value::Object fields;
    };
    std::vector<char> record_ = std::vector<char>(VEMO_RECORD_MAX);
    std::string command_;
    Args args_;
    bool called_ = false;          // the command called the unit (or a procedure did)
    std::optional<long> failure_;  // the last result that was not 0
    Value failure_text_;
    std::string error_;  // the last error message
    Value::Object fields_;
    std::vector<Section> sections_;
    std::vector<std::string> records_;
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
void hex_dump(std::ostream& out, const std::uint8_t* data, std::size_t n, unsigned long base,
              std::size_t wrap = 0);
// Prints a status-text block with its "\r\n" line ends as plain lines.
void print_text(std::ostream& out, const std::string& text, const char* indent = "  ");
// The fields of one APDU exchange: "apdu", "response" (with the status word), "sw" and "data"
// (the response without it; both only when the response has the two bytes).
Value::Object exchange_fields(const std::vector<std::uint8_t>& apdu, const std::uint8_t* response,
                              std::size_t n);

}  // namespace vemo::cli
