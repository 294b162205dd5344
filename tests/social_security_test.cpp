// The driver's social-security exports against the virtual social-security cards, and the
// external authentication of a terminal to the card with the security module in a SIM slot.
#include <cstdio>

#include "card_test_helpers.h"

namespace vemo::test {
namespace {

const Bytes kName = hex("D5 C5 C8 FD");  // 张三 in GBK

struct Holder {
    Guarded number{18}, name{30}, gender{1}, nation{1}, place{3}, date{4};

    bool untouched() const {
        return number.untouched() && name.untouched() && gender.untouched() && nation.untouched() &&
               place.untouched() && date.untouched();
    }
};

using InfoFn = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char*, unsigned char*,
                       unsigned char*, unsigned char*, unsigned char*, unsigned char*);

class SocialSecurityTest : public CardTest {
  protected:
    int info(InfoFn fn = Vemo_ReadSocialSecurityInfo) {
        h = Holder{};
        return fn(handle, 0, 0, h.number.get(), h.name.get(), h.gender.get(), h.nation.get(),
                  h.place.get(), h.date.get());
    }
    void activate() {
        unsigned char type = 0, len = 0;
        ASSERT_EQ(Vemo_CpuCardActivate(handle, 0, 0, &type, atr, &len, record_buffer()), 0);
        atr_len = len;
    }
    // The reply data of one APDU exchange that answers with `response` (data and status word).
    void next_response(const std::string& response) {
        const Bytes r = hex(response);
        char b[8];
        std::snprintf(b, sizeof b, "%04zX", r.size());
        std::string line = std::string("fault data ") + b;
        for (auto v : r) {
            std::snprintf(b, sizeof b, "%02X", v);
            line += b;
        }
        control(line);
    }
    // One APDU to the card at the station (`sim` false) or in the selected SIM slot.
    Bytes apdu(const Bytes& command, bool sim = false) {
        unsigned char r[300];
        int n = 0;
        EXPECT_EQ(
            (sim ? Vemo_SimT0Apdu : Vemo_CpuT0Apdu)(handle, 0, 0, static_cast<int>(command.size()),
                                                    command.data(), r, &n, record_buffer()),
            0);
        return Bytes(r, r + n);
    }
    bool powered() { return state()["contact_station"]["powered"]; }

    Holder h;
    unsigned char atr[254] = {};
    int atr_len = 0;
};

Bytes ascii(const char* s) {
    return Bytes(s, s + std::strlen(s));
}

TEST_F(SocialSecurityTest, BasicInformationInBothLayouts) {
    feed('2', "social-security");
    activate();
    take_frames();
    ASSERT_EQ(Vemo_SelectSocialSecurityApp(handle, 0, 0), 0);
    ASSERT_EQ(Vemo_SelectSocialSecurityBasicFile(handle, 0, 0), 0);
    ASSERT_EQ(info(), 0);
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], command_frame('9', '3',
                                       hex("00 14 00 A4 04 00 0F 73 78 31 2E 73 68 2E C9 "
                                           "E7 BB E1 B1 A3 D5 CF")));
    EXPECT_EQ(frames[1], command_frame('9', '3', hex("00 07 00 A4 02 00 02 EF 06")));
    EXPECT_EQ(frames[2], command_frame('9', '3', hex("00 04 00 B2 01 05")));
    EXPECT_EQ(h.number.first(18), ascii("310101199001011234"));
    Bytes name = kName;
    name.resize(30, 0x00);
    EXPECT_EQ(h.name.first(30), name);
    EXPECT_EQ(h.gender[0], '1');
    EXPECT_EQ(h.nation[0], 0x01);
    EXPECT_EQ(h.place.first(3), hex("31 01 01"));
    EXPECT_EQ(h.date.first(4), hex("19 90 01 01"));
    EXPECT_TRUE(h.number.untouched_from(18) && h.name.untouched_from(30) &&
                h.date.untouched_from(4));

    // The card with a 52-byte name field: the response of 93 bytes, the name cut to 30.
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '4', record_buffer()), 0);
    feed('2', "social-security-long-name");
    activate();
    ASSERT_EQ(Vemo_SelectSocialSecurityApp(handle, 0, 0), 0);
    ASSERT_EQ(Vemo_SelectSocialSecurityBasicFile(handle, 0, 0), 0);
    ASSERT_EQ(info(), 0);
    EXPECT_EQ(h.number.first(18), ascii("630121198506304329"));
    name = hex("C5 B7 D1 F4 C4 C8 C4 C8");  // 欧阳娜娜
    name.resize(30, 0x00);
    EXPECT_EQ(h.name.first(30), name);
    EXPECT_TRUE(h.name.untouched_from(30));
    EXPECT_EQ(h.gender[0], '2');
    EXPECT_EQ(h.nation[0], 0x30);
    EXPECT_EQ(h.place.first(3), hex("63 01 21"));
    EXPECT_EQ(h.date.first(4), hex("19 85 06 30"));
}

