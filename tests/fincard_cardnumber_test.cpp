// The card-number read: its commands byte for byte, the directory and application selection,
// GET RESPONSE, the data object scan, the rules for the track-2 data and hostile card answers.
#include "fincard_card.h"

namespace vemo::test {
namespace {

const Bytes kDirectoryName = ascii("1PAY.SYS.DDF01");

Bytes directory_fci(const Bytes& sfi_value) {
    return ok(tlv("6F", cat({tlv("84", kDirectoryName), tlv("A5", tlv("88", sfi_value))})));
}

Bytes directory_record(const Bytes& aid) {
    return ok(tlv("70", tlv("61", cat({tlv("4F", aid), tlv("87", hex("01"))}))));
}

struct Read {
    int result;
    int length;
    Bytes number;
};

Read read_card_number() {
    unsigned char number[64];
    std::memset(number, 0xA5, sizeof number);
    int len = -1;
    Read r;
    r.result = pboc_readiccardNum(&len, number);
    r.length = len;
    if (len >= 0 && len <= 36) r.number.assign(number, number + len);
    for (int i = std::max(len, 0); i < 64; ++i)
        if (number[i] != 0xA5) ADD_FAILURE() << "CardNo written at " << i;
    return r;
}

TEST_F(FincardTest, CardNumberReadSendsTheseCommands) {
    const CardParts p;
    install_debit_card(card);
    const Read r = read_card_number();
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.length, 19);
    EXPECT_EQ(r.number, p.track2);

