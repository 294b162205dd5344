// Hexadecimal byte strings as card files write them: "3B 69 00 00", "A0000003330101".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemo::sim {

// The bytes of `text`: pairs of hex digits, blanks between them allowed; nullopt for anything
// else (an odd digit count, a character that is not a hex digit).
inline std::optional<std::vector<std::uint8_t>> parse_hex_bytes(const std::string& text) {
    std::vector<std::uint8_t> out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c == ' ' || c == '\t') {
            if (high >= 0) return std::nullopt;  // a blank inside a byte
            continue;
        }
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return out;
}

// "3B 69 00 00": upper-case pairs with `between` (one blank unless told) between them.
inline std::string hex_text(const std::uint8_t* bytes, std::size_t n, const char* between = " ") {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += between;
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

inline std::string hex_text(const std::vector<std::uint8_t>& bytes, const char* between = " ") {
    return hex_text(bytes.data(), bytes.size(), between);
}

}  // namespace vemo::sim