TEST_F(SocialSecurityTest, OtherResponsesDeliverOnlyWhatStandsInPlace) {
    feed('2', "social-security");
    activate();
    // 68 data bytes: no layout, nothing written, and still success.
    std::string seventy = "08";
    for (int i = 1; i < 68; ++i)
        seventy += " 00";
    next_response(seventy + " 90 00");
    EXPECT_EQ(info(), 0);
    EXPECT_TRUE(h.untouched());
    // 69 data bytes whose name tag is not at byte 20: every field but the name.
    std::string shifted = "08 12";
    for (int i = 2; i < 69; ++i) {
        char b[4];
        const int tag_at[] = {52, 55, 58, 63};
        int v = 0x11;
        for (int t = 0; t < 4; ++t)
            if (i == tag_at[t]) v = 0x0A + t;
        std::snprintf(b, sizeof b, " %02X", v);
        shifted += b;
    }
    next_response(shifted + " 90 00");
    ASSERT_EQ(info(), 0);
    EXPECT_EQ(h.number.first(18), Bytes(18, 0x11));
    EXPECT_TRUE(h.name.untouched());
    EXPECT_EQ(h.gender[0], 0x11);
    EXPECT_EQ(h.date.first(4), Bytes(4, 0x11));
    // Not 90 00 at the end: 1, nothing written.
    next_response("6A 82");
    EXPECT_EQ(info(), 1);
    EXPECT_TRUE(h.untouched());
    unsigned char b[32];
    EXPECT_EQ(Vemo_ReadSocialSecurityInfo(handle, 0, 0, b, b, b, nullptr, b, b), -201);
    EXPECT_EQ(Vemo_ReadSocialSecurityInfo(nullptr, 0, 0, b, b, b, b, b, b), -101);
}

TEST_F(SocialSecurityTest, SingleReadsCheckTheStatusAtTheEndAndStayInsideTheResponse) {
    feed('2', "social-security");
    activate();
    ASSERT_EQ(Vemo_SelectSocialSecurityApp(handle, 0, 0), 0);
    ASSERT_EQ(Vemo_SelectSocialSecurityBasicFile(handle, 0, 0), 0);
    // The full answers: 20 and 32 bytes, their status words at bytes 20/21 and 32/33.
    Guarded number(18), name(30), gender(1);
    ASSERT_EQ(Vemo_ReadSocialSecurityIDNum(handle, 0, 0, number.get()), 0);
    EXPECT_EQ(number.first(18), ascii("310101199001011234"));
    ASSERT_EQ(Vemo_ReadSocialSecurityName(handle, 0, 0, name.get()), 0);
    EXPECT_EQ(name.first(4), kName);
    ASSERT_EQ(Vemo_ReadSocialSecurityGender(handle, 0, 0, gender.get()), 0);
    EXPECT_EQ(gender[0], '1');
    EXPECT_TRUE(number.untouched_from(18) && name.untouched_from(30) && gender.untouched_from(1));

    struct Case {
        const char* response;
        int result;
        std::size_t copied;
    };
    const Case cases[] = {
        {"08 05 31 32 33 34 35 90 00", 0, 5},  // a shorter value: its length
        {"08 FF 31 32 33 34 35 90 00", 0, 5},  // a length past the response: what it carries
        // 40 value bytes announced and carried: no more than the 18 the output holds.
        {"08 28 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 31 "
         "31 "
         "31 31 31 31 31 31 31 31 31 31 31 31 90 00",
         0, 18},
        {"08 12 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 90 00 00 00", 1, 0},
        {"90 00", 0, 0},
        {"6A 83", 1, 0},
    };
    for (const Case& c : cases) {
        next_response(c.response);
        Guarded out(18);
        EXPECT_EQ(Vemo_ReadSocialSecurityIDNum(handle, 0, 0, out.get()), c.result) << c.response;
        const Bytes r = hex(c.response);
        EXPECT_EQ(out.first(c.copied), Bytes(r.begin() + 2, r.begin() + 2 + c.copied));
        EXPECT_TRUE(out.untouched_from(c.copied)) << c.response;
    }
    // The name: at most 30 bytes.
    std::string long_name = "09 40";
    for (int i = 0; i < 64; ++i)
        long_name += " 41";
    next_response(long_name + " 90 00");
    Guarded out(30);
    ASSERT_EQ(Vemo_ReadSocialSecurityName(handle, 0, 0, out.get()), 0);
    EXPECT_EQ(out.first(30), Bytes(30, 0x41));
    EXPECT_TRUE(out.untouched_from(30));
    // The gender: bytes 3 and 4 are its status word.
    next_response("0A 01 31 90");
    EXPECT_EQ(Vemo_ReadSocialSecurityGender(handle, 0, 0, out.get()), 1);
    EXPECT_EQ(Vemo_ReadSocialSecurityGender(handle, 0, 0, nullptr), -201);
    // A card that answers the selection with 61xx: selected (the data waits for GET RESPONSE).
    next_response("61 20");
    EXPECT_EQ(Vemo_SelectSocialSecurityApp(handle, 0, 0), 0);
    next_response("00 00 90 00");
    EXPECT_EQ(Vemo_SelectSocialSecurityBasicFile(handle, 0, 0), 1) << "90 00 not at bytes 0 and 1";
}

