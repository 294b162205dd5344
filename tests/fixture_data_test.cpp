// The card files of sim/fixtures hold data a real card could hold: every answer-to-reset is
// well formed (ISO/IEC 7816-3, with historical bytes as ISO/IEC 7816-4 lays them out), every
// EMV record is a well-formed BER-TLV record template, every card number passes the Luhn check
// and every ID number carries its ISO 7064 MOD 11-2 check character.  A broken fixture fails
// here, where it is written, instead of somewhere downstream in a test of the code that reads it
// (or in a PC/SC tool that parses the answer-to-reset).  The readers here are the test's own, so
// a mistake the simulator's card-file checks share cannot hide.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "card_test_helpers.h"

namespace vemo::test {
namespace {

using nlohmann::json;

struct Tlv {
    std::uint32_t tag = 0;
    bool constructed = false;
    Bytes value;
};

// One level of BER-TLV objects filling `d` exactly; nullopt when a tag, a length or a value runs
// past the end, or a constructed object's content is not itself exactly such a list.
std::optional<std::vector<Tlv>> parse_ber(const Bytes& d) {
    std::vector<Tlv> out;
    std::size_t at = 0;
    while (at < d.size()) {
        Tlv t;
        const std::uint8_t first = d[at++];
        t.constructed = (first & 0x20) != 0;
        t.tag = first;
        if ((first & 0x1F) == 0x1F) {
            do {
                if (at >= d.size() || t.tag > 0xFFFFFF) return std::nullopt;
                t.tag = t.tag << 8 | d[at];
            } while (d[at++] & 0x80);
        }
        if (at >= d.size()) return std::nullopt;
        std::size_t len = d[at++];
        if (len & 0x80) {
            const std::size_t n = len & 0x7F;
            if (n == 0 || n > 2 || n > d.size() - at) return std::nullopt;
            len = 0;
            for (std::size_t i = 0; i < n; ++i)
                len = len << 8 | d[at++];
        }
        if (len > d.size() - at) return std::nullopt;
        t.value.assign(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + len));
        at += len;
        if (t.constructed && !parse_ber(t.value)) return std::nullopt;
        out.push_back(std::move(t));
    }
    return out;
}

// Every primitive object of `items`, inside constructed ones too.
void primitives(const std::vector<Tlv>& items, std::vector<Tlv>& out) {
    for (const Tlv& t : items) {
        if (t.constructed)
            primitives(*parse_ber(t.value), out);
        else
            out.push_back(t);
    }
}

bool luhn(const std::string& digits) {
    if (digits.size() < 12 || digits.size() > 19) return false;
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[digits.size() - 1 - i];
        if (c < '0' || c > '9') return false;
        int v = c - '0';
        if (i % 2) v = v * 2 > 9 ? v * 2 - 9 : v * 2;
        sum += v;
    }
    return sum % 10 == 0;
}

// An 18-character resident ID number: 17 digits and the ISO 7064 MOD 11-2 check character.
bool id_check_digit_holds(const std::string& id) {
    if (id.size() != 18) return false;
    static const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        if (id[i] < '0' || id[i] > '9') return false;
        sum += (id[i] - '0') * kWeights[i];
    }
    return id[17] == "10X98765432"[sum % 11];
}

// BCD digits up to the first nibble above 9 (D separates track 2, F pads).
std::string bcd_digits(const Bytes& b) {
    std::string out;
    for (std::uint8_t v : b)
        for (int nibble : {v >> 4, v & 0x0F}) {
            if (nibble > 9) return out;
            out += static_cast<char>('0' + nibble);
        }
    return out;
}

// ---- answers to reset ------------------------------------------------------------------------

// Historical bytes (ISO/IEC 7816-4): empty, or a category indicator and what it announces:
//   00  compact-TLV objects, then a three-byte status indicator (LCS, SW1 SW2)
//   10  one DIR data reference byte
//   80  compact-TLV objects; a status indicator (tag 8) only as the last one
//   81..8F reserved; any other category is proprietary and its bytes are the issuer's.
// A compact-TLV object is one byte, tag (high nibble) and length (low nibble), then the value;
// the tags ISO/IEC 7816-4 defines there are 1..8 and F.  An empty result: well formed.
std::string historical_bytes_fault(const Bytes& h) {
    if (h.empty()) return {};
    const std::uint8_t category = h[0];
    if (category >= 0x81 && category <= 0x8F) return "reserved category indicator";
    if (category == 0x10) return h.size() == 2 ? "" : "category 10 takes one DIR data reference";
    if (category != 0x00 && category != 0x80) return {};  // proprietary
    if (category == 0x00 && h.size() < 4) return "category 00 ends in a three-byte status";
    const std::size_t end = category == 0x00 ? h.size() - 3 : h.size();
    for (std::size_t at = 1; at < end;) {
        const unsigned tag = h[at] >> 4, len = h[at] & 0x0F;
        const std::string where = "compact-TLV object " + vemo::sim::hex_text(&h[at], 1) + ": ";
        ++at;
        if (tag == 0 || (tag > 8 && tag != 0xF)) return where + "tag undefined";
        if (len > end - at) return where + "runs past the historical bytes";
        if (tag == 3 && len != 1) return where + "card service data is one byte";
        if ((tag == 7 || tag == 8) && (len < 1 || len > 3)) return where + "one to three bytes";
        at += len;
        if (tag == 8 && (category == 0x00 || at != end))
            return where + "a status indicator comes last, in category 80";
    }
    return {};
}

