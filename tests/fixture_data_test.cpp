// The card files of sim/fixtures hold data a real card could hold: every EMV record is a
// well-formed BER-TLV record template, every card number passes the Luhn check and every ID
// number carries its ISO 7064 MOD 11-2 check character.  A broken fixture fails here, where it
// is written, instead of somewhere downstream in a test of the code that reads it.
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
