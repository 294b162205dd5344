// Magnetic stripe and contact IC card commands: mag, ic, sam, led.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

#include "cli.h"
#include "texts/card_text.h"
#include "texts/status_text.h"

namespace vemo::cli {
namespace {

using texts::Lang;
constexpr Lang kEn = Lang::English;

// Buffers as the library asks for them.
constexpr std::size_t kTrackData = 300;
constexpr std::size_t kAtr = 254;
constexpr std::size_t kResponse = 300;

// "--voltage 1.8|3.0|5.0" at a[i] (the value in a[i + 1]); the voltage code.
unsigned char voltage_value(const Args& a, std::size_t i) {
    if (i + 1 >= a.size()) throw UsageError{"--voltage needs 1.8, 3.0 or 5.0"};
    static const std::vector<std::pair<std::string, char>> kNames = {
        {"1.8", '0'},  {"3.0", '1'},  {"5.0", '2'}, {"1.8V", '0'},
        {"3.0V", '1'}, {"5.0V", '2'}, {"3", '1'},   {"5", '2'}};
    for (const auto& [name, code] : kNames)
        if (a[i + 1] == name) return static_cast<unsigned char>(code);
    throw UsageError{"'" + a[i + 1] + "' is not a voltage (1.8, 3.0 or 5.0)"};
}

// Printable text of a track field; other bytes as \xNN.
std::string escaped_text(const std::uint8_t* data, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] >= 0x20 && data[i] < 0x7F) {
            out += static_cast<char>(data[i]);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", data[i]);
            out += b;
        }
    }
    return out;
}

// "1,2,3" (any order) as the selection byte "0".."6".
unsigned char track_selection(const std::string& list) {
    bool wanted[4] = {false, false, false, false};
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string word = list.substr(at, comma - at);
        if (word.size() != 1 || word[0] < '1' || word[0] > '3' || wanted[word[0] - '0'])
            throw UsageError{"--tracks takes 1, 2 and 3 separated by commas, each once"};
        wanted[word[0] - '0'] = true;
        at = comma + 1;
    }
    for (unsigned char s = '0'; s <= '6'; ++s) {
        const std::vector<int> tracks = texts::selected_tracks(s);
        bool same = true;
        for (int t = 1; t <= 3; ++t)
            same =
                same && wanted[t] == (std::find(tracks.begin(), tracks.end(), t) != tracks.end());
        if (same) return s;
    }
    throw UsageError{"--tracks takes 1, 2 and 3 separated by commas"};
}

int mag_read(Context& c, const Args& a) {
    bool raw = false;
    unsigned char selection = '6';
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--raw") {
            raw = true;
        } else if (a[i] == "--tracks" && i + 1 < a.size()) {
            selection = track_selection(a[++i]);
        } else {
            throw UsageError{"usage: mag read [--raw] [--tracks 1,2,3]"};
        }
    }
    std::vector<std::uint8_t> data(kTrackData, 0);
    int len = 0;
    const int rc = c.call("read magnetic card", [&](char* r) {
        return (raw ? Vemo_ReadMagcardUNDecode : Vemo_ReadMagcardDecode)(
            c.handle, c.use_addr, c.mac_addr, selection, &len, data.data(), r);
    });
    if (rc) return 1;
    bool complete = false;
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(len, 0)), data.size());
    Value::List tracks;
    for (const texts::TrackField& f : texts::walk_tracks(selection, data.data(), n, &complete)) {
        c.printf("track %d: ", f.track);
        Value::Object track{{"track", f.track}, {"status", hex(&f.status, 1)}};
        if (f.status == 0x60) {
            if (raw) {
                const std::string bits = texts::bits_text(f.data, f.size);
                c.printf("%zu bytes\n  %s\n", f.size, bits.c_str());
                track.emplace_back("bits", bits);
            } else {
                const std::string text = escaped_text(f.data, f.size);
                c.printf("%s\n", text.c_str());
                track.emplace_back("data", text);
            }
            track.emplace_back("hex", hex(f.data, f.size, ""));
        } else {
            const std::string text = texts::track_status_text(f.status, kEn);
            c.printf("%s%s\n", texts::track_status_words(f.status).c_str(),
                     text.empty() ? "" : (" (" + text + ")").c_str());
            track.emplace_back("error", texts::track_status_words(f.status));
            if (!text.empty())
                track.emplace_back(
                    "text", in_both([&](Lang l) { return texts::track_status_text(f.status, l); }));
        }
        tracks.push_back(std::move(track));
    }
    if (!complete) c.printf("(the track data ends before its header says: %d bytes)\n", len);
    c.field("tracks", tracks);
    c.field("complete", complete);
    return 0;
}