// An answer-to-reset (ISO/IEC 7816-3): TS, T0 with Y1 and K, the TAi TBi TCi TDi chains as each
// Y announces them, K historical bytes, and TCK (the XOR of T0 to TCK is zero) whenever a TD
// offers a protocol other than T=0.  `historical` receives the historical bytes.  An empty
// result: well formed, nothing left over.
std::string atr_fault(const Bytes& atr, Bytes& historical) {
    if (atr.size() < 2) return "shorter than TS and T0";
    if (atr.size() > 33) return "longer than 33 bytes";
    if (atr[0] != 0x3B && atr[0] != 0x3F) return "TS is neither 3B nor 3F";
    std::size_t at = 2;
    unsigned y = atr[1] >> 4;
    const std::size_t k = atr[1] & 0x0F;
    bool tck = false;
    int last_t = -1;
    for (int i = 1; y; ++i) {
        for (unsigned bit = 1; bit <= 8; bit <<= 1) {
            if (!(y & bit)) continue;
            if (at >= atr.size()) return "interface bytes run past the end";
            if (bit == 8) {
                const int t = atr[at] & 0x0F;
                if (t < last_t || (t == 15 && i == 1))
                    return "TD" + std::to_string(i) + " out of order";
                last_t = t;
                if (t != 0) tck = true;
            }
            ++at;
        }
        y = (y & 8) ? atr[at - 1] >> 4 : 0;
    }
    if (k > atr.size() - at) return "historical bytes run past the end";
    historical.assign(atr.begin() + static_cast<long>(at), atr.begin() + static_cast<long>(at + k));
    at += k;
    if (tck) {
        if (at == atr.size()) return "TCK missing (a protocol other than T=0 is offered)";
        std::uint8_t x = 0;
        for (std::size_t i = 1; i <= at; ++i)
            x ^= atr[i];
        if (x != 0) return "wrong TCK";
        ++at;
    }
    if (at != atr.size()) return std::to_string(atr.size() - at) + " byte(s) left over";
    return {};
}

// The historical bytes of an ISO 14443-4 answer to select: TL, T0 (TA TB TC announced in bits
// 5..7), the interface bytes, then the historical bytes up to TL.
std::string ats_fault(const Bytes& ats, Bytes& historical) {
    if (ats.empty() || ats[0] != ats.size()) return "TL is not the length";
    std::size_t at = 1;
    if (ats.size() > 1) {
        const std::uint8_t t0 = ats[at++];
        if (t0 & 0x80) return "T0 bit 8 set";
        for (std::uint8_t bit : {0x10, 0x20, 0x40})
            if (t0 & bit) ++at;
    }
    if (at > ats.size()) return "interface bytes run past TL";
    historical.assign(ats.begin() + static_cast<long>(at), ats.end());
    return {};
}

// What the walk over the fixtures found, each item with where it was found.
struct Found {
    std::vector<std::pair<std::string, std::string>> pans, ids;
    std::vector<std::pair<std::string, std::string>> bad_records;
};

void check_emv_record(const std::string& where, const std::string& text, Found& found) {
    const auto bytes = vemo::sim::parse_hex_bytes(text);
    std::optional<std::vector<Tlv>> items;
    if (bytes) items = parse_ber(*bytes);
    if (!items || items->size() != 1 || (*items)[0].tag != 0x70) {
        found.bad_records.push_back({where, text});
        return;
    }
    std::vector<Tlv> leaves;
    primitives(*items, leaves);
    std::optional<std::string> id;
    std::optional<std::uint8_t> id_type;
    for (const Tlv& t : leaves) {
        if (t.tag == 0x5A || t.tag == 0x57) found.pans.push_back({where, bcd_digits(t.value)});
        if (t.tag == 0x9F61) id = std::string(t.value.begin(), t.value.end());
        if (t.tag == 0x9F62 && t.value.size() == 1) id_type = t.value[0];
    }
    if (id && id_type.value_or(0x00) == 0x00) found.ids.push_back({where, *id});  // 00: ID card
}

