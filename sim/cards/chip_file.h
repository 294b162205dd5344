// Reading and writing the byte fields of a chip's card-file section: hexadecimal text, spaces
// allowed between the digits ("04 FB 04 FB" or "04FB04FB").
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vsim::chipfile {

using ByteVec = std::vector<std::uint8_t>;

inline bool parse_hex(const std::string& text, ByteVec& out) {
    out.clear();
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '-') continue;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return high < 0;
}

inline std::string to_hex(const std::uint8_t* bytes, std::size_t n, const char* sep = "") {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += sep;
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 0xF];
    }
    return s;
}

inline std::string to_hex(const ByteVec& b, const char* sep = "") {
    return to_hex(b.data(), b.size(), sep);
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

}  // namespace vsim::chipfile
