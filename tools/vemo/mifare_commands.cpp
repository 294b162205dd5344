// Contactless type detection, Mifare One S50 / S70 (blocks, keys, value blocks, the unit's
// EEPROM, the dump of a card and its write-back) and Mifare UltraLight.
#include <algorithm>
#include <cstdio>
#include <ostream>

#include "cli.h"
#include "procedures/mifare_dump.h"
#include "procedures/mifare_exports.h"
#include "sim/cards/text_file.h"
#include "texts/mifare_text.h"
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
    print_text(c.out(), texts::contactless_type_text(d[0], texts::Lang::English), "");
    c.field("card_type",
            decoded(d, 1, [&](texts::Lang l) { return texts::contactless_type_text(d[0], l); }));
    return 0;
}

// ---- Mifare One ------------------------------------------------------------------------------

using vemo::demo::MifareExports;
using vemo::demo::MifareImage;
using vemo::demo::MifareKey;

const char kMifareUsage[] =
    "mifare [s50|s70] detect | id | auth SECTOR A|B KEY | read SECTOR BLOCK |\n"
    "       write SECTOR BLOCK HEX | value init|inc|dec SECTOR BLOCK VALUE | halt |\n"
    "       dump [KEY ...] [--save FILE] [--partial] |\n"
    "       restore FILE [KEY ...] [--trailers] [--partial] |\n"
    "       eeprom read ADDR LEN | eeprom write ADDR HEX | eeprom import ADDR";
const char kDumpUsage[] = "mifare [s50|s70] dump [KEY ...] [--save FILE] [--partial]";
const char kRestoreUsage[] = "mifare [s50|s70] restore FILE [KEY ...] [--trailers] [--partial]";

// The message of a command to the card: a refusal stops the card until it is detected again.
std::string card_message(int rc, texts::Lang lang) {
    std::string text = texts::mifare_card_result_text(rc, lang);
    for (std::size_t at; (at = text.find("\r\n\r\n")) != std::string::npos;)
        text.replace(at, 4, ": ");
    return text;
}

unsigned char key_type(const std::string& w) {
    if (w == "A" || w == "a" || w == "0") return '0';
    if (w == "B" || w == "b" || w == "1") return '1';
    throw UsageError{"'" + w + "' is not a key type (A or B)"};
}

