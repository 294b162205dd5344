// Reading the fields of a card file's sections: byte fields in the hexadecimal text of hex.h,
// and true/false flags.  Each reader leaves its output as it was when an optional field is
// missing, and refuses a value it cannot take with `error` naming the field.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "hex.h"

namespace vemo::sim::chipfile {

using ByteVec = std::vector<std::uint8_t>;

// How many bytes a field holds.
struct HexSize {
    std::size_t min = 0;
    std::size_t max = std::numeric_limits<std::size_t>::max();
};
inline constexpr HexSize kAnySize{};
constexpr HexSize exactly(std::size_t n) {
    return {n, n};
}
constexpr HexSize up_to(std::size_t n) {
    return {0, n};
}
constexpr HexSize from_to(std::size_t min, std::size_t max) {
    return {min, max};
}

enum class Need { Optional, Required };

// "16 hexadecimal bytes", "1 to 254 hexadecimal bytes", "up to 264 hexadecimal bytes" ...
inline std::string describe(HexSize size) {
    const std::string bytes = "hexadecimal bytes";
    if (size.min == size.max) return std::to_string(size.min) + " " + bytes;
    if (size.max == kAnySize.max)
        return size.min ? "at least " + std::to_string(size.min) + " " + bytes : bytes;
    if (size.min == 0) return "up to " + std::to_string(size.max) + " " + bytes;
    return std::to_string(size.min) + " to " + std::to_string(size.max) + " " + bytes;
}

// `value` as bytes of `size`; false with "WHAT must be ..." in `error` otherwise.
inline bool hex_value(const nlohmann::json& value, const std::string& what, HexSize size,
                      ByteVec& out, std::string& error) {
    auto bytes = value.is_string() ? parse_hex_bytes(value.get<std::string>()) : std::nullopt;
    if (!bytes || bytes->size() < size.min || bytes->size() > size.max) {
        error = what + " must be " + describe(size);
        return false;
    }
    out = std::move(*bytes);
    return true;
}

// Field `key` of `section` as bytes of `size`.  A missing field is an error when it is
// required, and leaves `out` as it is otherwise.
inline bool hex_field(const nlohmann::json& section, const char* key, HexSize size, Need need,
                      ByteVec& out, std::string& error) {
    const std::string what = std::string("\"") + key + "\"";
    if (!section.contains(key)) {
        if (need == Need::Optional) return true;
        error = what + " is missing";
        return false;
    }
    return hex_value(section[key], what, size, out, error);
}

// Field `key` of `section`: numbered rows {"N": "HEX", ...}, N a decimal number from `first` to
// `last` (`noun` says of what: block, page) and HEX of `size` bytes, into `rows` in the order of
// the file.  No field, no rows.
using NumberedRows = std::vector<std::pair<std::size_t, ByteVec>>;
inline bool numbered_rows(const nlohmann::json& section, const char* key, const char* noun,
                          std::size_t first, std::size_t last, HexSize size, NumberedRows& rows,
                          std::string& error) {
    rows.clear();
    if (!section.contains(key)) return true;
    const std::string range = std::to_string(first) + ".." + std::to_string(last);
    const nlohmann::json& map = section[key];
    if (!map.is_object()) {
        error = std::string("\"") + key + "\" must map " + noun + " numbers " + range + " to " +
                describe(size);
        return false;
    }
    for (const auto& [number, value] : map.items()) {
        std::size_t n = 0;
        const char* end = number.data() + number.size();
        const auto [stop, failure] = std::from_chars(number.data(), end, n);
        ByteVec bytes;
        if (number.empty() || failure != std::errc() || stop != end || n < first || n > last ||
            !hex_value(value, number, size, bytes, error)) {
            error = std::string(noun) + " \"" + number + "\": " + noun + "s " + range + " hold " +
                    describe(size);
            return false;
        }
        rows.emplace_back(n, std::move(bytes));
    }
    return true;
}

// Field `key` of `section`, true or false, into `out` when present.  False with `error` set for
// any other value.
inline bool flag(const nlohmann::json& section, const char* key, bool& out, std::string& error) {
    if (!section.contains(key)) return true;
    if (!section[key].is_boolean()) {
        error = std::string("\"") + key + "\" must be true or false";
        return false;
    }
    out = section[key].get<bool>();
    return true;
}

// `section` without `keys`: what no reader took, kept to be saved back as it was.
inline nlohmann::json without(const nlohmann::json& section,
                              std::initializer_list<const char*> keys) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& item : section.items()) {
        const std::string& k = item.key();  // not a structured binding: clang 14 cannot capture one
        if (std::none_of(keys.begin(), keys.end(), [&](const char* x) { return k == x; }))
            out[k] = item.value();
    }
    return out;
}

}  // namespace vemo::sim::chipfile
