// The payment-card engine alone, with in-process callbacks and a scripted card: a table of
// command prefix -> response, the commands it was sent, and the engine's log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "card_test_helpers.h"
#include "fincard/api.h"

namespace vemo::test {

inline std::string hex_text(const Bytes& b) {
    static const char d[] = "0123456789ABCDEF";
    std::string s;
    for (auto v : b) {
        s += d[v >> 4];
        s += d[v & 15];
    }
    return s;
}

// A data object: tag (hex text), one-byte length (81 xx from 128 bytes), value.
inline Bytes tlv(std::string_view tag, const Bytes& value) {
    Bytes out = hex(tag);
    if (value.size() > 127) out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

inline Bytes ok(const Bytes& data) {
    return cat({data, hex("90 00")});
}

struct LogEntry {
    std::string source;
    int level;
    std::string text;
    bool operator==(const LogEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const LogEntry& e) {
    return o << "{" << e.source << ", " << e.level << ", \"" << e.text << "\"}";
}

class ScriptedCard {
  public:
    struct Rule {
        Bytes prefix;
        Bytes response;
        int result = 0;
        int reported_length = -1;  // a callback reporting another length than it wrote
    };

    // The first rule whose prefix starts the command answers it; unmatched commands get 6D 00.
    void on(std::string_view prefix, const Bytes& response, int result = 0) {
        rules.push_back({hex(prefix), response, result});
    }
    // Answers before every earlier rule.
    void before(std::string_view prefix, const Bytes& response, int result = 0,
                int reported_length = -1) {
        rules.insert(rules.begin(), {hex(prefix), response, result, reported_length});
    }

    // Commands sent, in order.
    std::vector<Bytes> sent;
    // "poweron", "apdu", "poweroff" in order.
    std::vector<std::string> calls;
    std::vector<LogEntry> log;
    // Broken promises of the engine towards its callbacks.
    std::vector<std::string> faults;

    Bytes atr = hex("3B 6C 00 00 86 38 00 00 11 22 33 44 55 66 77 88");
    int poweron_result = 0;
    int poweroff_result = 0;

    std::vector<Rule> rules;
    // The callbacks may be called from several threads at once.
    std::recursive_mutex lock;

    ScriptedCard() = default;
    ScriptedCard& operator=(ScriptedCard&& other) {
        sent = std::move(other.sent);
        calls = std::move(other.calls);
        log = std::move(other.log);
        faults = std::move(other.faults);
        atr = std::move(other.atr);
        poweron_result = other.poweron_result;
        poweroff_result = other.poweroff_result;
        rules = std::move(other.rules);
        return *this;
    }

    int apdu(int reserved, int send_len, const unsigned char* send, unsigned char* sw,
             unsigned char* recv, int* recv_len) {
        std::lock_guard<std::recursive_mutex> hold(lock);
        calls.push_back("apdu");
        if (reserved != 0) faults.push_back("Reserved not 0");
        if (sw[0] != 0 || sw[1] != 0) faults.push_back("Sw not zeroed");
        if (*recv_len != 0) faults.push_back("RecvLen not 0 on entry");
        Bytes command(send, send + send_len);
        sent.push_back(command);
        // The engine promises 1024 bytes: fill them all, as a careless host may.
        std::memset(recv, 0xEE, 1024);
        for (const Rule& r : rules) {
            if (r.prefix.size() > command.size() ||
                !std::equal(r.prefix.begin(), r.prefix.end(), command.begin()))
                continue;
            std::memcpy(recv, r.response.data(), r.response.size());
            *recv_len =
                r.reported_length != -1 ? r.reported_length : static_cast<int>(r.response.size());
            return r.result;
        }
        recv[0] = 0x6D;
        recv[1] = 0x00;
        *recv_len = 2;
        return 0;
    }

    int poweron(unsigned char* atr_out, int* atr_len) {
        std::lock_guard<std::recursive_mutex> hold(lock);
        calls.push_back("poweron");
        if (*atr_len != 0) faults.push_back("AtrLen not 0 on entry");
        std::memset(atr_out, 0xEE, 1024);
        std::memcpy(atr_out, atr.data(), atr.size());
        *atr_len = static_cast<int>(atr.size());
        return poweron_result;
    }

    int poweroff() {
        std::lock_guard<std::recursive_mutex> hold(lock);
        calls.push_back("poweroff");
        return poweroff_result;
    }

    // The commands sent that start with `prefix`.
    std::vector<Bytes> sent_starting(std::string_view prefix) const {
        const Bytes p = hex(prefix);
        std::vector<Bytes> out;
        for (const Bytes& c : sent)
            if (c.size() >= p.size() && std::equal(p.begin(), p.end(), c.begin())) out.push_back(c);
        return out;
    }

    std::vector<LogEntry> log_of(std::string_view source) const {
        std::vector<LogEntry> out;
        for (const LogEntry& e : log)
            if (e.source == source) out.push_back(e);
        return out;
    }
};

inline ScriptedCard*& current_card() {
    static ScriptedCard* c = nullptr;
    return c;
}

inline int FINCARD_STDCALL card_apdu(int reserved, int send_len, const unsigned char* send,
                                     unsigned char* sw, unsigned char* recv, int* recv_len) {
    return current_card()->apdu(reserved, send_len, send, sw, recv, recv_len);
}
inline int FINCARD_STDCALL card_poweron(unsigned char* atr, int* atr_len) {
    return current_card()->poweron(atr, atr_len);
}
inline int FINCARD_STDCALL card_poweroff() {
    return current_card()->poweroff();
}
inline void FINCARD_STDCALL card_log(const char* source, int level, const char* text) {
    std::lock_guard<std::recursive_mutex> hold(current_card()->lock);
    current_card()->log.push_back({source, level, text});
}

// The parts of a PBOC debit card that tests change.
struct CardParts {
    Bytes aid = hex("A0 00 00 03 33 01 01 01");
    Bytes pdol = hex("9F66 04 9F02 06 9F03 06 9F1A 02 95 05 5F2A 02 9A 03 9C 01 9F37 04 9F21 03");
    // SFI 2 record 1, SFI 3 record 1 (SFI 1 is the payment directory's file).
    Bytes afl = hex("10 01 01 00 18 01 01 01");
    // Track-2 equivalent data: 19-digit number, expiry 2512, service code 220.
    Bytes track2 = hex("62 22 58 01 23 45 67 89 01 2D 25 12 22 01 00 00 00 00 0F");
    Bytes cdol1 = hex("9F02 06 9F03 06 9F1A 02 95 05 5F2A 02 9A 03 9C 01 9F37 04 9F21 03 9F4E 14");
    Bytes cdol2 = hex("91 0A 8A 02 95 05 9F37 04");
    Bytes iad = hex("07 01 01 03 A0 00 00 01 0A 01 00 00 00 00 00 12 34 56 78");
    Bytes cryptogram = hex("11 22 33 44 55 66 77 88");
};

// Record 1 of SFI 2: number, name, ID.
inline Bytes record_a(const CardParts& p) {
    return tlv("70", cat({tlv("57", p.track2), tlv("5F20", ascii("ZHANG/SAN")),
                          tlv("9F61", ascii("110101199001011234")), tlv("9F62", hex("01"))}));
}
// Record 1 of SFI 3: expiry, sequence number, track-1 data, CDOL1 and CDOL2.
inline Bytes record_b(const CardParts& p) {
    return tlv("70", cat({tlv("5F24", hex("25 12 31")), tlv("5F34", hex("01")),
                          tlv("9F1F", ascii("22010000000000000000")), tlv("8C", p.cdol1),
                          tlv("8D", p.cdol2)}));
}

// The answer to the application's SELECT: its name, PDOL and the log entry (SFI 11, 10 records).
inline Bytes application_fci(const CardParts& p) {
    return ok(tlv("6F", cat({tlv("84", p.aid),
                             tlv("A5", cat({tlv("50", ascii("PBOC DEBIT")), tlv("9F38", p.pdol),
                                            tlv("BF0C", tlv("9F4D", hex("0B 0A")))}))})));
}

inline std::string select_command(const Bytes& name) {
    return "00 A4 04 00 " + hex_text({static_cast<std::uint8_t>(name.size())}) + hex_text(name);
}

inline Bytes cryptogram_answer(const CardParts& p, const std::string& cid) {
    return ok(tlv("80", cat({hex(cid), hex("00 06"), p.cryptogram, p.iad})));
}

// Installs a complete debit card: payment directory in SFI 1, the application with PDOL and
// log entry, processing options, two records, GET DATA and GENERATE AC.
inline void install_debit_card(ScriptedCard& card, const CardParts& p = {}) {
    card.on("00 A4 04 00 0E",
            ok(tlv("6F", cat({tlv("84", ascii("1PAY.SYS.DDF01")),
                              tlv("A5", cat({tlv("88", hex("01")), tlv("5F2D", ascii("zh"))}))}))));
    card.on("00 B2 01 0C 00",
            ok(tlv("70", tlv("61", cat({tlv("4F", p.aid), tlv("50", ascii("PBOC DEBIT")),
                                        tlv("87", hex("01"))})))));
    card.on(select_command(p.aid), application_fci(p));
    card.on("80 A8 00 00", ok(tlv("80", cat({hex("7C 00"), p.afl}))));
    card.on("00 B2 01 14 00", ok(record_a(p)));
    card.on("00 B2 01 1C 00", ok(record_b(p)));
    card.on("80 CA 9F 36", ok(tlv("9F36", hex("00 05"))));
    card.on("80 CA 9F 79", ok(tlv("9F79", hex("00 00 00 01 00 00"))));
    card.on("80 CA 9F 77", ok(tlv("9F77", hex("00 00 00 10 00 00"))));
    card.on("80 CA 9F 78", ok(tlv("9F78", hex("00 00 00 05 00 00"))));
    card.on("80 AE 80 00", cryptogram_answer(p, "80"));
    card.on("80 AE 40 00", cryptogram_answer(p, "40"));
    card.on("80 AE 00 00", cryptogram_answer(p, "00"));
}

// Registers the scripted card's callbacks; every test gets a fresh card.
class FincardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        current_card() = &card;
        pboc_setcallback("pboc_writelog", reinterpret_cast<void*>(&card_log));
        pboc_setcallback("pboc_apdu", reinterpret_cast<void*>(&card_apdu));
        pboc_setcallback("pboc_poweron", reinterpret_cast<void*>(&card_poweron));
        pboc_setcallback("pboc_poweroff", reinterpret_cast<void*>(&card_poweroff));
        card.log.clear();
    }
    void TearDown() override {
        EXPECT_TRUE(card.faults.empty()) << card.faults.front();
        // The engine's callbacks are process-wide: leave none pointing at this test's card.
        for (const char* name : {"pboc_writelog", "pboc_apdu", "pboc_poweron", "pboc_poweroff"})
            pboc_setcallback(name, nullptr);
        current_card() = nullptr;
    }

    ScriptedCard card;
};

// The data objects of `data` in order (one- or two-byte tags, one-byte lengths); a last object
// that runs past the end is cut.
struct Item {
    Bytes tag;
    Bytes value;
    bool operator==(const Item&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Item& i) {
    return o << hex_text(i.tag) << "=" << hex_text(i.value);
}
inline std::vector<Item> items(const Bytes& data) {
    std::vector<Item> out;
    std::size_t i = 0;
    while (i < data.size()) {
        const std::size_t tag_len = (data[i] & 0x1F) == 0x1F ? 2 : 1;
        if (i + tag_len >= data.size()) break;
        const std::size_t l = data[i + tag_len];
        const std::size_t start = i + tag_len + 1;
        out.push_back(
            {Bytes(data.begin() + i, data.begin() + i + tag_len),
             Bytes(data.begin() + start, data.begin() + std::min(data.size(), start + l))});
        i = start + l;
    }
    return out;
}

// Bytes `at` .. `at + n` of `b`.
inline Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
    if (at >= b.size()) return {};
    return Bytes(b.begin() + at, b.begin() + std::min(b.size(), at + n));
}

inline bool bcd(std::uint8_t v, int max) {
    return (v >> 4) <= 9 && (v & 15) <= 9 && ((v >> 4) * 10 + (v & 15)) <= max;
}

}  // namespace vemo::test
