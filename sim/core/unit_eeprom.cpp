#include "unit_eeprom.h"

#include <algorithm>

#include "../cards/hex.h"
#include "../cards/memory_chip.h"
#include "../cards/text_file.h"

namespace vemo::sim {
namespace {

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

// The file holds the memory image: the rows that are not erased (all FF).
bool UnitEeprom::save(const std::string& path, std::string& error) const {
    const json image{{"eeprom_size", kSize}, {"rows", memory::save_image(bytes_, 0xFF)}};
    return write_file_atomically(path, image.dump(2) + "\n", error);
}

bool UnitEeprom::load(const std::string& path, std::string& error) {
    std::string text;
    if (!read_text_file(path, text, error)) return false;
    const json file = json::parse(text, nullptr, false);
    if (!file.is_object() || !file.contains("rows") || !file["rows"].is_object()) {
        error = path + ": not an EEPROM file";
        return false;
    }
    Bytes next(kSize, 0xFF);
    std::string why;
    if (!memory::load_image(file["rows"], "rows", next, why)) {
        error = path + ": " + why;
        return false;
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

}  // namespace vemo::sim
