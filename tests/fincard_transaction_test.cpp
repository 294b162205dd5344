// Transaction data: the cryptogram and field 55, the unpredictable number, CDOL detection,
// cardholder information, the electronic-cash balance, the transaction log and the issuer
// script processing.
#include <thread>

#include "fincard_card.h"

namespace vemo::test {
namespace {

const Bytes kAmount = hex("00 00 00 00 01 00");
const Bytes kTvr = hex("80 00 04 E8 00");

struct Arqc {
    int result;
    int length;
    Bytes field;
};

Arqc genarqc(int type = 0x00, const Bytes& amount = kAmount) {
    unsigned char f55[FINCARD_FIELD55_MAX + 16];
    std::memset(f55, 0xA5, sizeof f55);
    int len = -1;
    Arqc a;
    a.result = pboc_genarqc(type, amount.data(), f55, &len);
    a.length = len;
    const int written = len >= 0 && len <= FINCARD_FIELD55_MAX ? len : 0;
    a.field.assign(f55, f55 + written);
    for (std::size_t i = written; i < sizeof f55; ++i)
        if (f55[i] != 0xA5) ADD_FAILURE() << "Field55 written at " << i;
    return a;
}

// The field-55 items expected for the standard card's cryptogram, given what was sent.
std::vector<Item> expected_field55(const CardParts& p, const std::string& cid, const Bytes& un,
                                   const Bytes& date, std::uint8_t type, const Bytes& amount) {
    return {{hex("9F26"), p.cryptogram},
            {hex("9F27"), hex(cid)},
            {hex("9F10"), p.iad},
            {hex("9F37"), un},
            {hex("9F36"), hex("00 06")},
            {hex("95"), kTvr},
            {hex("9A"), date},
            {hex("9C"), {type}},
            {hex("9F02"), amount},
            {hex("5F2A"), hex("01 56")},
            {hex("82"), hex("7C 00")},
            {hex("9F1A"), hex("01 56")},
            {hex("9F03"), Bytes(6, 0)},
            {hex("9F33"), hex("20 A1 E8")},
            {hex("9F34"), hex("3F 00 00")}};
}

// CDOL1 data of the standard card: amount 0, other 6, country 12, TVR 14, currency 19,
// date 21, type 24, unpredictable number 25, time 29, merchant name 32.
Bytes cdol1_data(const ScriptedCard& card, std::string_view p1 = "80 AE 80 00") {
    const auto gac = card.sent_starting(p1);
    if (gac.size() != 1) return {};
    return slice(gac[0], 5, 255);
}

Bytes pdol_number(const ScriptedCard& card) {
    const auto gpo = card.sent_starting("80 A8");
    return gpo.size() == 1 ? slice(gpo[0], 36, 4) : Bytes{};
}

TEST_F(FincardTest, Field55CarriesTheCryptogramAndTheDataSentInItsOrder) {
    const CardParts p;
    install_debit_card(card, p);
    unsigned char pan_seq = 0xEE;
    unsigned char number[64];
    int number_len = -1;
    unsigned char f55[FINCARD_FIELD55_MAX + 16];
    std::memset(f55, 0xA5, sizeof f55);
    int f55_len = -1;
    ASSERT_EQ(pboc_get55data(0x00, kAmount.data(), &pan_seq, number, &number_len, f55, &f55_len),
              0);
    EXPECT_EQ(pan_seq, 0x01);
    EXPECT_EQ(Bytes(number, number + number_len), p.track2);

    // GENERATE AC over CDOL1, no Le.
    const auto gac = card.sent_starting("80 AE");
    ASSERT_EQ(gac.size(), 1u);
    ASSERT_EQ(gac[0].size(), 57u);
    EXPECT_EQ(slice(gac[0], 0, 5), hex("80 AE 80 00 34"));
    const Bytes d = cdol1_data(card);
    EXPECT_EQ(slice(d, 0, 6), kAmount);
    EXPECT_EQ(slice(d, 6, 6), Bytes(6, 0));
    EXPECT_EQ(slice(d, 12, 2), hex("01 56"));
    EXPECT_EQ(slice(d, 14, 5), kTvr);
    EXPECT_EQ(slice(d, 19, 2), hex("01 56"));
    EXPECT_EQ(d[24], 0x00);
    EXPECT_EQ(slice(d, 32, 20), Bytes(20, 0));
    const Bytes un = slice(d, 25, 4);
    EXPECT_EQ(pdol_number(card), un);  // the same number in PDOL and CDOL1

    ASSERT_EQ(f55_len, 19 + 89);
    const Bytes field(f55, f55 + f55_len);
    EXPECT_EQ(items(field), expected_field55(p, "80", un, slice(d, 21, 3), 0x00, kAmount));
    for (std::size_t i = f55_len; i < sizeof f55; ++i)
        ASSERT_EQ(f55[i], 0xA5) << i;

    // pboc_genarqc runs the same flow and writes the same layout.
    card.sent.clear();
    const Arqc a = genarqc(0x31, hex("00 00 00 12 34 56"));
    ASSERT_EQ(a.result, 0);
    const Bytes d2 = cdol1_data(card);
    EXPECT_EQ(items(a.field), expected_field55(p, "80", slice(d2, 25, 4), slice(d2, 21, 3), 0x31,
                                               hex("00 00 00 12 34 56")));
}

TEST_F(FincardTest, IssuerApplicationDataSetsTheLengthAndShortAnswersAreRefused) {
    const CardParts p;
    auto answer = [&](std::size_t iad) {
        return ok(tlv("80", cat({hex("80 00 06"), p.cryptogram, Bytes(iad, 0x3C)})));
    };
    const struct {
        const char* what;
        Bytes answer;
        int result;
        int length;
    } cases[] = {
        {"5 bytes: a 20-byte answer", answer(5), 0, 94},
        {"19 bytes", answer(19), 0, 108},
        {"32 bytes", answer(32), 0, 121},
        {"4 bytes: 19-byte answer", answer(4), -1, -1},
        {"value under 11 bytes", ok(cat({hex("80 0A"), Bytes(10, 0x11), Bytes(6, 0x00)})), -1, -1},
        {"no template 80", ok(cat({hex("77 12"), Bytes(18, 0x11)})), -1, -1},
        {"refused", hex("69 85"), -1, -1},
    };
    for (const auto& c : cases) {
        card = ScriptedCard{};
        install_debit_card(card, p);
        card.before("80 AE", c.answer);
        const Arqc a = genarqc();
        EXPECT_EQ(a.result, c.result) << c.what;
        EXPECT_EQ(a.length, c.length) << c.what;
        if (c.result == 0) {
            ASSERT_EQ(items(a.field).size(), 15u) << c.what;
            EXPECT_EQ(items(a.field)[2].value, Bytes(c.length - 89, 0x3C)) << c.what;
        }
    }

    // 61 xx is followed by GET RESPONSE.
    card = ScriptedCard{};
    install_debit_card(card, p);
    const Bytes real = cryptogram_answer(p, "80");
    card.before("80 AE", {0x61, static_cast<std::uint8_t>(real.size() - 2)});
    card.before(hex_text({0x00, 0xC0, 0x00, 0x00, static_cast<std::uint8_t>(real.size() - 2)}),
                real);
    EXPECT_EQ(genarqc().length, 108);

    // CDOL1 data beyond 255 bytes is not sent.
    card = ScriptedCard{};
    CardParts big = p;
    big.cdol1 = hex("9F02 06 9F4E FA 9F03 06 9F1A 02 95 05 5F2A 02 9A 03 9C 01 9F37 04 9F21 03");
    install_debit_card(card, big);
    EXPECT_EQ(genarqc().result, -1);
    EXPECT_TRUE(card.sent_starting("80 AE").empty());
}

TEST_F(FincardTest, UnpredictableNumberIsFreshFullBytesAndSharedWithinAFlow) {
    std::vector<Bytes> numbers;
    for (int i = 0; i < 4; ++i) {
        card = ScriptedCard{};
        install_debit_card(card);
        const Arqc a = genarqc();
        ASSERT_EQ(a.result, 0);
        const Bytes un = slice(cdol1_data(card), 25, 4);
        EXPECT_EQ(pdol_number(card), un);
        EXPECT_EQ(items(a.field)[3].value, un);
        numbers.push_back(un);
    }
    bool above_nibble = false;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        for (std::size_t j = i + 1; j < numbers.size(); ++j)
            EXPECT_NE(numbers[i], numbers[j]);
        for (auto b : numbers[i])
            above_nibble = above_nibble || b > 0x0F;
    }
    EXPECT_TRUE(above_nibble);  // 4 x 4 bytes all below 0x10: 1 in 2^64 for full bytes
}

TEST_F(FincardTest, FlowsOnTwoThreadsKeepTheirOwnData) {
    // Hosts should not do this; if they do, each flow still builds from its own answers.
    const CardParts p;
    install_debit_card(card, p);
    std::vector<Arqc> results[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < 3; ++i)
                results[t].push_back(genarqc(t ? 0x31 : 0x00));
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 2; ++t) {
        for (const Arqc& a : results[t]) {
            EXPECT_EQ(a.result, 0);
            ASSERT_EQ(a.length, 108);
            const auto field = items(a.field);
            ASSERT_EQ(field.size(), 15u);
            EXPECT_EQ(field[7].value, Bytes{static_cast<std::uint8_t>(t ? 0x31 : 0x00)});
            EXPECT_EQ(field[2].value, p.iad);
        }
    }
}

