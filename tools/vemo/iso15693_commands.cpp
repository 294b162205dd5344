// ISO 15693 vicinity cards: UID, blocks, system information, AFI / DSFID, locks, select and
// block security status.  "--uid HEX" (or "--uid auto": the UID the inventory finds) addresses
// the card by its UID.
#include <cstdio>
#include <ostream>

#include "cli.h"
#include "texts/contactless_text.h"

namespace vemo::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr texts::Lang kEn = texts::Lang::English;

const char kUsage[] =
    "iso15693 uid | read START COUNT | write START COUNT HEX | info | lock BLOCK | lock afi |\n"
    "         lock dsfid | afi VALUE | dsfid VALUE | select | security START COUNT\n"
    "         [--uid HEX|auto]";

std::string message(int rc, texts::Lang lang) {
    return texts::iso15693_result_text(rc, lang);
}

struct Addressing {
    unsigned char use_uid = 0;
    std::array<unsigned char, 8> uid{};
};

int get_uid(Context& c, unsigned char* uid) {
    return c.call(
        "15693 UID", [&](char* r) { return Vemo_15693GetUid(c.handle, uid, r); }, message);
}

// Takes "--uid X" out of the words.
Addressing addressing(Context& c, Args& a, bool& failed) {
    Addressing out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != "--uid") continue;
        if (i + 1 >= a.size()) throw UsageError{"--uid needs 16 hex digits or auto"};
        if (a[i + 1] == "auto") {
            failed = get_uid(c, out.uid.data()) != 0;
        } else {
            const Bytes b = hex_bytes(a[i + 1]);
            if (b.size() != 8) throw UsageError{"a UID is 8 bytes (16 hex digits)"};
            std::copy(b.begin(), b.end(), out.uid.begin());
        }
        out.use_uid = 1;
        a.erase(a.begin() + static_cast<long>(i), a.begin() + static_cast<long>(i) + 2);
        break;
    }
    return out;
}

int iso15693(Context& c, const Args& args) {
    Args a = args;
    bool failed = false;
    const Addressing ad = addressing(c, a, failed);
    if (failed) return 1;
    if (a.empty()) throw UsageError{std::string("usage: ") + kUsage};
    const std::string op = a[0];
    const std::size_t n = a.size();
    const unsigned char* uid = ad.uid.data();
    auto run = [&](const std::string& what, const std::function<int(char*)>& f) {
        return c.step("15693 " + what, f, {}, message);
    };
    if (op == "uid" && n == 1) {
        unsigned char u[8] = {};
        if (get_uid(c, u)) return 1;
        c.out() << "UID: " << hex(u, 8, "") << "\n";
        c.field("uid", hex(u, 8, ""));
        return 0;
    }
    if ((op == "read" || op == "security") && n == 3) {
        const unsigned char start = byte_arg(a[1]), count = byte_arg(a[2]);
        std::vector<unsigned char> data(4u * count + 4, 0);
        unsigned char done = 0;
        const bool read = op == "read";
        const int rc = c.call(
            "15693 " + op,
            [&](char* r) {
                return read ? Vemo_15693ReadData(c.handle, ad.use_uid, uid, start, count,
                                                 data.data(), &done, r)
                            : Vemo_15693ReadSafeBit(c.handle, ad.use_uid, uid, start, count, &done,
                                                    data.data(), r);
            },
            message);
        if (rc) return 1;
        c.printf("%u block(s) %s\n", done, read ? "read" : "reported");
        Value::List blocks;
        for (unsigned i = 0; i < done; ++i) {
            if (read) {
                c.printf("  block %03u  %s\n", start + i, hex(data.data() + 4 * i, 4).c_str());
                blocks.push_back(
                    Value::Object{{"block", start + i}, {"data", hex(data.data() + 4 * i, 4, "")}});
            } else {
                c.printf("  block %03u  %02X  %s\n", start + i, data[i],
                         data[i] & 0x01 ? "locked" : "not locked");
                blocks.push_back(Value::Object{{"block", start + i},
                                               {"status", hex(&data[i], 1)},
                                               {"locked", (data[i] & 0x01) != 0}});
            }
        }
        c.field("blocks", blocks);
        return 0;
    }
    if (op == "write" && n == 4) {
        const unsigned char start = byte_arg(a[1]), count = byte_arg(a[2]);
        Bytes data = hex_bytes(a[3]);
        // One 4-byte pattern written to every block, or the data of every block.
        if (data.size() == 4) {
            const Bytes pattern = data;
            data.clear();
            for (unsigned i = 0; i < count; ++i)
                data.insert(data.end(), pattern.begin(), pattern.end());
        }
        if (data.size() != 4u * count)
            throw UsageError{"write data: one 4-byte pattern, or 4 bytes for every block"};
        unsigned char done = 0;
        if (c.call(
                "15693 write",
                [&](char* r) {
                    return Vemo_15693WriteData(c.handle, ad.use_uid, uid, start, count, data.data(),
                                               &done, r);
                },
                message))
            return 1;
        c.printf("%u of %u block(s) written%s\n", done, count,
                 done < count ? " (the others are locked or do not exist)" : "");
        c.field("written", done);
        c.field("count", count);
        return 0;
    }
    if (op == "info" && n == 1) {
        unsigned char info[16] = {};
        if (c.call(
                "15693 system information",
                [&](char* r) { return Vemo_15693GetMessage(c.handle, ad.use_uid, uid, info, r); },
                message))
            return 1;
        print_text(c.out(), texts::iso15693_info_text(info, kEn), "");
        c.field("info", decoded(info, sizeof info,
                                [&](texts::Lang l) { return texts::iso15693_info_text(info, l); }));
        return 0;
    }
    if (op == "lock" && n == 2 && a[1] == "afi")
        return run("lock AFI",
                   [&](char* r) { return Vemo_15693LockAFI(c.handle, ad.use_uid, uid, r); });
    if (op == "lock" && n == 2 && a[1] == "dsfid")
        return run("lock DSFID",
                   [&](char* r) { return Vemo_15693LockDSFID(c.handle, ad.use_uid, uid, r); });
    if (op == "lock" && n == 2) {
        const unsigned char block = byte_arg(a[1]);
        return run("lock block " + a[1], [&](char* r) {
            return Vemo_15693LockBlock(c.handle, ad.use_uid, uid, block, r);
        });
    }
    if (op == "afi" && n == 2) {
        const unsigned char v = byte_arg(a[1]);
        return run("write AFI",
                   [&](char* r) { return Vemo_15693WriteAFI(c.handle, ad.use_uid, uid, v, r); });
    }
    if (op == "dsfid" && n == 2) {
        const unsigned char v = byte_arg(a[1]);
        return run("write DSFID",
                   [&](char* r) { return Vemo_15693WriteDSFID(c.handle, ad.use_uid, uid, v, r); });
    }
    if (op == "select" && n == 1)
        return run("select",
                   [&](char* r) { return Vemo_15693ChooseCard(c.handle, ad.use_uid, uid, r); });
    throw UsageError{std::string("usage: ") + kUsage};
}

CommandRegistrar registrar({
    {"iso15693", "uid|read|write|info|lock|afi|dsfid|select|security ... [--uid HEX|auto]",
     "ISO 15693 vicinity cards", iso15693},
});

}  // namespace
}  // namespace vemo::cli