    ASSERT_EQ(card.sent.size(), 7u);
    EXPECT_EQ(card.sent[0], cat({hex("00 A4 04 00 0E"), kDirectoryName}));
    EXPECT_EQ(card.sent[1], hex("00 B2 01 0C 00"));
    EXPECT_EQ(card.sent[2], hex("00 A4 04 00 08 A0 00 00 03 33 01 01 01"));
    // GET PROCESSING OPTIONS over the PDOL: TTQ, amount, amount other, country, TVR,
    // currency, date, type 0x60, unpredictable number, time; then Le.
    const Bytes& gpo = card.sent[3];
    ASSERT_EQ(gpo.size(), 44u);
    EXPECT_EQ(slice(gpo, 0, 7), hex("80 A8 00 00 26 83 24"));
    EXPECT_EQ(slice(gpo, 7, 25),
              hex("54 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00  01 56  80 00 04 E8 00  "
                  "01 56"));
    const Bytes date = slice(gpo, 32, 3);
    EXPECT_TRUE(bcd(date[0], 99) && bcd(date[1], 12) && date[1] != 0 && bcd(date[2], 31) &&
                date[2] != 0)
        << hex_text(date);
    EXPECT_EQ(gpo[35], 0x60);
    const Bytes time = slice(gpo, 44 - 4, 3);
    EXPECT_TRUE(bcd(time[0], 23) && bcd(time[1], 59) && bcd(time[2], 59)) << hex_text(time);
    EXPECT_EQ(gpo.back(), 0x00);
    EXPECT_EQ(card.sent[4], hex("00 B2 01 14 00"));
    EXPECT_EQ(card.sent[5], hex("00 B2 01 1C 00"));
    EXPECT_EQ(card.sent[6], hex("80 CA 9F 36 00"));
    // Powered once, and left powered for the host.
    EXPECT_EQ(card.calls.front(), "poweron");
    EXPECT_EQ(std::count(card.calls.begin(), card.calls.end(), "poweron"), 1);
    EXPECT_EQ(std::count(card.calls.begin(), card.calls.end(), "poweroff"), 0);
}

TEST_F(FincardTest, DirectoryRecordNamesItsFileBySfi) {
    const struct {
        int sfi;
        std::uint8_t p2;
    } cases[] = {{1, 0x0C},  {2, 0x14},  {6, 0x34}, {7, 0x3C},   {11, 0x5C},
                 {30, 0xF4}, {31, 0x0C}, {0, 0x0C}, {0xFF, 0x0C}};
    for (const auto& c : cases) {
        card = ScriptedCard{};
        card.on("00 A4 04 00 0E", directory_fci({static_cast<std::uint8_t>(c.sfi)}));
        card.on("00 B2", hex("6A 83"));
        EXPECT_EQ(read_card_number().result, -1) << c.sfi;
        ASSERT_EQ(card.sent.size(), 2u) << c.sfi;
        EXPECT_EQ(card.sent[1], (Bytes{0x00, 0xB2, 0x01, c.p2, 0x00})) << c.sfi;
    }
}

TEST_F(FincardTest, ApplicationIsRetriedWithItsEighthByteRaised) {
    const struct {
        const char* what;
        Bytes listed;                    // AID in the directory
        std::vector<std::string> tried;  // the SELECTs of the application
        bool accepted_last;
        int result;
    } cases[] = {
        {"found at +6",
         hex("A0 00 00 03 33 01 01 01"),
         {"A0000003330101 01", "A0000003330101 02", "A0000003330101 04", "A0000003330101 07"},
         true,
         0},
        {"never found",
         hex("A0 00 00 03 33 01 01 01"),
         {"A0000003330101 01", "A0000003330101 02", "A0000003330101 04", "A0000003330101 07"},
         false,
         2},
        {"modulo 256",
         hex("A0 00 00 03 33 01 01 FE 09"),
         {"A0000003330101 FE 09", "A0000003330101 FF 09", "A0000003330101 01 09",
          "A0000003330101 04 09"},
         false,
         2},
        {"seven bytes: once", hex("A0 00 00 03 33 01 01"), {"A0000003330101"}, false, 2},
    };
    for (const auto& c : cases) {
        card = ScriptedCard{};
        CardParts p;
        p.aid = hex(c.tried.back());
        install_debit_card(card, p);
        card.before("00 B2 01 0C 00", directory_record(c.listed));
        for (std::size_t i = 0; i + (c.accepted_last ? 1 : 0) < c.tried.size(); ++i)
            card.before(select_command(hex(c.tried[i])), hex("6A 82"));
        EXPECT_EQ(read_card_number().result, c.result) << c.what;
        std::vector<Bytes> expected;
        for (const auto& t : c.tried)
            expected.push_back(hex(select_command(hex(t))));
        const auto selects = card.sent_starting("00 A4 04 00");
        ASSERT_EQ(selects.size(), expected.size() + 1) << c.what;
        EXPECT_EQ(std::vector<Bytes>(selects.begin() + 1, selects.end()), expected) << c.what;
        EXPECT_EQ(card.sent_starting("80 A8").size(), c.result == 0 ? 1u : 0u) << c.what;
    }
}

TEST_F(FincardTest, TwoByteAnswer61IsFollowedByGetResponse) {
    const CardParts p;
    const struct {
        const char* command;
        Bytes real_answer;
    } cases[] = {
        {"00 A4 04 00 0E", directory_fci(hex("01"))},
        {"00 A4 04 00 08", application_fci(p)},
        {"80 A8 00 00", ok(tlv("80", cat({hex("7C 00"), p.afl})))},
    };
    for (const auto& c : cases) {
        card = ScriptedCard{};
        install_debit_card(card);
        const std::uint8_t sw2 = static_cast<std::uint8_t>(c.real_answer.size() - 2);
        card.before(c.command, {0x61, sw2});
        card.before(hex_text({0x00, 0xC0, 0x00, 0x00, sw2}), c.real_answer);
        const Read r = read_card_number();
        EXPECT_EQ(r.result, 0) << c.command;
        EXPECT_EQ(r.number, p.track2) << c.command;
        const Bytes prefix = hex(c.command);
        const auto it = std::find_if(card.sent.begin(), card.sent.end(), [&](const Bytes& b) {
            return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
        });
        ASSERT_TRUE(it != card.sent.end() && it + 1 != card.sent.end());
        EXPECT_EQ(*(it + 1), (Bytes{0x00, 0xC0, 0x00, 0x00, sw2})) << c.command;
    }
    // A 61 xx that comes with data is an answer in itself.
    card = ScriptedCard{};
    install_debit_card(card);
    card.before("80 A8 00 00", hex("80 02 7C 00 61 10"));
    EXPECT_EQ(read_card_number().result, -1);
    EXPECT_TRUE(card.sent_starting("00 C0").empty());
}

TEST_F(FincardTest, DataObjectScanSkipsAValueThatRunsPastTheEnd) {
    // 6F 05 9F 38 05 9F 66: the PDOL's value would end beyond the answer.
    install_debit_card(card);
    card.before("00 A4 04 00 08", hex("6F 05 9F 38 05 9F 66 90 00"));
    EXPECT_EQ(read_card_number().result, -1);
    EXPECT_TRUE(card.sent_starting("80 A8").empty());

    // The same, and a later match that fits: its value is the PDOL.
    card = ScriptedCard{};
    install_debit_card(card);
    card.before("00 A4 04 00 08", hex("9F 38 08 9F 38 03 9F 66 04 90 00"));
    EXPECT_EQ(read_card_number().result, 0);
    const auto gpo = card.sent_starting("80 A8");
    ASSERT_EQ(gpo.size(), 1u);
    EXPECT_EQ(gpo[0], hex("80 A8 00 00 06 83 04 54 00 00 00 00"));
}

TEST_F(FincardTest, TrackTwoDataRules) {
    const Bytes t2 = CardParts{}.track2;
    const Bytes t17 = hex("62 22 58 01 23 45 67 89 01 23 4D 25 12 22 01 00 0F");
    const Bytes other = hex("45 12 34 56 78 90 12 34 56 7D 27 01 10 10 00 00 0F");
    auto rec = [](const Bytes& inner) { return ok(tlv("70", inner)); };
    auto with_first = [&](std::uint8_t b) {
        Bytes v = t2;
        v[0] = b;
        return v;
    };
    Bytes non_bcd = t2;
    non_bcd[2] = 0xA5;
    // 57 at template offset 129, behind a 126-byte data object: 70 81 96.
    const Bytes long_record = rec(cat({tlv("DF01", Bytes(126, 0x00)), tlv("57", t2)}));
    const struct {
        const char* what;
        Bytes first, second, later;  // SFI 2 records 1 and 2, SFI 3 record 1
        Bytes expected;
    } cases[] = {
        {"17 bytes starting 0x62", ok(cat({hex("70 13 57 11"), t17})), {}, {}, t17},
        {"first byte 0x12 ignored", rec(tlv("57", with_first(0x12))), {}, {}, {}},
        {"first byte 0x45 taken", rec(tlv("57", other)), {}, {}, other},
        {"a later number replaces", rec(tlv("57", t2)), rec(tlv("57", other)), {}, other},
        {"non-BCD marks the AFL entry", rec(tlv("57", non_bcd)), rec(tlv("57", other)), {}, {}},
        {"a later AFL entry is not marked",
         rec(tlv("57", non_bcd)),
         {},
         rec(tlv("57", other)),
         other},
        {"13 bytes", rec(tlv("57", slice(t2, 0, 13))), {}, {}, {}},
        {"37 bytes", rec(tlv("57", cat({t2, t2}))), {}, {}, {}},
        {"value beyond its template", ok(cat({hex("70 10 57 13"), t2})), {}, {}, {}},
        {"template beyond its record", ok(cat({hex("70 30 57 13"), t2})), {}, {}, {}},
        {"not a record template", ok(cat({hex("77 15 57 13"), t2})), {}, {}, {}},
        {"template with 81 xx length", long_record, {}, {}, t2},
    };
    ASSERT_EQ(slice(long_record, 0, 3), hex("70 81 96"));
    for (const auto& c : cases) {
        card = ScriptedCard{};
        CardParts p;
        p.afl = hex("10 01 02 00 18 01 01 00");
        install_debit_card(card, p);
        card.before("00 B2 01 14 00", c.first.empty() ? hex("6A 83") : c.first);
        card.before("00 B2 02 14 00", c.second.empty() ? hex("6A 83") : c.second);
        card.before("00 B2 01 1C 00", c.later.empty() ? hex("6A 83") : c.later);
        const Read r = read_card_number();
        EXPECT_EQ(r.result, 0) << c.what;
        EXPECT_EQ(r.number, c.expected) << c.what;
    }
}

TEST_F(FincardTest, Tag9F78IsNoticedInTheLogAndTheReadGoesOn) {
    CardParts p;
    install_debit_card(card, p);
    card.before("00 B2 01 14 00", ok(tlv("70", cat({hex("9F 78 02 41 42"), tlv("57", p.track2)}))));
    const Read r = read_card_number();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.number, p.track2);
    EXPECT_EQ(card.log_of("ReadApplicationData"),
              (std::vector<LogEntry>{{"ReadApplicationData", 0, "Track1: AB"}}));
}

