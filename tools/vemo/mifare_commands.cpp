// Contactless type detection, Mifare One S50 / S70 (blocks, keys, value blocks, the unit's
// EEPROM, a memory dump) and Mifare UltraLight.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli.h"
#include "texts/status_text.h"

namespace vemo::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

int rf(Context& c, const Args& a) {
    need_args(a, 1, 1, "rf detect");
    if (a[0] != "detect") throw UsageError{"usage: rf detect"};
    unsigned char d[32] = {};
    if (c.call("contactless detection", [&](char* r) {
            return Vemo_AutoDetectNonContactICC(c.handle, c.use_addr, c.mac_addr, d, r);
        }))
        return 1;
    print_text(texts::contactless_type_text(d[0], texts::Lang::English), "");
    return 0;
}

// ---- Mifare One ------------------------------------------------------------------------------

// The exports of one family, so S50 and S70 share every command below.
struct Family {
    const char* name;
    unsigned sectors;
    int (*detect)(VemoHandle, unsigned char, unsigned char, char*);
    int (*card_id)(VemoHandle, unsigned char, unsigned char, unsigned char*, char*);
    int (*load_key)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                    const unsigned char*, char*);
    int (*read)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                unsigned char*, char*);
    int (*write)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                 const unsigned char*, char*);
    int (*init_value)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                      const unsigned char*, char*);
    int (*increment)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                     const unsigned char*, char*);
    int (*decrement)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                     const unsigned char*, char*);
    int (*halt)(VemoHandle, unsigned char, unsigned char, char*);
    int (*eeprom_read)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                       unsigned char, unsigned char*, char*);
    int (*eeprom_write)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                        unsigned char, const unsigned char*, char*);
    int (*import_key)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                      char*);

    unsigned blocks_in(unsigned sector) const { return sector < 32 ? 4 : 16; }
    unsigned absolute(unsigned sector, unsigned block) const {
        return sector < 32 ? sector * 4 + block : 128 + (sector - 32) * 16 + block;
    }
};

const Family kS50{"S50",
                  16,
                  Vemo_S50DetectCard,
                  Vemo_S50GetCardID,
                  Vemo_S50LoadSecKey,
                  Vemo_S50ReadBlock,
                  Vemo_S50WriteBlock,
                  Vemo_S50InitValue,
                  Vemo_S50Increment,
                  Vemo_S50Decrement,
                  Vemo_S50Halt,
                  Vemo_S50ReadEpprom,
                  Vemo_S50WriteEpprom,
                  Vemo_S50ImportPswFromEpprom};
const Family kS70{"S70",
                  40,
                  Vemo_S70DetectCard,
                  Vemo_S70GetCardID,
                  Vemo_S70LoadSecKey,
                  Vemo_S70ReadBlock,
                  Vemo_S70WriteBlock,
                  Vemo_S70InitValue,
                  Vemo_S70Increment,
                  Vemo_S70Decrement,
                  Vemo_S70Halt,
                  Vemo_S70ReadEpprom,
                  Vemo_S70WriteEpprom,
                  Vemo_S70ImportPswFromEpprom};

const char kMifareUsage[] =
    "mifare [s50|s70] detect | id | auth SECTOR A|B KEY | read SECTOR BLOCK |\n"
    "       write SECTOR BLOCK HEX | value init|inc|dec SECTOR BLOCK VALUE | halt |\n"
    "       dump [KEY [A|B]] | eeprom read ADDR LEN | eeprom write ADDR HEX |\n"
    "       eeprom import ADDR";

unsigned char key_type(const std::string& w) {
    if (w == "A" || w == "a" || w == "0") return '0';
    if (w == "B" || w == "b" || w == "1") return '1';
    throw UsageError{"'" + w + "' is not a key type (A or B)"};
}

// What the access bits of a trailer (bytes 6..8) say, or that they are not consistent.
std::string access_text(const std::uint8_t* t) {
    const int c1 = t[7] >> 4, c2 = t[8] & 0xF, c3 = t[8] >> 4;
    if ((c1 ^ (t[6] & 0xF)) != 0xF || (c2 ^ (t[6] >> 4)) != 0xF || (c3 ^ (t[7] & 0xF)) != 0xF)
        return "access bits not readable or inconsistent";
    std::string s = "access";
    for (int g = 0; g < 4; ++g) {
        char b[8];
        std::snprintf(b, sizeof b, " %d%d%d", (c1 >> g) & 1, (c2 >> g) & 1, (c3 >> g) & 1);
        s += b;
    }
    return s;
}

