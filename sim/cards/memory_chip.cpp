#include "memory_chip.h"

#include <algorithm>
#include <cstdio>

namespace vemo::sim::memory {

Access gated_write(Bytes& memory, std::size_t address, const Bytes& data,
                   const std::function<bool(std::size_t)>& allowed) {
    if (!fits(address, data.size(), memory.size())) return Access::OutOfRange;
    for (std::size_t i = 0; i < data.size(); ++i)
        if (!allowed(address + i)) return Access::Denied;
    for (std::size_t i = 0; i < data.size(); ++i)
        memory[address + i] &= data[i];
    return Access::Ok;
}

Access gated_erase(Bytes& memory, std::size_t address, std::size_t length,
                   const std::function<bool(std::size_t)>& allowed) {
    if (!fits(address, length, memory.size())) return Access::OutOfRange;
    for (std::size_t i = 0; i < length; ++i)
        if (!allowed(address + i)) return Access::Denied;
    std::fill_n(memory.begin() + static_cast<long>(address), length, 0xFF);
    return Access::Ok;
}

void protect_matching(const Bytes& memory, std::vector<bool>& marks, std::size_t address,
                      const Bytes& data) {
    for (std::size_t i = 0; i < data.size(); ++i)
        if (memory[address + i] == data[i]) marks[address + i] = true;
}

std::vector<std::size_t> page_addresses(std::size_t address, std::size_t count, std::size_t page) {
    const std::size_t base = address - address % page;
    std::vector<std::size_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = base + (address - base + i) % page;
    return out;
}

void page_write(Bytes& memory, std::size_t address, const Bytes& data, std::size_t page) {
    const std::vector<std::size_t> at = page_addresses(address, data.size(), page);
    for (std::size_t i = 0; i < data.size(); ++i)
        memory[at[i]] = data[i];
}

namespace {
std::uint8_t mask(int bits) {
    return static_cast<std::uint8_t>((1u << bits) - 1u);
}

}  // namespace

int attempts_left(std::uint8_t counter, int bits) {
    int n = 0;
    for (std::uint8_t v = counter & mask(bits); v; v &= static_cast<std::uint8_t>(v - 1))
        ++n;
    return n;
}

std::uint8_t burn_attempt(std::uint8_t counter, int bits) {
    const std::uint8_t live = counter & mask(bits);
    const std::uint8_t lowest = live & static_cast<std::uint8_t>(-live);
    return static_cast<std::uint8_t>(counter & ~lowest);
}

std::uint8_t full_counter(std::uint8_t counter, int bits) {
    return counter | mask(bits);
}

Access present(std::uint8_t& counter, int bits, bool match) {
    if (attempts_left(counter, bits) == 0) return Access::Locked;
    if (!match) {
        counter = burn_attempt(counter, bits);
        return Access::Failed;
    }
    counter = full_counter(counter, bits);
    return Access::Ok;
}

bool put_code(const json& value, const std::string& what, std::size_t n, Bytes& image,
              std::size_t at, std::string& error) {
    Bytes code;
    if (!chipfile::hex_value(value, what, chipfile::exactly(n), code, error)) return false;
    std::copy(code.begin(), code.end(), image.begin() + static_cast<long>(at));
    return true;
}

bool load_code(const json& section, const char* key, std::size_t n, Bytes& image, std::size_t at,
               std::string& error) {
    if (!section.contains(key)) return true;
    return put_code(section[key], std::string("\"") + key + "\"", n, image, at, error);
}

bool load_image(const json& rows, const std::string& what, Bytes& image, std::string& error) {
    if (!rows.is_object()) {
        error = "\"" + what + "\" must be an object of \"ADDR\": \"HEX\" rows";
        return false;
    }
    for (const auto& [addr_text, value] : rows.items()) {
        Bytes bytes;
        unsigned long addr = 0;
        try {
            std::size_t used = 0;
            addr = std::stoul(addr_text, &used, 16);
            if (used != addr_text.size()) throw 0;
        } catch (...) {
            error = what + ": '" + addr_text + "' is not a hex address";
            return false;
        }
        if (!chipfile::hex_value(value, what + " " + addr_text, chipfile::kAnySize, bytes, error))
            return false;
        if (addr > image.size() || bytes.size() > image.size() - addr) {
            error = what + " " + addr_text + ": beyond the chip's " + std::to_string(image.size()) +
                    " bytes";
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(addr));
    }
    return true;
}

json save_image(const Bytes& image, std::uint8_t blank) {
    json rows = json::object();
    const int width = image.size() > 0x10000 ? 6 : 4;
    for (std::size_t at = 0; at < image.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, image.size() - at);
        bool used = false;
        for (std::size_t i = 0; i < n; ++i)
            used |= image[at + i] != blank;
        if (!used) continue;
        char addr[24];
        std::snprintf(addr, sizeof addr, "%0*zX", width, at);
        rows[addr] = hex_text(image.data() + at, n, "");
    }
    return rows;
}

bool load_addresses(const json& section, const char* key, std::size_t limit,
                    std::vector<bool>& marks, std::string& error) {
    marks.assign(limit, false);
    if (!section.contains(key)) return true;
    if (!section[key].is_array()) {
        error = std::string("\"") + key + "\" must be a list of addresses";
        return false;
    }
    for (const json& v : section[key]) {
        if (!v.is_number_unsigned() || v.get<std::size_t>() >= limit) {
            error = std::string("\"") + key + "\" holds addresses 0.." + std::to_string(limit - 1);
            return false;
        }
        marks[v.get<std::size_t>()] = true;
    }
    return true;
}

json save_addresses(const std::vector<bool>& marks) {
    json list = json::array();
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) list.push_back(i);
    return list;
}

}  // namespace vemo::sim::memory