// The DFs of an applet, and their files, wherever they are nested.
void walk_df(const std::string& where, const json& df, Found& found) {
    const json app = df.value("application", json::object());
    const std::string kind = app.value("kind", "");
    const std::string name = df.value("name", "");
    const bool payment = kind == "pboc" || name.find("PAY.SYS.DDF") != std::string::npos;
    const int log_sfi =
        app.contains("log_entry")
            ? vemo::sim::parse_hex_bytes(app["log_entry"].get<std::string>()).value_or(Bytes{0})[0]
            : -1;
    for (const json& ef : df.value("efs", json::array())) {
        const std::string at =
            where + " EF " + ef.value("fid", "") + " SFI " + std::to_string(ef.value("sfi", 0));
        const bool log = ef.value("sfi", 0) == log_sfi;
        for (const json& record : ef.value("records", json::array())) {
            const std::string text = record.get<std::string>();
            const auto bytes = vemo::sim::parse_hex_bytes(text);
            // Payment records are record templates; others count where they claim to be one.
            if ((payment && !log) || (bytes && !bytes->empty() && (*bytes)[0] == 0x70))
                check_emv_record(at, text, found);
            // The social-security card keeps the ID number as record 08 of EF06.
            if (kind == "social-security" && bytes && bytes->size() == 20 && (*bytes)[0] == 0x08)
                found.ids.push_back({at, std::string(bytes->begin() + 2, bytes->end())});
        }
    }
    for (const json& inner : df.value("dfs", json::array()))
        walk_df(where + " DF " + inner.value("fid", ""), inner, found);
}

// The card number of a track in the bank layout: track 1 after its format code up to "^",
// tracks 2 and 3 up to "=" (track 3 after its two-digit format code).
std::optional<std::string> track_pan(int track, const std::string& text) {
    if (track == 1) {
        const auto end = text.find('^');
        if (text.empty() || text[0] != 'B' || end == std::string::npos) return std::nullopt;
        return text.substr(1, end - 1);
    }
    const auto end = text.find('=');
    if (end == std::string::npos) return std::nullopt;
    return track == 2 ? text.substr(0, end) : text.substr(2, end - 2);
}

Found walk_fixture(const std::string& file, const json& card) {
    Found found;
    if (card.contains("stripe"))
        for (int track = 1; track <= 3; ++track) {
            const std::string key = "track" + std::to_string(track);
            if (!card["stripe"].contains(key)) continue;
            const json& t = card["stripe"][key];
            const std::string text = t.is_string() ? t.get<std::string>() : t.value("text", "");
            if (auto pan = track_pan(track, text)) found.pans.push_back({file + " " + key, *pan});
        }
    for (const char* side : {"contact", "contactless"}) {
        if (!card.contains(side) || !card[side].contains("applet")) continue;
        const json& applet = card[side]["applet"];
        if (applet.is_object() && applet.contains("mf"))
            walk_df(file + " " + side + " MF", applet["mf"], found);
    }
    return found;
}

TEST(FixtureData, ChecksRejectWhatTheyGuardAgainst) {
    EXPECT_TRUE(luhn("6222580123456789017"));
    EXPECT_FALSE(luhn("6222580123456789012"));
    EXPECT_FALSE(luhn("62225801234567890X7"));
    EXPECT_TRUE(id_check_digit_holds("310101199001011234"));
    EXPECT_TRUE(id_check_digit_holds("11010519491231002X"));
    EXPECT_FALSE(id_check_digit_holds("630121198506304321"));
    EXPECT_EQ(bcd_digits(hex("62 22 58 01 23 45 67 89 01 7D 30 12")), "6222580123456789017");

    Found found;
    // A template whose length byte says 12 for 14 bytes of content, one that says 6 for 5, a
    // constructed object that runs past its template, and a two-byte tag cut short.
    for (const char* bad : {"70 0C 5A 08 12 34 56 78 90 12 34 56 9F 08 01 01",
                            "70 06 9F 36 02 00 2A", "70 06 61 05 4F 03 A0 00 00", "70 02 9F 88"})
        check_emv_record("bad", bad, found);
    EXPECT_EQ(found.bad_records.size(), 4u);
    check_emv_record("good", "70 0E 5A 08 12 34 56 78 90 12 34 52 9F 08 01 01", found);
    check_emv_record("good", "70 81 05 9F 36 02 00 2A", found);
    EXPECT_EQ(found.bad_records.size(), 4u);
    ASSERT_EQ(found.pans.size(), 1u);
    EXPECT_EQ(found.pans[0].second, "1234567890123452");
}