// A value block: value, its complement and its copy, and the address pattern.
bool value_of(const std::uint8_t* b, std::int32_t& value) {
    for (int i = 0; i < 4; ++i)
        if (b[i] != b[8 + i] || static_cast<std::uint8_t>(~b[i]) != b[4 + i]) return false;
    if (b[12] != b[14] || b[13] != b[15] || static_cast<std::uint8_t>(~b[12]) != b[13])
        return false;
    value = static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                      std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
    return true;
}

std::array<std::uint8_t, 4> le_value(long v) {
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

int eeprom(Context& c, const Family& f, const Args& a) {
    const std::string usage =
        "mifare [s50|s70] eeprom read ADDR LEN | write ADDR HEX | import ADDR";
    need_args(a, 2, 3, usage);
    const auto addr = static_cast<unsigned>(number(a[1], 0, 0xFFFF));
    const unsigned char high = static_cast<unsigned char>(addr >> 8);
    const unsigned char low = static_cast<unsigned char>(addr & 0xFF);
    if (a[0] == "read" && a.size() == 3) {
        const unsigned len = byte_arg(a[2]);
        if (addr + len > 0x10000) throw UsageError{"the range runs past EEPROM address FFFF"};
        // The unit's answer to one EEPROM read holds at most 22 data bytes (21 with the address
        // byte), so a longer range is read a row at a time.
        constexpr unsigned kChunk = 16;
        std::vector<unsigned char> d(len + kChunk, 0);
        for (unsigned done = 0; done < len; done += kChunk) {
            const unsigned at = addr + done;
            const auto n = static_cast<unsigned char>(std::min(kChunk, len - done));
            if (c.call("EEPROM read", [&](char* r) {
                    return f.eeprom_read(
                        c.handle, c.use_addr, c.mac_addr, static_cast<unsigned char>(at >> 8),
                        static_cast<unsigned char>(at & 0xFF), n, d.data() + done, r);
                }))
                return 1;
        }
        hex_dump(d.data(), len, addr);
        return 0;
    }
    if (a[0] == "write" && a.size() == 3) {
        const Bytes data = hex_bytes(a[2]);
        if (data.size() > 255) throw UsageError{"at most 255 bytes per EEPROM write"};
        return c.step("EEPROM write", [&](char* r) {
            return f.eeprom_write(c.handle, c.use_addr, c.mac_addr, high, low,
                                  static_cast<unsigned char>(data.size()), data.data(), r);
        });
    }
    if (a[0] == "import" && a.size() == 2)
        return c.step(
            "import key from EEPROM",
            [&](char* r) { return f.import_key(c.handle, c.use_addr, c.mac_addr, high, low, r); },
            "key imported and sector authenticated: done");
    throw UsageError{"usage: " + usage};
}

// Authenticates each sector with one key, reads its blocks and prints them; value blocks are
// decoded, trailers explained.  A sector the key does not open is reported and skipped.
int dump(Context& c, const Family& f, const Args& a) {
    need_args(a, 0, 2, "mifare [s50|s70] dump [KEY [A|B]]");
    const Bytes key = a.empty() ? Bytes(6, 0xFF) : exact_hex(a[0], 6, "KEY");
    const unsigned char type = a.size() > 1 ? key_type(a[1]) : '0';
    unsigned char id[16] = {};
    if (c.call("detect", [&](char* r) { return f.detect(c.handle, c.use_addr, c.mac_addr, r); }))
        return 1;
    if (c.call("serial number",
               [&](char* r) { return f.card_id(c.handle, c.use_addr, c.mac_addr, id, r); }))
        return 1;
    std::printf("%s card %s, key %c %s\n", f.name, hex(id, 4, "").c_str(), type == '0' ? 'A' : 'B',
                hex(key.data(), 6, "").c_str());
    int refused = 0;
    for (unsigned s = 0; s < f.sectors; ++s) {
        std::printf("sector %02u\n", s);
        // A refused authentication leaves the card idle: select it again for the next sector.
        const int rc = c.call("authenticate sector " + std::to_string(s), [&](char* r) {
            return f.load_key(c.handle, c.use_addr, c.mac_addr, static_cast<unsigned char>(s), type,
                              key.data(), r);
        });
        if (rc) {
            ++refused;
            std::printf("  not opened by this key\n");
            c.call("detect",
                   [&](char* r) { return f.detect(c.handle, c.use_addr, c.mac_addr, r); });
            continue;
        }
        for (unsigned b = 0; b < f.blocks_in(s); ++b) {
            unsigned char d[32] = {};
            const unsigned abs = f.absolute(s, b);
            if (c.call("read block " + std::to_string(abs), [&](char* r) {
                    return f.read(c.handle, c.use_addr, c.mac_addr, static_cast<unsigned char>(s),
                                  static_cast<unsigned char>(b), d, r);
                })) {
                std::printf("  %03u  (not readable with this key)\n", abs);
                c.call("detect",
                       [&](char* r) { return f.detect(c.handle, c.use_addr, c.mac_addr, r); });
                break;
            }
            std::string note;
            std::int32_t value = 0;
            if (abs == 0)
                note = "manufacturer block";
            else if (b == f.blocks_in(s) - 1)
                note = "trailer, " + access_text(d);
            else if (value_of(d, value))
                note = "value " + std::to_string(value);
            else
                note = '|' + printable(d, 16) + '|';
            std::printf("  %03u  %s  %s\n", abs, hex(d, 16).c_str(), note.c_str());
        }
    }
    std::printf("(access: C1 C2 C3 of block groups 0, 1, 2 and of the trailer)\n");
    if (refused) std::printf("%d sector(s) not opened by this key\n", refused);
    return 0;
}

int mifare(Context& c, const Args& args) {
    Args a = args;
    const Family* f = &kS50;
    if (!a.empty() && (a[0] == "s50" || a[0] == "s70")) {
        f = a[0] == "s70" ? &kS70 : &kS50;
        a.erase(a.begin());
    }
    if (a.empty()) throw UsageError{std::string("usage: ") + kMifareUsage};
    const std::string op = a[0];
    const Args rest(a.begin() + 1, a.end());
    const std::string name = std::string(f->name) + " " + op;
    if (op == "detect") {
        need_args(rest, 0, 0, "mifare [s50|s70] detect");
        return c.step(name, f->detect);
    }
    if (op == "id") {
        need_args(rest, 0, 0, "mifare [s50|s70] id");
        unsigned char id[16] = {};
        if (c.call(name,
                   [&](char* r) { return f->card_id(c.handle, c.use_addr, c.mac_addr, id, r); }))
            return 1;
        std::cout << "serial number: " << hex(id, 4) << "\n";
        return 0;
    }
    if (op == "auth") {
        need_args(rest, 3, 3, "mifare [s50|s70] auth SECTOR A|B KEY");
        // Sector and block as the user gives them; the library checks the limits itself, so a
        // block out of range shows its -201 rather than a usage error.
        const unsigned char sector = byte_arg(rest[0]), type = key_type(rest[1]);
        const Bytes key = exact_hex(rest[2], 6, "KEY");
        return c.step(
            name,
            [&](char* r) {
                return f->load_key(c.handle, c.use_addr, c.mac_addr, sector, type, key.data(), r);
            },
            "sector " + rest[0] + " authenticated: done");
    }
    if (op == "read") {
        need_args(rest, 2, 2, "mifare [s50|s70] read SECTOR BLOCK");
        const unsigned char s = byte_arg(rest[0]), b = byte_arg(rest[1]);
        unsigned char d[32] = {};
        if (c.call(name,
                   [&](char* r) { return f->read(c.handle, c.use_addr, c.mac_addr, s, b, d, r); }))
            return 1;
        std::int32_t value = 0;
        std::cout << hex(d, 16);
        if (value_of(d, value)) std::cout << "  value " << value;
        std::cout << "\n";
        return 0;
    }
    if (op == "write") {
        need_args(rest, 3, 3, "mifare [s50|s70] write SECTOR BLOCK HEX");
        const unsigned char s = byte_arg(rest[0]), b = byte_arg(rest[1]);
        const Bytes data = exact_hex(rest[2], 16, "block data");
        return c.step(name, [&](char* r) {
            return f->write(c.handle, c.use_addr, c.mac_addr, s, b, data.data(), r);
        });
    }
    if (op == "value") {
        need_args(rest, 4, 4, "mifare [s50|s70] value init|inc|dec SECTOR BLOCK VALUE");
        const std::string& what = rest[0];
        const unsigned char s = byte_arg(rest[1]), b = byte_arg(rest[2]);
        auto fn = what == "init"  ? f->init_value
                  : what == "inc" ? f->increment
                  : what == "dec" ? f->decrement
                                  : nullptr;
        if (!fn) throw UsageError{"usage: mifare [s50|s70] value init|inc|dec SECTOR BLOCK VALUE"};
        // init takes any 32-bit value; increment and decrement a non-negative amount.
        const long v =
            what == "init" ? number(rest[3], INT32_MIN, INT32_MAX) : number(rest[3], 0, UINT32_MAX);
        const auto bytes = le_value(v);
        return c.step(name + " " + what, [&](char* r) {
            return fn(c.handle, c.use_addr, c.mac_addr, s, b, bytes.data(), r);
        });
    }
    if (op == "halt") {
        need_args(rest, 0, 0, "mifare [s50|s70] halt");
        return c.step(name, f->halt);
    }
    if (op == "dump") return dump(c, *f, rest);
    if (op == "eeprom") return eeprom(c, *f, rest);
    throw UsageError{std::string("usage: ") + kMifareUsage};
}

// ---- UltraLight ------------------------------------------------------------------------------

int ultralight(Context& c, const Args& a) {
    const char* usage = "ul detect | id | read PAGE | write PAGE HEX | halt | dump";
    if (a.empty()) throw UsageError{std::string("usage: ") + usage};
    const std::string& op = a[0];
    const Args rest(a.begin() + 1, a.end());
    const std::string name = "UL " + op;
    if (op == "detect" && rest.empty()) return c.step(name, Vemo_ULDetectCard);
    if (op == "halt" && rest.empty()) return c.step(name, Vemo_ULHalt);
    if (op == "id" && rest.empty()) {
        unsigned char id[16] = {};
        if (c.call(name, [&](char* r) {
                return Vemo_ULGetCardID(c.handle, c.use_addr, c.mac_addr, id, r);
            }))
            return 1;
        std::cout << "serial number: " << hex(id, 7) << "\n";
        return 0;
    }
    if (op == "read" && rest.size() == 1) {
        const unsigned char page = byte_arg(rest[0]);
        unsigned char d[32] = {};
        if (c.call(name, [&](char* r) {
                return Vemo_ULReadBlock(c.handle, c.use_addr, c.mac_addr, page, d, r);
            }))
            return 1;
        for (int i = 0; i < 4; ++i)
            std::printf("page %02u  %s\n", (page + i) % 16, hex(d + 4 * i, 4).c_str());
        return 0;
    }
    if (op == "write" && rest.size() == 2) {
        const unsigned char page = byte_arg(rest[0]);
        Bytes data = hex_bytes(rest[1]);
        if (data.size() != 4 && data.size() != 16)
            throw UsageError{"page data must be 4 bytes (or 16, of which the card writes 4)"};
        data.resize(16, 0x00);
        return c.step(
            name,
            [&](char* r) {
                return Vemo_ULWriteBlock(c.handle, c.use_addr, c.mac_addr, page, data.data(), r);
            },
            "page " + rest[0] + " written: done");
    }
    if (op == "dump" && rest.empty()) {
        if (c.call("UL detect",
                   [&](char* r) { return Vemo_ULDetectCard(c.handle, c.use_addr, c.mac_addr, r); }))
            return 1;
        for (unsigned page = 0; page < 16; page += 4) {
            unsigned char d[32] = {};
            if (c.call("UL read", [&](char* r) {
                    return Vemo_ULReadBlock(c.handle, c.use_addr, c.mac_addr,
                                            static_cast<unsigned char>(page), d, r);
                }))
                return 1;
            for (unsigned i = 0; i < 4; ++i) {
                const char* note = page + i < 2    ? "serial number"
                                   : page + i == 2 ? "serial check byte, internal, lock bytes"
                                   : page + i == 3 ? "one-time programmable"
                                                   : "";
                std::printf("page %02u  %s  |%s|  %s\n", page + i, hex(d + 4 * i, 4).c_str(),
                            printable(d + 4 * i, 4).c_str(), note);
            }
        }
        return 0;
    }
    throw UsageError{std::string("usage: ") + usage};
}

CommandRegistrar registrar({
    {"rf", "detect", "type of the contactless card in the field", rf},
    {"mifare", "[s50|s70] detect|id|auth|read|write|value|halt|dump|eeprom ...",
     "Mifare One S50 (default) and S70 cards, and the unit's key EEPROM", mifare},
    {"ul", "detect|id|read PAGE|write PAGE HEX|halt|dump", "Mifare UltraLight cards", ultralight},
});

}  // namespace
}  // namespace vemo::cli