int mag(Context& c, const Args& a) {
    if (!a.empty() && a[0] == "read") return mag_read(c, Args(a.begin() + 1, a.end()));
    if (a.size() == 1 && a[0] == "clear") {
        return c.step("clear track buffer", Vemo_ClearMagCardData,
                      "mag clear: the unit's track buffer is empty");
    }
    throw UsageError{"usage: mag read [--raw] [--tracks 1,2,3] | mag clear"};
}

// Activation of the card at the station (`sim` false) or in the selected SIM slot.
int activate(Context& c, const Args& a, bool sim) {
    std::optional<unsigned char> voltage;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != "--voltage") throw UsageError{"usage: activate [--voltage 1.8|3.0|5.0]"};
        voltage = voltage_value(a, i);
        ++i;
    }
    unsigned char type = 0, atr_len = 0;
    std::vector<std::uint8_t> atr(kAtr, 0);
    const int rc = c.call(sim ? "activate SAM" : "activate CPU card", [&](char* r) {
        if (voltage)
            return (sim ? Vemo_SimCardActivateWithVoltage : Vemo_CpuCardActivateWithVoltage)(
                c.handle, c.use_addr, c.mac_addr, *voltage, &type, atr.data(), &atr_len, r);
        return (sim ? Vemo_SimCardActivate : Vemo_CpuCardActivate)(c.handle, c.use_addr, c.mac_addr,
                                                                   &type, atr.data(), &atr_len, r);
    });
    if (rc) return 1;
    const std::string line = texts::activation_type_text(type, sim, kEn);
    c.printf("type 0x%02X%s\n", type,
             line.empty() ? " (not a defined type)" : ("  " + line).c_str());
    c.printf("ATR (%u bytes): %s\n", unsigned{atr_len}, hex(atr.data(), atr_len).c_str());
    Value::Object card_type{{"bytes", hex(&type, 1)}};
    if (!line.empty())
        card_type.emplace_back(
            "text", in_both([&](Lang l) { return texts::activation_type_text(type, sim, l); }));
    c.field("card_type", card_type);
    c.field("atr", hex(atr.data(), atr_len, ""));
    return 0;
}

int exchange(Context& c, const Args& a, bool sim) {
    bool t1 = false;
    std::string text;
    for (const auto& w : a) {
        if (w == "--t1")
            t1 = true;
        else
            text += w;  // the APDU may be written in groups: 00 84 00 00 08
    }
    if (text.empty()) throw UsageError{"usage: apdu HEX [--t1]"};
    const std::vector<std::uint8_t> apdu = hex_bytes(text);
    constexpr std::size_t kMaxApdu = 290;  // the unit's limit for a contact APDU
    if (apdu.size() > kMaxApdu)
        throw UsageError{"an APDU has at most " + std::to_string(kMaxApdu) + " bytes, this one " +
                         std::to_string(apdu.size())};
    std::vector<std::uint8_t> response(kResponse, 0);
    int len = 0;
    auto fn = sim ? (t1 ? Vemo_SimT1Apdu : Vemo_SimT0Apdu) : (t1 ? Vemo_CpuT1Apdu : Vemo_CpuT0Apdu);
    const int rc = c.call(
        std::string(sim ? "SAM" : "CPU card") + (t1 ? " T=1" : " T=0") + " APDU", [&](char* r) {
            return fn(c.handle, c.use_addr, c.mac_addr, static_cast<int>(apdu.size()), apdu.data(),
                      response.data(), &len, r);
        });
    if (rc) return 1;
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(len, 0)), response.size());
    c.printf("response (%zu bytes): %s\n", n, hex(response.data(), n).c_str());
    if (n >= 2) {
        c.printf("SW %02X %02X%s\n", response[n - 2], response[n - 1],
                 response[n - 2] == 0x90 && response[n - 1] == 0 ? "" : "  (not 90 00)");
        if (n > 2) c.printf("data: %s\n", hex(response.data(), n - 2).c_str());
    }
    c.fields(exchange_fields(apdu, response.data(), n));
    return 0;
}