// The ATR reader on the faults it exists for, among them the answers-to-reset the fixtures had
// before (ASCII after category 80, compact-TLV lengths past the end).
TEST(FixtureData, AnswerToResetReaderRejectsWhatItGuardsAgainst) {
    const std::pair<const char*, const char*> cases[] = {
        {"3B 00", ""},
        {"3B 69 00 00 80 57 56 45 4D 4F 44 42 01", ""},
        {"3B 89 81 31 FE 45 56 45 4D 4F 54 31 43 52 44 A3", ""},
        {"3B 6C 00 00 53 53 43 44 86 31 01 00 00 00 12 34", ""},  // proprietary category
        {"3B 06 00 31 C0 01 90 00", ""},                          // category 00, status last
        {"3B 06 80 31 C0 82 90 00", ""},                          // status indicator last
        {"3A 00", "TS"},
        {"3B 69 00 00 80 56 45 4D 4F 44 42 01 90", "tag undefined"},
        {"3B 6B 00 00 80 56 45 4D 4F 43 52 45 44 49 54", "runs past the historical bytes"},
        {"3B 6A 00 00 80 53 53 50 53 41 4D 30 30 31", "card service data is one byte"},
        {"3B 06 80 82 90 00 31 C0", "comes last"},
        {"3B 02 81 00", "reserved category"},
        {"3B 89 81 31 FE 45 56 45 4D 4F 54 31 43 52 44 A4", "wrong TCK"},
        {"3B 89 81 31 FE 45 56 45 4D 4F 54 31 43 52 44", "TCK missing"},
        {"3B 69 00 00 80 57 56 45 4D 4F 44 42 01 90", "left over"},  // T=0: no TCK
        {"3B F0 11", "interface bytes run past"},
        {"3B 6C 00 00 80", "historical bytes run past"},
        {"3B 80 81 80 00", "TD2 out of order"},
    };
    for (const auto& [text, fault] : cases) {
        Bytes historical;
        std::string found = atr_fault(hex(text), historical);
        if (found.empty()) found = historical_bytes_fault(historical);
        if (*fault == '\0')
            EXPECT_EQ(found, "") << text;
        else
            EXPECT_NE(found.find(fault), std::string::npos) << text << ": \"" << found << "\"";
    }
    Bytes historical;
    EXPECT_EQ(ats_fault(hex("09 78 91 70 02 42 41 4E 4B"), historical), "");
    EXPECT_EQ(historical, hex("42 41 4E 4B"));
    EXPECT_NE(ats_fault(hex("06 78 91 70 02"), historical), "");  // TL one too many
    EXPECT_NE(ats_fault(hex("03 78 91"), historical), "");        // TB, TC missing
}

TEST(FixtureData, EveryAnswerToResetIsWellFormed) {
    std::size_t atrs = 0, answers_to_select = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VEMO_FIXTURE_DIR)) {
        if (entry.path().extension() != ".json") continue;
        const std::string file = entry.path().filename().string();
        std::ifstream in(entry.path());
        const json card = json::parse(in, nullptr, false);
        ASSERT_FALSE(card.is_discarded()) << file;
        const auto check = [&](const char* side, const char* key, auto reader) {
            const json::json_pointer at(std::string("/") + side + "/" + key);
            if (!card.contains(at)) return false;
            const std::string text = card[at].get<std::string>();
            Bytes historical;
            std::string fault = reader(hex(text), historical);
            if (fault.empty()) fault = historical_bytes_fault(historical);
            EXPECT_EQ(fault, "") << file << " " << key << " " << text;
            return true;
        };
        atrs += check("contact", "atr", atr_fault);
        answers_to_select += check("contactless", "ats", ats_fault);
    }
    // The walk reaches every CPU card and SAM, and the Type A cards' answers to select.
    EXPECT_GE(atrs, 9u);
    EXPECT_GE(answers_to_select, 2u);
}

TEST(FixtureData, EveryFixtureHoldsWellFormedRecordsValidCardAndIdNumbers) {
    std::size_t files = 0, pans = 0, ids = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VEMO_FIXTURE_DIR)) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        const std::string file = entry.path().filename().string();
        std::ifstream in(entry.path());
        const json card = json::parse(in, nullptr, false);
        ASSERT_FALSE(card.is_discarded()) << file;
        const Found found = walk_fixture(file, card);
        for (const auto& [where, text] : found.bad_records)
            ADD_FAILURE() << where << ": not a BER-TLV record template: " << text;
        for (const auto& [where, pan] : found.pans)
            EXPECT_TRUE(luhn(pan)) << where << ": card number " << pan << " fails the Luhn check";
        for (const auto& [where, id] : found.ids)
            EXPECT_TRUE(id_check_digit_holds(id)) << where << ": ID number " << id;
        pans += found.pans.size();
        ids += found.ids.size();
    }
    // The walk reaches the fixtures' data: the bank cards' numbers and the ID numbers.
    EXPECT_GT(files, 30u);
    EXPECT_GE(pans, 12u);
    EXPECT_GE(ids, 5u);
}

}  // namespace
}  // namespace vemo::test
