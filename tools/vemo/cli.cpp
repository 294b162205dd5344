#include "cli.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "sim/core/faults.h"
#include "texts/result_text.h"

namespace vemo::cli {

using texts::Lang;

namespace {

std::string message_text(int code, const Message& message, Lang lang) {
    return message ? message(code, lang) : texts::result_text(code, lang);
}

// Where the text of a person goes with --json.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c == EOF ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

nlohmann::ordered_json as_json(const Value& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Value::List>) {
                auto list = nlohmann::ordered_json::array();
                for (const Value& item : v)
                    list.push_back(as_json(item));
                return list;
            } else if constexpr (std::is_same_v<T, Value::Object>) {
                auto object = nlohmann::ordered_json::object();
                for (const auto& [name, item] : v)
                    object[name] = as_json(item);
                return object;
            } else {
                return v;
            }
        },
        value.v);
}

void put(Value::Object& fields, const std::string& name, Value value) {
    for (auto& [n, v] : fields)
        if (n == name) {
            v = std::move(value);
            return;
        }
    fields.emplace_back(name, std::move(value));
}

// One object on one line; bytes that are not UTF-8 (a card's text) become U+FFFD.
void print_object(const nlohmann::ordered_json& object) {
    std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << std::endl;
}

// A text block as lines joined by "\n": its "\r\n" line ends, blank lines and blanks at line
// ends left out.
std::string plain_lines(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        line.erase(line.find_last_not_of(" \t") + 1);
        if (!line.empty()) out += (out.empty() ? "" : "\n") + line;
        at = end + 2;
    }
    return out;
}

}  // namespace

Value in_both(const std::function<std::string(Lang)>& text) {
    return Value::Object{{"en", plain_lines(text(Lang::English))},
                         {"zh", plain_lines(text(Lang::Chinese))}};
}

Value decoded(const std::uint8_t* bytes, std::size_t n,
              const std::function<std::string(Lang)>& text) {
    return Value::Object{{"bytes", hex(bytes, n, "")}, {"text", in_both(text)}};
}

int Context::call(const std::string& what, const std::function<int(char* record)>& f,
                  const Message& message) {
    checked();
    std::fill(record_.begin(), record_.end(), '\0');
    const int rc = f(record_.data());
    if (record_[0]) record(record_.data());
    result(rc, message);
    if (rc != 0) error(what + ": " + message_text(rc, message, Lang::English));
    return rc;
}

int Context::step(const std::string& what, const std::function<int(char* record)>& f,
                  const std::string& said, const Message& message) {
    if (call(what, f, message)) return 1;
    out() << (said.empty() ? what + ": done" : said) << "\n";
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

std::ostream& Context::out() {
    static NullBuffer nowhere_buffer;
    static std::ostream nowhere(&nowhere_buffer);
    return json ? nowhere : std::cout;
}

void Context::printf(const char* format, ...) {
    if (json) return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        std::cout << text;
    }
    va_end(again);
}

void Context::field(const std::string& name, Value value) {
    put(sections_.empty() ? fields_ : sections_.back().fields, name, std::move(value));
}

void Context::fields(Value::Object values) {
    for (auto& [name, value] : values)
        field(name, std::move(value));
}

void Context::error(const std::string& message, bool prefixed) {
    std::cerr << (prefixed ? "vemo: " : "") << message << "\n";
    reason(message);
}

void Context::reason(const std::string& message) {
    error_ = message;
}

void Context::result(int code, const Message& message) {
    result(long{code}, [&](Lang lang) { return message_text(code, message, lang); });
}

void Context::result(long code, const std::function<std::string(Lang)>& text) {
    called_ = true;
    if (code == 0) return;
    failure_ = code;
    failure_text_ = in_both(text);
}

void Context::record(const std::string& text) {
    if (!trace) return;
    std::string lines = text;
    lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
    if (json)
        records_.push_back(std::move(lines));
    else
        std::cout << lines;
}

void Context::section(const std::string& title) {
    out() << "\n== " << title << "\n";
    sections_.push_back({title, {}});
}

void Context::begin(const std::string& command, const Args& args) {
    command_ = command;
    args_ = args;
    called_ = false;
    failure_.reset();
    failure_text_ = nullptr;
    error_.clear();
    fields_.clear();
    sections_.clear();
    records_.clear();
}

void Context::end(int status) {
    if (!json) return;
    auto object = nlohmann::ordered_json::object();
    object["command"] = command_;
    object["args"] = args_;
    object["status"] = status;
    // The result of the call that failed the command; 0 when none did.
    if (called_) object["result"] = status != 0 && failure_ ? *failure_ : 0;
    if (called_ && status != 0 && failure_) object["text"] = as_json(failure_text_);
    if (status != 0) object["error"] = error_.empty() ? command_ + ": failed" : error_;
    for (const auto& [name, value] : fields_)
        object[name] = as_json(value);
    if (!sections_.empty()) {
        auto list = nlohmann::ordered_json::array();
        for (const Section& s : sections_) {
            auto part = nlohmann::ordered_json::object();
            part["title"] = s.title;
            for (const auto& [name, value] : s.fields)
                part[name] = as_json(value);
            list.push_back(std::move(part));
        }
        object["sections"] = std::move(list);
    }
    if (trace) object["records"] = records_;
    print_object(object);
}

void Context::refuse(int status, const std::string& message) {
    error(message);
    if (!json) return;
    auto object = nlohmann::ordered_json::object();
    object["command"] = nullptr;
    object["status"] = status;
    object["error"] = message;
    print_object(object);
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
        c.error("internal error: no command is called '" + name + "'");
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

void hex_dump(std::ostream& out, const std::uint8_t* data, std::size_t n, unsigned long base,
              std::size_t wrap) {
    for (std::size_t row = 0; row < n; row += 16) {
        const std::size_t end = std::min(n, row + 16);
        char line[128];
        std::snprintf(line, sizeof line, "  %04lX: %-47s  %s\n",
                      wrap ? (base + row) % wrap : base + row, hex(data + row, end - row).c_str(),
                      printable(data + row, end - row).c_str());
        out << line;
    }
}

void print_text(std::ostream& out, const std::string& text, const char* indent) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (end > at) out << indent << text.substr(at, end - at) << "\n";
        at = end + 2;
    }
}

Value::Object exchange_fields(const std::vector<std::uint8_t>& apdu, const std::uint8_t* response,
                              std::size_t n) {
    Value::Object f{{"apdu", hex(apdu.data(), apdu.size(), "")},
                    {"response", hex(response, n, "")}};
    if (n >= 2) {
        f.emplace_back("sw", hex(response + n - 2, 2, ""));
        f.emplace_back("data", hex(response, n - 2, ""));
    }
    return f;
}

}  // namespace vemo::cli