int ic(Context& c, const Args& a) {
    const std::string sub = a.empty() ? "" : a[0];
    const Args rest = a.empty() ? Args{} : Args(a.begin() + 1, a.end());
    if (sub == "detect" && rest.empty()) {
        unsigned char d[32] = {};
        if (c.call("detect contact card", [&](char* r) {
                return Vemo_AutoDetectContactICC(c.handle, c.use_addr, c.mac_addr, d, r);
            }))
            return 1;
        print_text(c.out(), texts::contact_type_text(d[0], kEn), "");
        c.field("card_type",
                decoded(d, 1, [&](Lang l) { return texts::contact_type_text(d[0], l); }));
        return 0;
    }
    if (sub == "power-on") {
        unsigned char v = '2';
        if (rest.size() == 2 && rest[0] == "--voltage")
            v = voltage_value(rest, 0);
        else if (!rest.empty())
            throw UsageError{"usage: ic power-on [--voltage 1.8|3.0|5.0]"};
        return c.step(
            "power on",
            [&](char* r) { return Vemo_IcCardPowerOn(c.handle, c.use_addr, c.mac_addr, v, r); },
            "ic power-on: the contact station is powered");
    }
    if (sub == "power-off" && rest.empty()) return c.step("ic power-off", Vemo_IcCardPowerOff);
    if (sub == "activate") return activate(c, rest, false);
    if (sub == "apdu") return exchange(c, rest, false);
    if (sub == "off" && rest.empty()) return c.step("CPU card power off", Vemo_CpuCardPowerOff);
    throw UsageError{
        "usage: ic detect | ic power-on [--voltage V] | ic power-off | ic activate [--voltage V] "
        "| ic apdu HEX [--t1] | ic off"};
}

int sam(Context& c, const Args& a) {
    const std::string sub = a.empty() ? "" : a[0];
    const Args rest = a.empty() ? Args{} : Args(a.begin() + 1, a.end());
    if (sub == "select" && rest.size() == 1) {
        std::string word = rest[0];
        if (word.size() > 3 && (word.rfind("SIM", 0) == 0 || word.rfind("sim", 0) == 0))
            word = word.substr(3);
        const long n = number(word, 1, 10);
        const unsigned char slot = static_cast<unsigned char>('0' + n - 1);
        return c.step(
            "select SIM slot",
            [&](char* r) { return Vemo_SelectSimSlot(c.handle, c.use_addr, c.mac_addr, slot, r); },
            "sam select: SIM" + std::to_string(n) + " selected");
    }
    if (sub == "activate") return activate(c, rest, true);
    if (sub == "apdu") return exchange(c, rest, true);
    if (sub == "off" && rest.empty()) return c.step("SAM power off", Vemo_SimCardPowerOff);
    throw UsageError{
        "usage: sam select 1..10 | sam activate [--voltage V] | sam apdu HEX [--t1] | sam off"};
}

int led(Context& c, const Args& a) {
    if (a.size() != 2 || (a[0] != "1" && a[0] != "2"))
        throw UsageError{"usage: led 1|2 off|on|flash|0..2"};
    const unsigned char mode = selector(a[1], "012", {{"off", '0'}, {"on", '1'}, {"flash", '2'}});
    const bool first = a[0] == "1";
    return c.step(
        "LED",
        [&](char* r) {
            return (first ? Vemo_Led1Control : Vemo_Led2Control)(c.handle, c.use_addr, c.mac_addr,
                                                                 mode, r);
        },
        "led " + a[0] + ": mode " + static_cast<char>(mode));
}

CommandRegistrar registrar({
    {"mag", "read [--raw] [--tracks 1,2,3] | clear",
     "read the unit's track buffer (decoded or raw bits), or empty it", mag},
    {"ic",
     "detect | power-on|power-off [--voltage V] | activate [--voltage V] | apdu HEX [--t1] | off",
     "the card at the contact station (V: 1.8, 3.0 or 5.0)", ic},
    {"sam", "select 1..10 | activate [--voltage V] | apdu HEX [--t1] | off",
     "the security module in the selected SIM slot (SIM1..SIM10)", sam},
    {"led", "1|2 off|on|flash", "set an LED's mode (0, 1, 2)", led},
});

}  // namespace
}  // namespace vemo::cli
