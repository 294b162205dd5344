#include "unit_eeprom.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "../cards/hex.h"

namespace vsim {
namespace {

constexpr std::size_t kRow = 16;

bool to_address(const std::string& word, std::size_t& out) {
    try {
        std::size_t used = 0;
        const unsigned long v = std::stoul(word, &used, 16);
        if (used != word.size() || v > 0xFFFF) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::optional<Bytes> UnitEeprom::read(std::size_t address, std::size_t n) const {
    if (address > kSize || n > kSize - address) return std::nullopt;
    return Bytes(bytes_.begin() + static_cast<long>(address),
                 bytes_.begin() + static_cast<long>(address + n));
}

bool UnitEeprom::write(std::size_t address, const Bytes& data) {
    if (address > kSize || data.size() > kSize - address) return false;
    std::copy(data.begin(), data.end(), bytes_.begin() + static_cast<long>(address));
    return true;
}

// The file holds the rows of 16 bytes that are not erased (all FF), by hexadecimal address.
bool UnitEeprom::save(const std::string& path, std::string& error) const {
    json rows = json::object();
    for (std::size_t at = 0; at < kSize; at += kRow) {
        const auto begin = bytes_.begin() + static_cast<long>(at);
        if (std::all_of(begin, begin + kRow, [](std::uint8_t b) { return b == 0xFF; })) continue;
        char address[8];
        std::snprintf(address, sizeof address, "%04zX", at);
        rows[address] = hex_text(bytes_.data() + at, kRow);
    }
    std::ofstream out(path, std::ios::trunc);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    out << json{{"eeprom_size", kSize}, {"rows", rows}}.dump(2) << "\n";
    return static_cast<bool>(out);
}

bool UnitEeprom::load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    const json file = in ? json::parse(in, nullptr, false) : json();
    if (!file.is_object() || !file.contains("rows") || !file["rows"].is_object()) {
        error = path + ": not an EEPROM file";
        return false;
    }
    Bytes next(kSize, 0xFF);
    for (const auto& [key, value] : file["rows"].items()) {
        std::size_t at = 0;
        const auto row =
            value.is_string() ? parse_hex_bytes(value.get<std::string>()) : std::nullopt;
        if (!to_address(key, at) || !row || at + row->size() > kSize) {
            error = path + ": row " + key + " is not within the EEPROM";
            return false;
        }
        std::copy(row->begin(), row->end(), next.begin() + static_cast<long>(at));
    }
    bytes_ = std::move(next);
    return true;
}

void UnitEeprom::describe(const Unit& unit, json& state) const {
    (void)unit;
    std::size_t programmed = 0;
    for (std::uint8_t b : bytes_)
        programmed += b != 0xFF;
    state["eeprom"] = {{"size", kSize}, {"programmed_bytes", programmed}};
}

bool UnitEeprom::control(Unit& unit, const std::vector<std::string>& w, std::string& out) {
    (void)unit;
    if (w.empty() || w[0] != "eeprom") return false;
    std::string why;
    std::size_t address = 0, n = 0;
    if (w.size() == 4 && w[1] == "read" && to_address(w[2], address) && to_address(w[3], n)) {
        const auto bytes = read(address, n);
        out = bytes ? "ok: " + hex_text(*bytes) : "error: past the end of the EEPROM";
    } else if (w.size() == 4 && w[1] == "write" && to_address(w[2], address)) {
        const auto bytes = parse_hex_bytes(w[3]);
        if (!bytes)
            out = "error: eeprom write ADDR HEX";
        else
            out = write(address, *bytes) ? "ok" : "error: past the end of the EEPROM";
    } else if (w.size() == 3 && w[1] == "save") {
        out = save(w[2], why) ? "ok" : "error: " + why;
    } else if (w.size() == 3 && w[1] == "load") {
        out = load(w[2], why) ? "ok" : "error: " + why;
    } else if (w.size() == 2 && w[1] == "erase") {
        std::fill(bytes_.begin(), bytes_.end(), 0xFF);
        out = "ok";
    } else {
        out = "error: eeprom read ADDR LEN | write ADDR HEX | save PATH | load PATH | erase";
    }
    return true;
}

std::string UnitEeprom::control_help() const {
    return "eeprom read ADDR LEN | write ADDR HEX  the unit's key memory (hexadecimal numbers)\n"
           "eeprom save PATH | load PATH | erase\n";
}

namespace {
ModuleRegistrar<UnitEeprom> registrar;
}

}  // namespace vsim