std::array<std::uint8_t, 4> le_value(long v) {
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

// The words of a dump or restore: keys, a file, options.
struct ImageWords {
    std::vector<MifareKey> keys;
    std::string file;
    bool partial = false, trailers = false;
};

ImageWords image_words(const Args& a, bool restore) {
    ImageWords w;
    const std::string usage = std::string("usage: ") + (restore ? kRestoreUsage : kDumpUsage);
    std::size_t i = 0;
    if (restore) {
        if (a.empty() || a[0].rfind("--", 0) == 0) throw UsageError{usage};
        w.file = a[i++];
    }
    for (; i < a.size(); ++i) {
        if (a[i] == "--partial") {
            w.partial = true;
        } else if (restore && a[i] == "--trailers") {
            w.trailers = true;
        } else if (!restore && a[i] == "--save" && i + 1 < a.size()) {
            w.file = a[++i];
        } else if (a[i].rfind("--", 0) == 0) {
            throw UsageError{usage};
        } else {
            const auto k = exact_hex(a[i], 6, "KEY");
            MifareKey key;
            std::copy(k.begin(), k.end(), key.begin());
            if (std::find(w.keys.begin(), w.keys.end(), key) == w.keys.end()) w.keys.push_back(key);
        }
    }
    if (w.keys.empty()) w.keys.push_back(MifareKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    return w;
}

// What the communication records of a dump or write-back go to: the command's records.
vemo::demo::MifareRecordSink record_sink(Context& c) {
    return [&c](const char* record) {
        if (record[0]) c.record(record);
    };
}

// The lines in English; as a list of texts in both languages.
Value show_lines(Context& c, const std::vector<vemo::demo::Text>& lines, const char* indent = "") {
    Value::List list;
    for (const auto& l : lines) {
        c.printf("%s%s\n", indent, l.en.c_str());
        list.push_back(in_both([&](texts::Lang lang) { return l.in(lang); }));
    }
    return list;
}

// A block as the dump shows it: its bytes ("--" for those not read) and what they are.  Its
// fields: the block's number, "data" (32 digits, "--" for a byte not read), and a value block's
// "value" or a trailer's "access" conditions.
Value show_block(Context& c, const MifareImage& image, int sector, int block) {
    const int absolute = texts::mifare_absolute_block(sector, block);
    const std::uint8_t* d = image.block(absolute);
    std::string bytes, digits;
    for (int i = 0; i < 16; ++i) {
        if (i) bytes += ' ';
        const std::string b = image.known(absolute, i, 1) ? hex(d + i, 1) : "--";
        bytes += b;
        digits += b;
    }
    Value::Object fields{{"block", absolute}, {"data", digits}};
    const bool trailer = texts::mifare_is_trailer(sector, block);
    std::string note;
    if (absolute == 0) {
        note = "manufacturer block";
    } else if (trailer) {
        const texts::AccessBits bits = texts::mifare_access_bits(d);
        if (!image.known(absolute, vemo::demo::kAccessAt, vemo::demo::kAccessSize) || !bits.valid) {
            note = "trailer, access bits not read or inconsistent";
        } else {
            note = "trailer, access";
            Value::List access;
            for (std::uint8_t condition : bits.condition) {
                note += " " + texts::mifare_condition_text(condition);
                access.push_back(texts::mifare_condition_text(condition));
            }
            fields.emplace_back("access", access);
        }
    } else if (!image.known(absolute)) {
        note = "not read";
    } else if (texts::mifare_block_kind(d, false, false) == texts::BlockKind::Value) {
        note = "value " + std::to_string(texts::mifare_value(d));
        fields.emplace_back("value", texts::mifare_value(d));
    } else {
        note = '|' + printable(d, 16) + '|';
    }
    c.printf("  %03d  %s  %s\n", absolute, bytes.c_str(), note.c_str());
    return fields;
}

// Reads every sector that one of the keys opens, prints the card and says whether the image is
// whole; saves it with --save.  A partial image counts (and is saved) only with --partial.
int dump(Context& c, const MifareExports& f, const Args& a) {
    const ImageWords w = image_words(a, false);
    c.checked();
    const auto d = vemo::demo::mifare_dump(f, vemo::demo::Link{c.handle, c.use_addr, c.mac_addr},
                                           w.keys, record_sink(c));
    c.result(d.result, card_message);
    if (d.result != 0) {
        c.error(std::string(f.name) + " dump: " + card_message(d.result, texts::Lang::English));
        return 1;
    }
    std::string keys;
    Value::List key_list;
    for (const MifareKey& k : w.keys) {
        keys += " " + hex(k.data(), k.size(), "");
        key_list.push_back(hex(k.data(), k.size(), ""));
    }
    c.printf("%s card %s, keys%s\n", f.name, hex(d.serial.data(), d.serial.size(), "").c_str(),
             keys.c_str());
    c.field("serial_number", hex(d.serial.data(), d.serial.size(), ""));
    c.field("keys", key_list);
    Value::List sectors;
    for (int s = 0; s < d.image.sectors(); ++s) {
        c.printf("sector %02d", s);
        const auto ka = d.image.key_a(s), kb = d.image.key_b(s);
        c.printf("  key A %s, key B %s\n", ka ? hex(ka->data(), 6, "").c_str() : "not known",
                 kb ? hex(kb->data(), 6, "").c_str() : "not known");
        Value::List blocks;
        for (int b = 0; b < texts::mifare_blocks_in_sector(s); ++b)
            blocks.push_back(show_block(c, d.image, s, b));
        sectors.push_back(Value::Object{{"sector", s},
                                        {"key_a", ka ? Value(hex(ka->data(), 6, "")) : Value()},
                                        {"key_b", kb ? Value(hex(kb->data(), 6, "")) : Value()},
                                        {"blocks", blocks}});
    }
    c.field("sectors", sectors);
    c.printf("(access: C1 C2 C3 of block groups 0, 1, 2 and of the trailer)\n");
    const auto summary = vemo::demo::mifare_dump_summary(d, false);
    c.field("summary", show_lines(c, summary));
    const bool whole = d.image.whole();
    c.field("whole", whole);
    if (!whole && !w.partial) {
        c.error(std::string(f.name) + " dump: the image is not whole" +
                (w.file.empty() ? "" : ", not saved") + "; --partial accepts it");
        return 1;
    }
    if (w.file.empty()) return 0;
    std::vector<std::string> comments{"serial number " + hex(d.serial.data(), d.serial.size(), "")};
    for (const auto& l : summary)
        comments.push_back(l.en);
    std::string error;
    if (!vemo::sim::write_file_atomically(w.file, vemo::demo::mifare_image_file(d.image, comments),
                                          error)) {
        c.error(error);
        return 1;
    }
    c.printf("%s image saved to %s\n", whole ? "whole" : "partial", w.file.c_str());
    c.field("saved", w.file);
    return 0;
}

// Writes an image back: its data blocks, with --trailers its trailers too, never a byte the
// image does not know.  An image that leaves something out is written only with --partial.
int restore(Context& c, const MifareExports& f, const Args& a) {
    const ImageWords w = image_words(a, true);
    c.checked();
    std::string content, error;
    if (!vemo::sim::read_text_file(w.file, content, error)) {
        c.error(error);
        return 1;
    }
    vemo::demo::Text why;
    const auto image = vemo::demo::read_mifare_image(content, why);
    if (!image) {
        c.error(w.file + ": " + why.en);
        return 1;
    }
    if (image->four_k() != f.four_k) {
        c.error(w.file + " holds the image of an " + (image->four_k() ? "S70" : "S50") +
                " card, not of an " + f.name + " card");
        return 1;
    }
    const auto plan = vemo::demo::mifare_write_plan(*image, w.trailers);
    if (plan.malformed_sector >= 0) {
        c.error(w.file + ": the access bits of sector " + std::to_string(plan.malformed_sector) +
                "'s trailer are malformed; writing them would make the sector unusable, "
                "nothing was written");
        return 1;
    }
    c.printf("writing %d data blocks and %d trailers of %s\n", plan.data_blocks, plan.trailers,
             w.file.c_str());
    c.field("data_blocks", plan.data_blocks);
    c.field("trailers", plan.trailers);
    c.field("trailer_notes",
            show_lines(c, vemo::demo::mifare_trailer_lines(*image, plan, false), "  "));
    std::vector<vemo::demo::Text> skipped;
    for (const auto& p : plan.skipped)
        skipped.push_back(vemo::demo::mifare_problem_text(p, false));
    if (!skipped.empty()) {
        c.printf("not written:\n");
        c.field("skipped", show_lines(c, skipped, "  "));
        if (!w.partial) {
            c.error(std::string(f.name) + " restore: the image leaves blocks out; " +
                    "--partial writes the rest");
            return 1;
        }
    }
    const auto r =
        vemo::demo::mifare_write_back(f, vemo::demo::Link{c.handle, c.use_addr, c.mac_addr}, *image,
                                      plan, w.keys, record_sink(c));
    c.result(r.result, card_message);
    c.printf("%d blocks written\n", r.written);
    c.field("written", r.written);
    std::vector<vemo::demo::Text> problems;
    for (const auto& p : r.problems)
        problems.push_back(vemo::demo::mifare_problem_text(p, false));
    c.field("problems", show_lines(c, problems, "  "));
    if (r.result != 0) {
        c.error(std::string(f.name) + " restore: " + card_message(r.result, texts::Lang::English));
        return 1;
    }
    if (!r.problems.empty()) c.reason(std::string(f.name) + " restore: blocks not written");
    return r.problems.empty() ? 0 : 1;
}

int eeprom(Context& c, const MifareExports& f, const Args& a) {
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
                    return f.read_rom(c.handle, c.use_addr, c.mac_addr,
                                      static_cast<unsigned char>(at >> 8),
                                      static_cast<unsigned char>(at & 0xFF), n, d.data() + done, r);
                }))
                return 1;
        }
        hex_dump(c.out(), d.data(), len, addr);
        c.field("address", addr);
        c.field("length", len);
        c.field("data", hex(d.data(), len, ""));
        return 0;
    }
    if (a[0] == "write" && a.size() == 3) {
        const Bytes data = hex_bytes(a[2]);
        if (data.size() > 255) throw UsageError{"at most 255 bytes per EEPROM write"};
        return c.step("EEPROM write", [&](char* r) {
            return f.write_rom(c.handle, c.use_addr, c.mac_addr, high, low,
                               static_cast<unsigned char>(data.size()), data.data(), r);
        });
    }
    if (a[0] == "import" && a.size() == 2)
        return c.step(
            "import key from EEPROM",
            [&](char* r) { return f.import_key(c.handle, c.use_addr, c.mac_addr, high, low, r); },
            "key imported and sector authenticated: done", card_message);
    throw UsageError{"usage: " + usage};
}

