// The byte fields of a chip's card-file section, in the hexadecimal text of hex.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hex.h"

namespace vsim::chipfile {

using ByteVec = std::vector<std::uint8_t>;

inline bool parse_hex(const std::string& text, ByteVec& out) {
    auto bytes = parse_hex_bytes(text);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
}

inline std::string to_hex(const std::uint8_t* bytes, std::size_t n) {
    return hex_text(ByteVec(bytes, bytes + n));
}

inline std::string to_hex(const ByteVec& bytes) {
    return hex_text(bytes);
}

// Field `key` of `section` as bytes.  `size` 0 accepts any length; a missing field leaves `out`
// as it is when `required` is false.  False with `error` set otherwise.
inline bool hex_field(const nlohmann::json& section, const char* key, std::size_t size,
                      ByteVec& out, std::string& error, bool required = true) {
    if (!section.contains(key)) {
        if (!required) return true;
        error = std::string("\"") + key + "\" is missing";
        return false;
    }
    ByteVec v;
    if (!section[key].is_string() || !parse_hex(section[key].get<std::string>(), v)) {
        error = std::string("\"") + key + "\" must be hexadecimal text";
        return false;
    }
    if (size && v.size() != size) {
        error = std::string("\"") + key + "\" must hold " + std::to_string(size) + " bytes";
        return false;
    }
    out = std::move(v);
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

}  // namespace vsim::chipfile
