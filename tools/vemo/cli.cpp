#include "cli.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "sim/core/faults.h"
#include "texts/result_text.h"

namespace vemo::cli {

int Context::call(const std::string& what, const std::function<int(char* record)>& f,
                  const std::function<std::string(int)>& message) {
    checked();
    std::fill(record_.begin(), record_.end(), '\0');
    const int rc = f(record_.data());
    if (trace && record_[0]) {
        std::string text(record_.data());
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        std::cout << text;
    }
    if (rc != 0)
        std::cerr << "vemo: " << what << ": "
                  << (message ? message(rc) : texts::result_text(rc, texts::Lang::English)) << "\n";
    return rc;
}

int Context::step(const std::string& what, const std::function<int(char* record)>& f,
                  const std::string& said, const std::function<std::string(int)>& message) {
    if (call(what, f, message)) return 1;
    std::cout << (said.empty() ? what + ": done" : said) << "\n";
    return 0;
}

int Context::step(const std::string& what, PlainCall fn, const std::string& said) {
    return step(
        what, [&](char* record) { return fn(handle, use_addr, mac_addr, record); }, said);
}

bool Context::reopen(unsigned new_baud) {
    checked();
    if (handle) Vemo_CommClose(handle);
    handle = Vemo_CommOpenWithBaud(port.c_str(), new_baud);
    baud = new_baud;
    return handle != nullptr;
}

namespace {
std::vector<Command>& registry() {
    static std::vector<Command> r;
    return r;
}
}  // namespace

void add_command(Command c) {
    registry().push_back(std::move(c));
}
const std::vector<Command>& commands() {
    return registry();
}

const Command* find_command(const std::string& name) {
    for (const Command& c : registry())
        if (c.name == name) return &c;
    return nullptr;
}

int run_command(Context& c, const std::string& name, const Args& args) {
    const Command* cmd = find_command(name);
    if (!cmd) {
        std::cerr << "vemo: internal error: no command is called '" << name << "'\n";
        return 1;
    }
    return cmd->run(c, args);
}

void need_args(const Args& a, std::size_t lo, std::size_t hi, const std::string& usage) {
    if (a.size() < lo || a.size() > hi) throw UsageError{"usage: " + usage};
}

unsigned char selector(const std::string& word, const std::string& allowed,
                       const std::vector<std::pair<std::string, char>>& names) {
    for (const auto& [name, digit] : names)
        if (word == name) return static_cast<unsigned char>(digit);
    if (word.size() == 1 && allowed.find(word[0]) != std::string::npos)
        return static_cast<unsigned char>(word[0]);
    std::string choices;
    for (char c : allowed)
        choices += std::string(choices.empty() ? "" : ", ") + c;
    for (const auto& [name, digit] : names)
        choices += (choices.empty() ? "" : ", ") + name;
    throw UsageError{"'" + word + "' is not one of " + choices};
}

std::optional<long> parse_number(const std::string& word) {
    return vemo::sim::parse_control_number(
        word);  // the same words as the virtual unit's control lines
}

long number(const std::string& word, long lo, long hi, const char* what) {
    if (auto v = parse_number(word); v && *v >= lo && *v <= hi) return *v;
    std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    if (!what) throw UsageError{"'" + word + "' is not a number from " + range};
    char in_hex[64];
    std::snprintf(in_hex, sizeof in_hex, " (0x%lX..0x%lX)", lo, hi);
    throw UsageError{std::string(what) + " '" + word + "' is not a number from " + range + in_hex};
}

unsigned char byte_arg(const std::string& word) {
    return static_cast<unsigned char>(number(word, 0, 255));
}

std::vector<std::uint8_t> hex_bytes(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != ':') digits += c;
    if (digits.size() % 2 != 0) throw UsageError{"odd number of hex digits in '" + text + "'"};
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        auto nibble = [&](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            throw UsageError{"'" + text + "' is not hexadecimal"};
        };
        out.push_back(static_cast<std::uint8_t>(nibble(digits[i]) << 4 | nibble(digits[i + 1])));
    }
    return out;
}

std::vector<std::uint8_t> exact_hex(const std::string& text, std::size_t n, const char* what) {
    std::vector<std::uint8_t> b = hex_bytes(text);
    if (b.size() != n)
        throw UsageError{std::string(what) + " needs " + std::to_string(n) + " bytes (" +
                         std::to_string(2 * n) + " hex digits)"};
    return b;
}

std::string hex(const std::uint8_t* bytes, std::size_t n, const char* sep) {
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        if (i) out += sep;
        out += b;
    }
    return out;
}

std::string printable(const std::uint8_t* bytes, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
    return s;
}

void hex_dump(const std::uint8_t* data, std::size_t n, unsigned long base, std::size_t wrap) {
    for (std::size_t row = 0; row < n; row += 16) {
        const std::size_t end = std::min(n, row + 16);
        std::printf("  %04lX: %-47s  %s\n", wrap ? (base + row) % wrap : base + row,
                    hex(data + row, end - row).c_str(), printable(data + row, end - row).c_str());
    }
}

void print_text(const std::string& text, const char* indent) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (end > at) std::cout << indent << text.substr(at, end - at) << "\n";
        at = end + 2;
    }
}

}  // namespace vemo::cli
