// ISO 14443 Type A and Type B CPU cards: activation, the answer to activation, PPS, APDUs,
// deselect and halt.
#include <algorithm>
#include <ostream>

#include "cli.h"

namespace vemo::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CpuFamily {
    const char* name;
    const char* word;  // the command's name on the line
    int (*activate)(VemoHandle, unsigned char, unsigned char, unsigned char*, int*, char*);
    int (*read_atr)(VemoHandle, unsigned char, unsigned char, unsigned char*, int*, char*);
    int (*pps)(VemoHandle, unsigned char, unsigned char, const unsigned char*, char*);
    int (*apdu)(VemoHandle, unsigned char, unsigned char, unsigned char, const unsigned char*, int,
                unsigned char*, int*, char*);
    int (*deselect)(VemoHandle, unsigned char, unsigned char, char*);
    int (*halt)(VemoHandle, unsigned char, unsigned char, char*);
};

const CpuFamily kTypeA{"Type A",
                       "typea",
                       Vemo_TypeA_Activate,
                       Vemo_TypeA_ReadATR,
                       Vemo_TypeA_PPSRequest,
                       Vemo_TypeA_APDU,
                       Vemo_TypeA_Deselect,
                       Vemo_TypeA_Halt};
const CpuFamily kTypeB{"Type B",
                       "typeb",
                       Vemo_TypeB_Activate,
                       Vemo_TypeB_ReadATR,
                       Vemo_TypeB_PPSRequest,
                       Vemo_TypeB_APDU,
                       Vemo_TypeB_Deselect,
                       Vemo_TypeB_Halt};

const char kUsage[] = "activate | atr | pps PPS0 PPS1 | apdu [--no-link] HEX... | deselect | halt";

int run(Context& c, const CpuFamily& f, const Args& a) {
    const std::string usage = std::string("usage: ") + f.word + " " + kUsage;
    if (a.empty()) throw UsageError{usage};
    const std::string& op = a[0];
    const std::string name = std::string(f.name) + " " + op;
    if ((op == "activate" || op == "atr") && a.size() == 1) {
        std::vector<unsigned char> d(300, 0);
        int len = 0;
        const auto fn = op == "activate" ? f.activate : f.read_atr;
        if (c.call(name, [&](char* r) {
                return fn(c.handle, c.use_addr, c.mac_addr, d.data(), &len, r);
            }))
            return 1;
        // What the operators' program calls the answers: a Type B activation shows the card's
        // identifier first.
        const bool uid = &f == &kTypeB && op == "activate";
        const std::size_t n = static_cast<std::size_t>(std::clamp(len, 0, int(d.size())));
        c.out() << (uid ? "UID: " : "ATR: ") << hex(d.data(), n) << "\n";
        c.field(uid ? "uid" : "atr", hex(d.data(), n, ""));
        return 0;
    }
    if (op == "pps" && a.size() == 3) {
        const unsigned char pps[2] = {byte_arg(a[1]), byte_arg(a[2])};
        return c.step(name,
                      [&](char* r) { return f.pps(c.handle, c.use_addr, c.mac_addr, pps, r); });
    }
    if (op == "apdu" && a.size() >= 2) {
        unsigned char link = '1';
        std::string text;
        for (std::size_t i = 1; i < a.size(); ++i) {
            if (a[i] == "--no-link")
                link = '0';
            else
                text += a[i];
        }
        const Bytes command = hex_bytes(text);
        if (command.empty()) throw UsageError{"apdu needs the command in hexadecimal"};
        // The unit's limit for a contactless APDU; the address byte takes one of it.
        const std::size_t max_apdu = c.use_addr ? 589 : 590;
        if (command.size() > max_apdu)
            throw UsageError{"an APDU has at most " + std::to_string(max_apdu) +
                             " bytes here, this one " + std::to_string(command.size())};
        std::vector<unsigned char> response(300, 0);
        int len = 0;
        if (c.call(name, [&](char* r) {
                return f.apdu(c.handle, c.use_addr, c.mac_addr, link, command.data(),
                              static_cast<int>(command.size()), response.data(), &len, r);
            }))
            return 1;
        const std::size_t n = static_cast<std::size_t>(std::clamp(len, 0, int(response.size())));
        c.out() << "C-APDU: " << hex(command.data(), command.size()) << "\n"
                << "R-APDU: " << hex(response.data(), n) << "\n";
        c.fields(exchange_fields(command, response.data(), n));
        return 0;
    }
    if (op == "deselect" && a.size() == 1) return c.step(name, f.deselect);
    if (op == "halt" && a.size() == 1) return c.step(name, f.halt);
    throw UsageError{usage};
}

CommandRegistrar registrar({
    {"typea", "activate|atr|pps|apdu|deselect|halt ...", "ISO 14443 Type A CPU cards",
     [](Context& c, const Args& a) { return run(c, kTypeA, a); }},
    {"typeb", "activate|atr|pps|apdu|deselect|halt ...", "ISO 14443 Type B CPU cards",
     [](Context& c, const Args& a) { return run(c, kTypeB, a); }},
});

}  // namespace
}  // namespace vemo::cli
