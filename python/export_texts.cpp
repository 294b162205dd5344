// vemo_texts_export OUT: writes, as JSON, the texts the libraries' results are shown with, for
// the Python package: the result-code texts and the ISO 15693 card-error texts in Chinese and
// English (each table's entries, and the text of a code without an entry with "{code}" where the
// code stands), and the reasons a port does not open.  The build runs it, so the package shows
// what vemo and vemo-3 show and cannot fall behind them.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "connection/port_diagnosis.h"
#include "driver/api.h"
#include "texts/contactless_text.h"
#include "texts/result_text.h"

namespace {

using vemo::texts::Lang;
using TextOf = std::function<std::string(int code, Lang lang)>;

// A JSON string: the texts are UTF-8 already; quotes, backslashes and control characters are
// escaped.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string pair(const std::string& zh, const std::string& en) {
    return "{\"zh\": " + quoted(zh) + ", \"en\": " + quoted(en) + "}";
}

// How a table prints a code it has no entry for: its text with "{code}" in place of the number,
// and the number's form (two or more hexadecimal digits, upper or lower case, of code & mask).
struct Undefined {
    std::string zh, en;
    bool upper = true;
    unsigned mask = 0xFFFFFFFFu;

    std::string hex(int code) const {
        char buf[16];
        std::snprintf(buf, sizeof buf, upper ? "%02X" : "%02x", static_cast<unsigned>(code) & mask);
        return buf;
    }
    std::string render(const std::string& form, int code) const {
        const std::size_t at = form.find("{code}");
        return form.substr(0, at) + hex(code) + form.substr(at + 6);
    }
};

std::optional<std::string> with_placeholder(const std::string& text, const std::string& number) {
    const std::size_t at = text.find(number);
    if (at == std::string::npos || text.find(number, at + 1) != std::string::npos)
        return std::nullopt;
    return text.substr(0, at) + "{code}" + text.substr(at + number.size());
}

// The form, found from `sample`, a code no table lists, and checked on `check`, another.
std::optional<Undefined> undefined_form(const TextOf& text_of, int sample, int check,
                                        unsigned mask) {
    for (const bool upper : {true, false}) {
        Undefined u;
        u.upper = upper;
        u.mask = mask;
        const auto zh = with_placeholder(text_of(sample, Lang::Chinese), u.hex(sample));
        const auto en = with_placeholder(text_of(sample, Lang::English), u.hex(sample));
        if (!zh || !en) continue;
        u.zh = *zh;
        u.en = *en;
        if (u.render(u.zh, check) == text_of(check, Lang::Chinese) &&
            u.render(u.en, check) == text_of(check, Lang::English))
            return u;
    }
    return std::nullopt;
}

// Every code from `lo` to `hi` whose text is not the undefined form, and that form.
std::optional<std::string> table(const TextOf& text_of, int lo, int hi, int sample, int check,
                                 unsigned mask) {
    const auto u = undefined_form(text_of, sample, check, mask);
    if (!u) return std::nullopt;
    std::string entries;
    for (int code = lo; code <= hi; ++code) {
        const std::string zh = text_of(code, Lang::Chinese), en = text_of(code, Lang::English);
        if (zh != u->render(u->zh, code) || en != u->render(u->en, code))
            entries += (entries.empty() ? "\n   " : ",\n   ") + quoted(std::to_string(code)) +
                       ": " + pair(zh, en);
    }
    return "{\n  \"entries\": {" + entries + "\n  },\n  \"undefined\": " + pair(u->zh, u->en) +
           ",\n  \"hex\": " + quoted(u->upper ? "upper" : "lower") +
           ",\n  \"mask\": " + std::to_string(u->mask) + "\n }";
}

// The sentence vemo adds to "cannot open PORT at B bit/s: " for each reason the driver gives.
std::string open_texts() {
    using Kind = vemo::tools::PortDiagnosis::Kind;
    const std::pair<int, Kind> kinds[] = {
        {VEMO_OPEN_BAD_NAME, Kind::BadName},   {VEMO_OPEN_BAD_SPEED, Kind::BadSpeed},
        {VEMO_OPEN_NO_DEVICE, Kind::NoDevice}, {VEMO_OPEN_NO_PERMISSION, Kind::Permission},
        {VEMO_OPEN_BUSY, Kind::Busy},          {VEMO_OPEN_NOT_SERIAL, Kind::NotSerial},
        {VEMO_OPEN_SETTINGS, Kind::Settings},  {VEMO_OPEN_OTHER, Kind::Other}};
    std::string out;
    for (const auto& [code, kind] : kinds) {
        vemo::tools::PortDiagnosis d;
        d.kind = kind;
        d.path = "{path}";
        out += (out.empty() ? "\n  " : ",\n  ") + quoted(std::to_string(code)) + ": " +
               quoted(vemo::tools::describe(d));
        if (kind == Kind::Permission) {
            d.group = "{group}";
            out += ",\n  " + quoted(std::to_string(code) + " group") + ": " +
                   quoted(vemo::tools::describe(d));
        }
    }
    return "{" + out + "\n }";
}

// Written beside its final name and renamed over it, so a reader never sees half a file.
bool save(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vemo_texts_export OUT.json\n";
        return 2;
    }
    const TextOf result = [](int code, Lang lang) { return vemo::texts::result_text(code, lang); };
    const TextOf card_error = [](int code, Lang lang) {
        return vemo::texts::iso15693_error_text(static_cast<std::uint8_t>(code), lang);
    };
    // Every code an export of the two libraries returns lies in -999..511.
    const auto results = table(result, -999, 511, 0x7A5A5A5A, -77, 0xFFFFFFFFu);
    const auto card_errors = table(card_error, 0, 255, 0xA7, 0xEE, 0xFFu);
    if (!results || !card_errors) {
        std::cerr << "vemo_texts_export: the texts of codes without an entry no longer show the "
                     "code as hexadecimal digits; teach this program their new form\n";
        return 1;
    }
    const std::string json = "{\n \"result\": " + *results + ",\n \"iso15693\": " + *card_errors +
                             ",\n \"open\": " + open_texts() + "\n}\n";
    if (!save(argv[1], json)) {
        std::cerr << "vemo_texts_export: cannot write " << argv[1] << ": " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    return 0;
}