TEST_F(FincardTest, CdolOneAndTwoAreFoundInTheRecords) {
    const CardParts base;
    const Bytes cdol1_29 = cat({base.cdol1, hex("8A 02")});
    auto record = [&](const Bytes& cdols) {
        return ok(tlv("70", cat({tlv("5F24", hex("25 12 31")), tlv("5F34", hex("01")), cdols})));
    };
    const struct {
        const char* what;
        Bytes answer;
        int data_len;     // CDOL1 data sent; 0 when no GENERATE AC may be sent
        bool with_cdol2;  // the issuer's answer can be completed
    } cases[] = {
        {"27 bytes, CDOL2 after it", record(cat({tlv("8C", base.cdol1), tlv("8D", base.cdol2)})),
         52, true},
        {"29 bytes, CDOL2 right after it",
         record(cat({tlv("8C", cdol1_29), tlv("8D", base.cdol2)})), 54, true},
        {"CDOL2 not right after CDOL1",
         record(cat({tlv("8C", base.cdol1), tlv("5F20", ascii("A")), tlv("8D", base.cdol2)})), 52,
         false},
        {"CDOL2 running past the record",
         ok(cat({tlv("70", tlv("8C", base.cdol1)), hex("8D 20 91 0A")})), 52, false},
        {"not beginning with 9F02",
         record(tlv("8C", cat({slice(base.cdol1, 3, 24), slice(base.cdol1, 0, 3)}))), 0, false},
        {"under 27 bytes", record(tlv("8C", slice(base.cdol1, 0, 24))), 0, false},
        {"over 31 bytes", record(tlv("8C", cat({base.cdol1, hex("9F7A 01 DF60 01")}))), 0, false},
    };
    for (const auto& c : cases) {
        card = ScriptedCard{};
        install_debit_card(card, base);
        card.before("00 B2 01 1C 00", c.answer);
        const Arqc a = genarqc();
        const auto gac = card.sent_starting("80 AE 80 00");
        if (c.data_len == 0) {
            EXPECT_EQ(a.result, -1) << c.what;
            EXPECT_TRUE(gac.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(a.result, 0) << c.what;
        ASSERT_EQ(gac.size(), 1u) << c.what;
        EXPECT_EQ(gac[0].size(), 5u + c.data_len) << c.what;

        unsigned char f55[FINCARD_FIELD55_MAX];
        int len = 0;
        EXPECT_EQ(pboc_arqcexeicscript("00", "", f55, &len), c.with_cdol2 ? 0 : -1) << c.what;
        const auto second = card.sent_starting("80 AE 40 00");
        ASSERT_EQ(second.size(), c.with_cdol2 ? 1u : 0u) << c.what;
        if (c.with_cdol2) {
            EXPECT_EQ(second[0][4], 10 + 2 + 5 + 4) << c.what;
        }
    }
}

struct Information {
    int result;
    unsigned char name[FINCARD_NAME_MAX + 8], track1[FINCARD_TRACK1_MAX + 8],
        id[FINCARD_IDNUMBER_SIZE + 8], id_type[4], expiry[8], pan_seq[4],
        number[FINCARD_CARDNO_MAX + 8], f55[FINCARD_FIELD55_MAX + 8], balance[8], limit[8],
        single[8];
    int name_len, track1_len, id_len, number_len, f55_len;

    Bytes name_bytes() const { return Bytes(name, name + std::max(name_len, 0)); }
};

Information geticinformation() {
    Information i;
    std::memset(&i, 0xA5, sizeof i);
    i.name_len = i.track1_len = i.id_len = i.number_len = i.f55_len = -1;
    i.result =
        pboc_geticinformation(0x00, kAmount.data(), i.name, &i.name_len, i.track1, &i.track1_len,
                              i.id, &i.id_len, i.id_type, i.expiry, i.pan_seq, i.number,
                              &i.number_len, i.f55, &i.f55_len, i.balance, i.limit, i.single);
    auto guard = [](const char* what, const unsigned char* b, int from, int size) {
        for (int k = std::max(from, 0); k < size; ++k)
            if (b[k] != 0xA5) ADD_FAILURE() << what << " written at " << k;
    };
    guard("Name", i.name, i.name_len, sizeof i.name);
    guard("Track1", i.track1, i.track1_len, sizeof i.track1);
    guard("IdNumber", i.id, i.id_len >= 0 ? FINCARD_IDNUMBER_SIZE : 0, sizeof i.id);
    guard("CardNo", i.number, i.number_len, sizeof i.number);
    guard("Field55", i.f55, i.f55_len, sizeof i.f55);
    guard("Balance", i.balance, 6, sizeof i.balance);
    guard("BalanceLimit", i.limit, 6, sizeof i.limit);
    guard("SingleLimit", i.single, 6, sizeof i.single);
    return i;
}

TEST_F(FincardTest, CardholderInformationAndElectronicCashAmounts) {
    const CardParts p;
    install_debit_card(card, p);
    const Information i = geticinformation();
    ASSERT_EQ(i.result, 0);
    EXPECT_EQ(i.name_bytes(), ascii("ZHANG/SAN"));
    EXPECT_EQ(Bytes(i.track1, i.track1 + i.track1_len), ascii("22010000000000000000"));
    EXPECT_EQ(i.id_len, 18);
    EXPECT_EQ(Bytes(i.id, i.id + 40), cat({ascii("110101199001011234"), Bytes(22, 0)}));
    EXPECT_EQ(i.id_type[0], 1);
    EXPECT_EQ(Bytes(i.expiry, i.expiry + 3), hex("25 12 31"));
    EXPECT_EQ(i.pan_seq[0], 1);
    EXPECT_EQ(Bytes(i.number, i.number + i.number_len), p.track2);
    EXPECT_EQ(i.f55_len, 108);
    EXPECT_EQ(Bytes(i.balance, i.balance + 6), hex("00 00 00 01 00 00"));
    EXPECT_EQ(Bytes(i.limit, i.limit + 6), hex("00 00 00 10 00 00"));
    EXPECT_EQ(Bytes(i.single, i.single + 6), hex("00 00 00 05 00 00"));
    const auto last = std::vector<Bytes>(card.sent.end() - 3, card.sent.end());
    EXPECT_EQ(last, (std::vector<Bytes>{hex("80 CA 9F 79 00"), hex("80 CA 9F 77 00"),
                                        hex("80 CA 9F 78 00")}));

    // The extended name stands in for a missing name.
    card = ScriptedCard{};
    install_debit_card(card, p);
    card.before(
        "00 B2 01 14 00",
        ok(tlv("70", cat({tlv("57", p.track2), tlv("9F0B", ascii("ZHANG SAN EXTENDED"))}))));
    EXPECT_EQ(geticinformation().name_bytes(), ascii("ZHANG SAN EXTENDED"));

    // An amount the card does not give ends the flow.
    card = ScriptedCard{};
    install_debit_card(card, p);
    card.before("80 CA 9F 77", hex("6A 88"));
    const Information refused = geticinformation();
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(Bytes(refused.balance, refused.balance + 6), hex("00 00 00 01 00 00"));
    EXPECT_EQ(refused.limit[0], 0xA5);
    EXPECT_TRUE(card.sent_starting("80 CA 9F 78").empty());
}

TEST_F(FincardTest, RecordValuesOverTheirLimitsAreIgnored) {
    const struct {
        const char* what;
        Bytes record_a;
        int name_len, id_len, id_type, track1_len;
    } cases[] = {
        {"names of 26, ID of 40, track 1 of 79",
         tlv("70", cat({tlv("5F20", Bytes(26, 'N')), tlv("9F61", Bytes(40, '1')),
                        tlv("9F62", hex("05")), tlv("9F1F", Bytes(79, '2'))})),
         26, 40, 5, 79},
        {"name of 27", tlv("70", tlv("5F20", Bytes(27, 'N'))), 0, 0, 0, 0},
        {"ID of 41", tlv("70", tlv("9F61", Bytes(41, '1'))), 0, 0, 0, 0},
        {"ID starting with 0", tlv("70", tlv("9F61", ascii("0101199001011234"))), 0, 0, 0, 0},
        {"ID type 6", tlv("70", tlv("9F62", hex("06"))), 0, 0, 0, 0},
        {"track 1 of 80", tlv("70", tlv("9F1F", Bytes(80, '2'))), 0, 0, 0, 0},
        {"name beyond its template", cat({hex("70 0C 5F 20 1A"), Bytes(26, 'N')}), 0, 0, 0, 0},
    };
    const CardParts p;
    for (const auto& c : cases) {
        card = ScriptedCard{};
        install_debit_card(card, p);
        card.before("00 B2 01 14 00", ok(c.record_a));
        card.before("00 B2 01 1C 00", ok(tlv("70", cat({tlv("8C", p.cdol1), tlv("8D", p.cdol2)}))));
        const Information i = geticinformation();
        EXPECT_EQ(i.result, 0) << c.what;
        EXPECT_EQ(i.name_len, c.name_len) << c.what;
        EXPECT_EQ(i.id_len, c.id_len) << c.what;
        EXPECT_EQ(i.id_type[0], c.id_type) << c.what;
        EXPECT_EQ(i.track1_len, c.track1_len) << c.what;
    }
}

TEST_F(FincardTest, EveryFlowStartsFromClearedCardData) {
    const CardParts p;
    install_debit_card(card, p);
    ASSERT_EQ(geticinformation().name_len, 9);

    // Another card without number, name, ID and track 1: nothing of the first one remains.
    card = ScriptedCard{};
    install_debit_card(card, p);
    card.before("00 B2 01 14 00", ok(tlv("70", tlv("50", ascii("PBOC")))));
    card.before("00 B2 01 1C 00", ok(tlv("70", cat({tlv("8C", p.cdol1), tlv("8D", p.cdol2)}))));
    const Information i = geticinformation();
    ASSERT_EQ(i.result, 0);
    EXPECT_EQ(i.name_len, 0);
    EXPECT_EQ(i.number_len, 0);
    EXPECT_EQ(i.id_len, 0);
    EXPECT_EQ(Bytes(i.id, i.id + 40), Bytes(40, 0));
    EXPECT_EQ(i.id_type[0], 0);
    EXPECT_EQ(i.track1_len, 0);
    EXPECT_EQ(Bytes(i.expiry, i.expiry + 3), Bytes(3, 0));

    // A card without CDOL1 gets no cryptogram request built from the earlier card's.
    card = ScriptedCard{};
    install_debit_card(card, p);
    card.before("00 B2 01 1C 00", ok(tlv("70", tlv("5F24", hex("25 12 31")))));
    EXPECT_EQ(genarqc().result, -1);
    EXPECT_TRUE(card.sent_starting("80 AE").empty());
}

TEST_F(FincardTest, ElectronicBalanceOnlyFromACompleteAnswer) {
    const struct {
        const char* what;
        Bytes answer;
        int apdu_result;
        int result;
    } cases[] = {
        {"complete", ok(tlv("9F79", hex("00 00 00 02 50 00"))), 0, 0},
        {"no such data", hex("6A 88"), 0, -1},
        {"5 bytes", ok(tlv("9F79", hex("00 00 02 50 00"))), 0, -1},
        {"7 bytes", ok(tlv("9F79", hex("00 00 00 00 02 50 00"))), 0, -1},
        {"warning status", cat({tlv("9F79", hex("00 00 00 02 50 00")), hex("62 83")}), 0, -1},
        {"tag only", hex("9F 79 90 00"), 0, -1},
        {"another tag", ok(tlv("9F77", hex("00 00 00 02 50 00"))), 0, -1},
        {"transport error", hex("90 00"), 0x105, 5},
    };
    for (const auto& c : cases) {
        card = ScriptedCard{};
        install_debit_card(card);
        card.before("80 CA 9F 79", c.answer, c.apdu_result);
        unsigned char balance[12];
        std::memset(balance, 0xA5, sizeof balance);
        EXPECT_EQ(pboc_electronicbalance(balance), c.result) << c.what;
        const Bytes expected =
            c.result == 0 ? cat({hex("00 00 00 02 50 00"), Bytes(6, 0xA5)}) : Bytes(12, 0xA5);
        EXPECT_EQ(Bytes(balance, balance + 12), expected) << c.what;
        const auto gpo = card.sent_starting("80 A8");
        ASSERT_EQ(gpo.size(), 1u);
        EXPECT_EQ(gpo[0][35], 0x31) << c.what;  // a balance inquiry
    }
}

const Bytes kLogFormat = hex("9A 03 9F21 03 9F02 06 9F03 06 9F1A 02 5F2A 02 9F4E 14 9C 01 9F36 02");

Bytes merchant(std::string_view name) {
    Bytes b = ascii(name);
    b.resize(20, 0x00);
    return b;
}

void install_log(ScriptedCard& card) {
    card.on("80 CA 9F 4F", ok(tlv("9F4F", kLogFormat)));
    card.on("00 B2 01 5C 00",
            ok(cat({hex("25 03 14 10 15 30 00 00 00 00 01 00 00 00 00 00 00 00 01 56 01 56"),
                    ascii("VEMO TEST SHOP      "), hex("00 00 05")})));
    card.on("00 B2 02 5C 00",
            ok(cat({hex("25 03 15 09 00 01 00 00 00 12 34 56 00 00 00 00 00 01 01 56 01 56"),
                    merchant(std::string("SHOP\0TWO", 8)), hex("60 01 00")})));
    card.on("00 B2 03 5C 00", hex("6A 83"));
}

const std::string kEntry1 =
    "P012000000000100Q012000000000000R0040156S006250314T00200U006101530V0040156"
    "W020VEMO TEST SHOP      X00500005";
const std::string kEntry2 =
    "P012000000123456Q012000000000001R0040156S006250315T00260U006090001V0040156"
    "W020SHOP TWO            X00500256";

struct Log {
    int result;
    std::string text;
};

Log trade_record() {
    char out[FINCARD_TRADE_RECORD_MAX + 16];
    std::memset(out, 'Z', sizeof out);
    Log l;
    l.result = pboc_gettraderecord(out);
    const std::size_t n = strnlen(out, FINCARD_TRADE_RECORD_MAX);
    l.text.assign(out, n);
    for (std::size_t i = n + 1; i < sizeof out; ++i)
        if (out[i] != 'Z') {
            ADD_FAILURE() << "TradeRecord written at " << i;
            break;
        }
    return l;
}

TEST_F(FincardTest, TransactionLogInTheLetteredTextFormat) {
    install_debit_card(card);
    install_log(card);
    const Log l = trade_record();
    ASSERT_EQ(l.result, 0);
    ASSERT_EQ(kEntry1.size(), std::size_t{FINCARD_TRADE_ENTRY_CHARS});
    EXPECT_EQ(l.text, "02107" + kEntry1 + kEntry2);
    EXPECT_EQ(card.sent, (std::vector<Bytes>{cat({hex("00 A4 04 00 0E"), ascii("1PAY.SYS.DDF01")}),
                                             hex("00 A4 04 00 08 A0 00 00 03 33 01 01 01"),
                                             hex("80 CA 9F 4F 00"), hex("00 B2 01 5C 00"),
                                             hex("00 B2 02 5C 00"), hex("00 B2 03 5C 00")}));
    EXPECT_EQ(card.calls.front(), "poweron");
}

TEST_F(FincardTest, TransactionLogLocationSelectionAndBadRecords) {
    const CardParts p;
    // The log entry by GET DATA, and the card's count of records is kept.
    install_debit_card(card, p);
    install_log(card);
    card.before(select_command(p.aid), ok(tlv("6F", tlv("84", p.aid))));
    card.before("80 CA 9F 4D", ok(tlv("9F4D", hex("0B 01"))));
    EXPECT_EQ(trade_record().text, "01107" + kEntry1);
    EXPECT_TRUE(card.sent_starting("00 B2 02").empty());

    // The application found at its third number.
    card = ScriptedCard{};
    install_debit_card(card, p);
    install_log(card);
    card.before(select_command(p.aid), hex("6A 82"));
    card.before(select_command(hex("A0 00 00 03 33 01 01 02")), hex("6A 82"));
    card.before(select_command(hex("A0 00 00 03 33 01 01 03")), application_fci(p));
    EXPECT_EQ(trade_record().text, "02107" + kEntry1 + kEntry2);
    EXPECT_EQ(card.sent_starting("00 A4 04 00 08").size(), 3u);

    // No application: the last SELECT's result, after five.
    card = ScriptedCard{};
    card.on("00 A4", hex("6A 82"));
    const Log none = trade_record();
    EXPECT_EQ(none.result, 2);
    EXPECT_EQ(none.text, "");
    EXPECT_EQ(card.sent_starting("00 A4 04 00 08").size(), 5u);
    EXPECT_EQ(card.sent.back(), hex("00 A4 04 00 08 A0 00 00 03 33 01 01 05"));

    const struct {
        const char* what;
        const char* command;
        Bytes answer;
    } failing[] = {
        {"record shorter than its format", "00 B2 02 5C", ok(Bytes(44, 0x00))},
        {"no log format", "80 CA 9F 4F", hex("6A 88")},
        {"empty log format", "80 CA 9F 4F", ok(hex("9F 4F 00"))},
        {"no log entry", "00 A4 04 00 08", ok(tlv("6F", tlv("84", p.aid)))},
        {"log entry without a count", "00 A4 04 00 08", ok(tlv("BF0C", tlv("9F4D", hex("0B"))))},
        {"log SFI 31", "00 A4 04 00 08", ok(tlv("BF0C", tlv("9F4D", hex("1F 0A"))))},
    };
    for (const auto& c : failing) {
        card = ScriptedCard{};
        install_debit_card(card, p);
        install_log(card);
        card.before(c.command, c.answer);
        const Log l = trade_record();
        EXPECT_EQ(l.result, -1) << c.what;
        EXPECT_EQ(l.text, "") << c.what;
    }
}

const Bytes kIssuerAuth = hex("11 22 33 44 55 66 77 88 30 30");

std::string issuer_data() {
    return hex_text(cat(
        {tlv("91", kIssuerAuth),
         tlv("71", cat({tlv("9F18", hex("00 00 00 01")), tlv("86", hex("00 A4 04 00 02 3F 00"))})),
         tlv("72",
             cat({tlv("9F18", hex("00 00 00 02")), tlv("86", hex("84 24 00 00 04 11 22 33 44")),
                  tlv("86", hex("84 DA 00 00 02 AA BB")),
                  tlv("86", hex("84 DA 00 00 02 CC DD"))}))}));
}

TEST_F(FincardTest, IssuerScriptsAndTheSecondCryptogramCompleteTheTransaction) {
    const CardParts p;
    install_debit_card(card, p);
    card.on("00 A4 04 00 02 3F 00", hex("90 00"));
    card.on("84 24", hex("62 00"));
    card.on("84 DA", hex("6A 80"));
    ASSERT_EQ(genarqc().result, 0);
    const Bytes un = slice(cdol1_data(card), 25, 4);
    card.sent.clear();
    card.calls.clear();
    card.log.clear();

    unsigned char f55[FINCARD_FIELD55_MAX + 8];
    std::memset(f55, 0xA5, sizeof f55);
    int len = -1;
    ASSERT_EQ(pboc_arqcexeicscript("00", issuer_data().c_str(), f55, &len), 0);
    // 71 before the second GENERATE AC (TC, over CDOL2: 91, 8A, 95, 9F37), 72 after it; the
    // failing command ends its script.
    EXPECT_EQ(card.sent,
              (std::vector<Bytes>{hex("00 A4 04 00 02 3F 00"),
                                  cat({hex("80 AE 40 00 15"), kIssuerAuth, ascii("00"), kTvr, un}),
                                  hex("84 24 00 00 04 11 22 33 44"), hex("84 DA 00 00 02 AA BB")}));
    EXPECT_EQ(card.calls.back(), "poweroff");
    ASSERT_EQ(len, 108 + 3 + 10);
    auto field = items(Bytes(f55, f55 + len));
    ASSERT_EQ(field.size(), 16u);
    EXPECT_EQ(field[1].value, hex("40"));
    EXPECT_EQ(field[3].value, un);
    EXPECT_EQ(field[15], (Item{hex("DF31"), hex("20 00 00 00 01  12 00 00 00 02")}));
    EXPECT_EQ(f55[len], 0xA5);
    const auto apdu_log = card.log_of("callback_apdu");
    ASSERT_FALSE(apdu_log.empty());
    EXPECT_EQ(apdu_log[0].text, "callback_apdu: sendlen = [7], Send Apdu: [00A40400023F00]");
    EXPECT_EQ(card.log_of("callback_poweroff"),
              (std::vector<LogEntry>{{"callback_poweroff", 0, "Enter callback_poweroff"},
                                     {"callback_poweroff", 0, "callback_poweroff return [0]"}}));

    // The transaction is completed: a second answer finds none open, and the card goes off.
    card.sent.clear();
    card.calls.clear();
    EXPECT_EQ(pboc_arqcexeicscript("00", "", f55, &len), -1);
    EXPECT_TRUE(card.sent.empty());
    EXPECT_EQ(card.calls, std::vector<std::string>{"poweroff"});
}

TEST_F(FincardTest, ScriptProcessingVariants) {
    const struct {
        const char* what;
        const char* response_code;
        Bytes cdol2;
        Bytes aip;
        int poweroff_result;
        const char* second;  // the second GENERATE AC's head
        bool external_authenticate;
        int result;
    } cases[] = {
        {"declined", "05", hex("91 0A 8A 02 95 05 9F37 04"), hex("7C 00"), 0, "80 AE 00 00", false,
         0},
        {"issuer authentication by command", "00", hex("8A 02 95 05 9F37 04"), hex("7C 00"), 0,
         "80 AE 40 00 0B", true, 0},
        {"card without issuer authentication", "00", hex("8A 02 95 05 9F37 04"), hex("78 00"), 0,
         "80 AE 40 00 0B", false, 0},
        {"power-off result 0x300", "00", hex("91 0A 8A 02 95 05 9F37 04"), hex("7C 00"), 0x300,
         "80 AE 40 00", false, 0xFF},
    };
    for (const auto& c : cases) {
        card = ScriptedCard{};
        CardParts p;
        p.cdol2 = c.cdol2;
        install_debit_card(card, p);
        card.before("80 A8", ok(tlv("80", cat({c.aip, p.afl}))));
        card.poweroff_result = c.poweroff_result;
        ASSERT_EQ(genarqc().result, 0) << c.what;
        card.sent.clear();
        unsigned char f55[FINCARD_FIELD55_MAX];
        int len = 0;
        const std::string data = hex_text(tlv("91", kIssuerAuth));
        EXPECT_EQ(pboc_arqcexeicscript(c.response_code, data.c_str(), f55, &len), c.result)
            << c.what;
        EXPECT_EQ(card.sent_starting(c.second).size(), 1u) << c.what;
        EXPECT_EQ(card.sent_starting("00 82 00 00 0A").size(), c.external_authenticate ? 1u : 0u)
            << c.what;
        if (c.external_authenticate) {
            EXPECT_EQ(card.sent[0], cat({hex("00 82 00 00 0A"), kIssuerAuth})) << c.what;
        }
    }

    // A card-number read in between powers the card anew: nothing is open any more.
    card = ScriptedCard{};
    install_debit_card(card);
    ASSERT_EQ(genarqc().result, 0);
    int n = 0;
    unsigned char number[64];
    ASSERT_EQ(pboc_readiccardNum(&n, number), 0);
    card.sent.clear();
    unsigned char f55[FINCARD_FIELD55_MAX];
    int len = 0;
    EXPECT_EQ(pboc_arqcexeicscript("00", "", f55, &len), -1);
    EXPECT_TRUE(card.sent.empty());
}

TEST_F(FincardTest, BadArgumentsAreRefusedBeforeTheCardIsTouched) {
    install_debit_card(card);
    unsigned char b[FINCARD_FIELD55_MAX];
    unsigned char pan = 0;
    int len = 0;
    const Bytes not_bcd = hex("00 00 00 00 01 0A");
    std::string scripts11;
    for (int i = 0; i < 11; ++i)
        scripts11 += hex_text(tlv("72", tlv("86", hex("84 24 00 00"))));
    const struct {
        const char* what;
        int result;
    } cases[] = {
        {"amount not BCD", pboc_genarqc(0, not_bcd.data(), b, &len)},
        {"type 256", pboc_genarqc(256, kAmount.data(), b, &len)},
        {"type -1", pboc_get55data(-1, kAmount.data(), &pan, b, &len, b, &len)},
        {"no amount", pboc_genarqc(0, nullptr, b, &len)},
        {"no Field55Len", pboc_get55data(0, kAmount.data(), &pan, b, &len, b, nullptr)},
        {"no CardNo", pboc_readiccardNum(&len, nullptr)},
        {"no Balance", pboc_electronicbalance(nullptr)},
        {"no TradeRecord", pboc_gettraderecord(nullptr)},
        {"odd issuer text", pboc_arqcexeicscript("00", "910", b, &len)},
        {"not hexadecimal", pboc_arqcexeicscript("00", "9G", b, &len)},
        {"cut data object", pboc_arqcexeicscript("00", "910A1122", b, &len)},
        {"issuer authentication of 17 bytes",
         pboc_arqcexeicscript("00", hex_text(tlv("91", Bytes(17, 1))).c_str(), b, &len)},
        {"command of 3 bytes",
         pboc_arqcexeicscript("00", hex_text(tlv("71", tlv("86", hex("84 24 00")))).c_str(), b,
                              &len)},
        {"eleven scripts", pboc_arqcexeicscript("00", scripts11.c_str(), b, &len)},
        {"text too long", pboc_arqcexeicscript("00", std::string(2050, '0').c_str(), b, &len)},
        {"response code of 1", pboc_arqcexeicscript("0", "", b, &len)},
        {"no response code", pboc_arqcexeicscript(nullptr, "", b, &len)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, -2) << c.what;
    EXPECT_TRUE(card.calls.empty());
}

}  // namespace
}  // namespace vemo::test