int mifare(Context& c, const Args& args) {
    Args a = args;
    const MifareExports* f = &vemo::demo::mifare_exports(false);
    if (!a.empty() && (a[0] == "s50" || a[0] == "s70")) {
        f = &vemo::demo::mifare_exports(a[0] == "s70");
        a.erase(a.begin());
    }
    if (a.empty()) throw UsageError{std::string("usage: ") + kMifareUsage};
    const std::string op = a[0];
    const Args rest(a.begin() + 1, a.end());
    const std::string name = std::string(f->name) + " " + op;
    // A command to the card, whose refusal the message explains.
    auto card_step = [&](const std::function<int(char*)>& call, const std::string& said = {}) {
        return c.step(name, call, said, card_message);
    };
    if (op == "detect") {
        need_args(rest, 0, 0, "mifare [s50|s70] detect");
        return card_step([&](char* r) { return f->detect(c.handle, c.use_addr, c.mac_addr, r); });
    }
    if (op == "id") {
        need_args(rest, 0, 0, "mifare [s50|s70] id");
        unsigned char id[16] = {};
        if (c.call(
                name, [&](char* r) { return f->card_id(c.handle, c.use_addr, c.mac_addr, id, r); },
                card_message))
            return 1;
        c.out() << "serial number: " << hex(id, 4) << "\n";
        c.field("serial_number", hex(id, 4, ""));
        return 0;
    }
    if (op == "auth") {
        need_args(rest, 3, 3, "mifare [s50|s70] auth SECTOR A|B KEY");
        // Sector and block as the user gives them; the library checks the limits itself, so a
        // block out of range shows its -201 rather than a usage error.
        const unsigned char sector = byte_arg(rest[0]), type = key_type(rest[1]);
        const Bytes key = exact_hex(rest[2], 6, "KEY");
        return card_step(
            [&](char* r) {
                return f->load_key(c.handle, c.use_addr, c.mac_addr, sector, type, key.data(), r);
            },
            "sector " + rest[0] + " authenticated: done");
    }
    if (op == "read") {
        need_args(rest, 2, 2, "mifare [s50|s70] read SECTOR BLOCK");
        const unsigned char s = byte_arg(rest[0]), b = byte_arg(rest[1]);
        unsigned char d[32] = {};
        if (c.call(
                name,
                [&](char* r) { return f->read(c.handle, c.use_addr, c.mac_addr, s, b, d, r); },
                card_message))
            return 1;
        c.out() << hex(d, 16);
        c.field("data", hex(d, 16, ""));
        if (texts::mifare_block_kind(d, false, false) == texts::BlockKind::Value) {
            c.out() << "  value " << texts::mifare_value(d);
            c.field("value", texts::mifare_value(d));
        }
        c.out() << "\n";
        return 0;
    }
    if (op == "write") {
        need_args(rest, 3, 3, "mifare [s50|s70] write SECTOR BLOCK HEX");
        const unsigned char s = byte_arg(rest[0]), b = byte_arg(rest[1]);
        const Bytes data = exact_hex(rest[2], 16, "block data");
        return card_step([&](char* r) {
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
        return c.step(
            name + " " + what,
            [&](char* r) { return fn(c.handle, c.use_addr, c.mac_addr, s, b, bytes.data(), r); },
            {}, card_message);
    }
    if (op == "halt") {
        need_args(rest, 0, 0, "mifare [s50|s70] halt");
        return card_step([&](char* r) { return f->halt(c.handle, c.use_addr, c.mac_addr, r); });
    }
    if (op == "dump") return dump(c, *f, rest);
    if (op == "restore") return restore(c, *f, rest);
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
        c.out() << "serial number: " << hex(id, 7) << "\n";
        c.field("serial_number", hex(id, 7, ""));
        return 0;
    }
    if (op == "read" && rest.size() == 1) {
        const unsigned char page = byte_arg(rest[0]);
        unsigned char d[32] = {};
        if (c.call(name, [&](char* r) {
                return Vemo_ULReadBlock(c.handle, c.use_addr, c.mac_addr, page, d, r);
            }))
            return 1;
        Value::List pages;
        for (int i = 0; i < 4; ++i) {
            c.printf("page %02u  %s\n", (page + i) % 16, hex(d + 4 * i, 4).c_str());
            pages.push_back(
                Value::Object{{"page", (page + i) % 16}, {"data", hex(d + 4 * i, 4, "")}});
        }
        c.field("pages", pages);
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
        Value::List pages;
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
                c.printf("page %02u  %s  |%s|  %s\n", page + i, hex(d + 4 * i, 4).c_str(),
                         printable(d + 4 * i, 4).c_str(), note);
                pages.push_back(Value::Object{{"page", page + i}, {"data", hex(d + 4 * i, 4, "")}});
            }
        }
        c.field("pages", pages);
        return 0;
    }
    throw UsageError{std::string("usage: ") + usage};
}

CommandRegistrar registrar({
    {"rf", "detect", "type of the contactless card in the field", rf},
    {"mifare", "[s50|s70] detect|id|auth|read|write|value|halt|dump|restore|eeprom ...",
     "Mifare One S50 (default) and S70 cards, and the unit's key EEPROM", mifare},
    {"ul", "detect|id|read PAGE|write PAGE HEX|halt|dump", "Mifare UltraLight cards", ultralight},
});

}  // namespace
}  // namespace vemo::cli