TEST_F(SocialSecurityTest, AutomaticReadsTheirPausesAndPower) {
    feed('2', "social-security");
    take_frames();
    long ms = elapsed_ms([&] { ASSERT_EQ(info(Vemo_AutoReadSocialSecurityInfo), 0); });
    EXPECT_GE(ms, 90) << "30 ms after each of the three first steps";
    EXPECT_EQ(h.number.first(18), ascii("310101199001011234"));
    EXPECT_EQ(h.date.first(4), hex("19 90 01 01"));
    auto frames = take_frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], command_frame('9', '0'));
    EXPECT_TRUE(powered()) << "the card stays powered";

    Guarded card_no(9);
    ASSERT_EQ(Vemo_AutoReadSocialSecurityCardID(handle, 0, 0, card_no.get()), 0);
    EXPECT_EQ(card_no.first(9), ascii("C12345678"));
    EXPECT_TRUE(card_no.untouched_from(9));
    frames = take_frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[2], command_frame('9', '3', hex("00 07 00 A4 02 00 02 EF 05")));
    EXPECT_EQ(frames[3], command_frame('9', '3', hex("00 05 00 B2 07 04 0B")));
    EXPECT_EQ(frames[4], command_frame('9', '1')) << "powered off at the end";
    EXPECT_FALSE(powered());

    // Both: the card activated twice, 100 ms between the flows.
    h = Holder{};
    card_no = Guarded(9);
    ms = elapsed_ms([&] {
        ASSERT_EQ(Vemo_AutoReadSocialSecurityInfoAndCardID(
                      handle, 0, 0, h.number.get(), h.name.get(), h.gender.get(), h.nation.get(),
                      h.place.get(), h.date.get(), card_no.get()),
                  0);
    });
    EXPECT_GE(ms, 90 + 100 + 90);
    EXPECT_EQ(h.name.first(4), kName);
    EXPECT_EQ(card_no.first(9), ascii("C12345678"));
    EXPECT_EQ(take_frames().size(), 9u);
}

TEST_F(SocialSecurityTest, AutomaticReadsOfAT1Card) {
    feed('2', "social-security-t1");
    take_frames();
    ASSERT_EQ(info(Vemo_AutoReadSocialSecurityInfo), 0);
    EXPECT_TRUE(h.untouched());
    auto frames = take_frames();
    ASSERT_EQ(frames.size(), 1u) << "the activation only";
    EXPECT_TRUE(powered()) << "not powered off";

    Guarded card_no(9);
    ASSERT_EQ(Vemo_AutoReadSocialSecurityCardID(handle, 0, 0, card_no.get()), 0);
    EXPECT_TRUE(card_no.untouched());
    frames = take_frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], command_frame('9', '1'));
    EXPECT_FALSE(powered());
}