TEST_F(FincardTest, HostileAnswersFailTheStepWithoutReadingPastThem) {
    const struct {
        const char* what;
        const char* command;
        Bytes answer;
        int result;
        const char* never_sent;  // the step after the failing one
    } cases[] = {
        {"SFI without a value", "00 A4 04 00 0E", ok(hex("6F 04 A5 02 88 00")), -1, "00 B2"},
        {"directory record refused", "00 B2 01 0C 00", hex("6A 83"), -1, "00 A4 04 00 08"},
        {"directory record without AID", "00 B2 01 0C 00", ok(hex("70 03 61 01 00")), -1,
         "00 A4 04 00 08"},
        {"AID of 17 bytes", "00 B2 01 0C 00", ok(tlv("70", tlv("61", tlv("4F", Bytes(17, 0xA0))))),
         -1, "00 A4 04 00 11"},
        {"one-byte answer", "00 A4 04 00 0E", hex("90"), 2, "00 B2"},
        {"PDOL missing", "00 A4 04 00 08", ok(hex("6F 03 84 01 A0")), -1, "80 A8"},
        {"PDOL pushes Lc past 255", "00 A4 04 00 08", ok(tlv("9F38", hex("9F 4E FE"))), -1,
         "80 A8"},
        {"processing options refused", "80 A8 00 00", hex("69 85"), -1, "00 B2 01 14"},
        {"processing options too short for the AIP", "80 A8 00 00", hex("80 01 7C 90 00"), -1,
         "00 B2 01 14"},
        {"AFL length negative", "80 A8 00 00", hex("80 01 7C 00 90 00"), -1, "00 B2 01 14"},
    };
    for (const auto& c : cases) {
        card = ScriptedCard{};
        install_debit_card(card);
        card.before(c.command, c.answer);
        const Read r = read_card_number();
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_TRUE(card.sent_starting(c.never_sent).empty()) << c.what;
    }

    // The longest PDOL data that still fits: Lc 255.
    card = ScriptedCard{};
    install_debit_card(card);
    card.before("00 A4 04 00 08", ok(tlv("9F38", hex("9F 4E FD"))));
    EXPECT_EQ(read_card_number().result, 0);
    const auto gpo = card.sent_starting("80 A8");
    ASSERT_EQ(gpo.size(), 1u);
    EXPECT_EQ(slice(gpo[0], 0, 7), hex("80 A8 00 00 FF 83 FD"));
    EXPECT_EQ(gpo[0].size(), 261u);

    // An AFL with an incomplete last entry reads only its complete entries.
    card = ScriptedCard{};
    install_debit_card(card);
    card.before("80 A8 00 00", ok(hex("80 09 7C 00 10 01 01 00 18 01 01")));
    EXPECT_EQ(read_card_number().number, CardParts{}.track2);
    EXPECT_TRUE(card.sent_starting("00 B2 01 1C").empty());
}

}  // namespace
}  // namespace vemo::test