TEST_F(SocialSecurityTest, AutomaticReadsStopAtTheFirstFailure) {
    // No card: the activation's error; the card-number flow powers off all the same.
    EXPECT_EQ(info(Vemo_AutoReadSocialSecurityInfo), 0x03);
    Guarded card_no(9);
    take_frames();
    EXPECT_EQ(Vemo_AutoReadSocialSecurityCardID(handle, 0, 0, card_no.get()), 0x03);
    auto frames = take_frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], command_frame('9', '1'));
    // A bank card has no social-security application: 1 after the selection.
    feed('2', "bank-debit");
    EXPECT_EQ(info(Vemo_AutoReadSocialSecurityInfo), 1);
    EXPECT_TRUE(h.untouched());
    EXPECT_EQ(take_frames().size(), 2u);
    EXPECT_EQ(Vemo_AutoReadSocialSecurityCardID(handle, 0, 0, card_no.get()), 1);
    EXPECT_TRUE(card_no.untouched());
}

TEST_F(SocialSecurityTest, TerminalAuthenticatesWithTheSecurityModule) {
    control("sam put 1 sam-social-security");
    feed('2', "social-security");
    activate();
    // The card ID: the last eight bytes of the answer-to-reset.
    const Bytes id(atr + atr_len - 8, atr + atr_len);
    Bytes r = apdu(hex("00 A4 04 00 0F 73 78 31 2E 73 68 2E C9 E7 BB E1 B1 A3 D5 CF"));
    ASSERT_EQ(Bytes(r.end() - 2, r.end()), hex("90 00"));
    ASSERT_EQ(Vemo_SelectSimSlot(handle, 0, 0, '0', record_buffer()), 0);
    unsigned char type = 0, sam_atr[254], sam_len = 0;
    ASSERT_EQ(Vemo_SimCardActivate(handle, 0, 0, &type, sam_atr, &sam_len, record_buffer()), 0);

    // One attempt: the card's challenge, the module's process key and cryptogram, the card's
    // verdict.
    auto attempt = [&](const char* area_and_letters) {
        const Bytes challenge_answer = apdu(hex("00 84 00 00 08"));
        EXPECT_EQ(challenge_answer.size(), 10u);
        const Bytes challenge(challenge_answer.begin(), challenge_answer.begin() + 8);
        EXPECT_EQ(apdu(hex("00 A4 00 00 02 DF 01"), true), hex("90 00"));
        Bytes derive = hex("BF DE 48 4D 18");
        derive.insert(derive.end(), id.begin(), id.end());
        const Bytes area = ascii(area_and_letters);
        derive.insert(derive.end(), area.begin(), area.end());
        derive.insert(derive.end(), challenge.begin(), challenge.end());
        EXPECT_EQ(apdu(derive, true), hex("90 00"));
        Bytes encrypt = hex("80 FA 00 00 08");
        encrypt.insert(encrypt.end(), challenge.begin(), challenge.end());
        const Bytes cryptogram = apdu(encrypt, true);
        EXPECT_EQ(cryptogram.size(), 10u);
        EXPECT_EQ(Bytes(cryptogram.end() - 2, cryptogram.end()), hex("90 00"));
        Bytes authenticate = hex("00 82 00 07 11");
        authenticate.insert(authenticate.end(), cryptogram.begin(), cryptogram.begin() + 8);
        authenticate.insert(authenticate.end(), challenge.begin(), challenge.end());
        authenticate.push_back(0x01);
        return std::make_pair(apdu(authenticate), authenticate);
    };
    auto [verdict, command] = attempt("310100SH");
    EXPECT_EQ(verdict, hex("90 00"));
    EXPECT_EQ(apdu(command), hex("69 85")) << "a challenge serves one attempt";
    // Another area's key: refused, one try less.
    EXPECT_EQ(attempt("310200SH").first, hex("63 C2"));
    EXPECT_EQ(attempt("310100SH").first, hex("90 00")) << "the tries count again from 3";
    // The module derives nothing from malformed data, and encrypts only with a process key.
    EXPECT_EQ(apdu(hex("00 A4 00 00 02 DF 01"), true), hex("90 00"));
    EXPECT_EQ(apdu(hex("80 FA 00 00 08 01 02 03 04 05 06 07 08"), true), hex("69 85"));
    EXPECT_EQ(apdu(hex("BF DE 48 4D 08 01 02 03 04 05 06 07 08"), true), hex("67 00"));
}

}  // namespace
}  // namespace vemo::test
