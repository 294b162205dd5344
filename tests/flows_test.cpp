// The driver's payment-card flows against the virtual cards' payment applications: the step
// exports, the card-number read through fincard with the driver's callbacks (contact station and
// RF field), the transaction flows fincard runs on those callbacks, and the ID-card number.
#include <unistd.h>
#include <cstdio>
#include <fstream>

#include "card_test_helpers.h"
#include "fincard/api.h"
#include "sim/cards/card.h"
#include "sim/cards/cpu_card.h"
#include "sim/cards/pboc_app.h"

namespace vemo::test {
namespace {

using nlohmann::json;

const Bytes kDebitTrack2 = hex("62 22 58 01 23 45 67 89 01 7D 30 12 22 01 23 45 67 89");
const Bytes kCreditTrack2 = hex("62 58 09 12 34 56 78 94 D2 81 22 01 00 00 00 0F");

// The APDU a contact-station command frame carries (Cm "9", Pm "3"); empty for other frames.
Bytes apdu_of(const Bytes& frame) {
    if (frame.size() < 9 || frame[3] != '9' || frame[4] != '3') return {};
    return Bytes(frame.begin() + 7, frame.end() - 2);
}

// The APDUs of the contact-station frames among `frames`, and the other commands as "Cm Pm".
std::vector<Bytes> apdus(const std::vector<Bytes>& frames) {
    std::vector<Bytes> out;
    for (const Bytes& f : frames)
        out.push_back(f.size() > 4 && f[3] == '9' && f[4] == '3' ? apdu_of(f) : Bytes{f[3], f[4]});
    return out;
}

bool bcd(const Bytes& b) {
    for (auto v : b)
        if ((v >> 4) > 9 || (v & 0x0F) > 9) return false;
    return true;
}

class FlowTest : public CardTest {
  protected:
    int read_number(bool rf = false) {
        number = Guarded(36);
        number_len = -7;
        return (rf ? Vemo_TypeAReadICCardNum : Vemo_ReadICCardNum)(handle, 0, 0, &number_len,
                                                                   number.get());
    }
    Bytes card_number() const { return number.first(static_cast<std::size_t>(number_len)); }
    // A T=0 APDU at the station; its response.
    Bytes t0(const std::string& command) { return t0(hex(command)); }
    Bytes t0(const Bytes& c) {
        unsigned char r[300];
        int n = 0;
        EXPECT_EQ(Vemo_CpuT0Apdu(handle, 0, 0, static_cast<int>(c.size()), c.data(), r, &n,
                                 record_buffer()),
                  0);
        return Bytes(r, r + n);
    }
    void activate() {
        unsigned char type = 0, atr[254], len = 0;
        ASSERT_EQ(Vemo_CpuCardActivate(handle, 0, 0, &type, atr, &len, record_buffer()), 0);
    }
    // An online transaction through the payment engine: the ARQC, then the issuer's answer with
    // `response_code`; the final cryptogram's CID from field 55 (-1 when a step fails).
    int online_transaction(std::uint8_t amount_low, const char* response_code) {
        const unsigned char amount[6] = {0, 0, 0, 0, 0x12, amount_low};
        unsigned char field55[FINCARD_FIELD55_MAX];
        int len = 0;
        if (pboc_genarqc(0x00, amount, field55, &len) != 0 ||
            pboc_arqcexeicscript(response_code, "910A00112233445566778899", field55, &len) != 0)
            return -1;
        EXPECT_EQ(Bytes(field55 + 11, field55 + 14), hex("9F 27 01"));
        return field55[14];
    }
    json debit_application(const json& file) {
        return file["contact"]["applet"]["mf"]["dfs"][1]["application"];
    }
    void feed_card(char mode, const std::string& id) {
        card_id = id;
        feed(mode, id);
    }

    Guarded number{36};
    int number_len = -7;
    std::string card_id;
};

TEST_F(FlowTest, CardNumberReadSendsTheEngineApdusByteForByte) {
    feed_card('2', "bank-debit");
    ASSERT_EQ(read_number(), 0);
    EXPECT_EQ(card_number(), kDebitTrack2);
    EXPECT_TRUE(number.untouched_from(kDebitTrack2.size()));
    const std::vector<Bytes> expected = {
        {'9', '0'},  // activation
        hex("00 A4 04 00 0E 31 50 41 59 2E 53 59 53 2E 44 44 46 30 31"),
        hex("00 B2 01 0C 00"),  // directory record: SFI 1
        hex("00 A4 04 00 08 A0 00 00 03 33 01 01 01"),
        // PDOL 9F7A 01, 9F02 06, 5F2A 02: 00, no amount, 01 56.
        hex("80 A8 00 00 0B 83 09 00 00 00 00 00 00 00 01 56 00"),
        hex("00 B2 01 0C 00"),  // AFL 08 01 02 00
        hex("00 B2 02 0C 00"),
        hex("00 B2 01 14 00"),  // 10 01 01 01
        hex("00 B2 01 1C 00"),  // 18 01 01 00
        hex("80 CA 9F 36 00"),
    };
    EXPECT_EQ(apdus(take_frames()), expected);
    // The frames go without address whatever the caller asked for.
    ASSERT_EQ(Vemo_ReadICCardNum(handle, 1, 5, &number_len, number.get()), 0);
    for (const Bytes& f : take_frames())
        EXPECT_EQ(f[3] == '9' || f[3] == '1', true) << "no address byte before Cm";
    // The card stays powered.
    EXPECT_EQ(state()["contact_station"]["powered"], true);
}

TEST_F(FlowTest, CallbacksStayRegisteredForTheEnginesOtherFlows) {
    feed_card('2', "bank-debit");
    ASSERT_EQ(read_number(), 0);
    take_frames();
    // Another host of the engine uses the same callbacks, on the same port.
    int len = 0;
    unsigned char no[36];
    ASSERT_EQ(pboc_readiccardNum(&len, no), 0);
    EXPECT_EQ(Bytes(no, no + len), kDebitTrack2);
    EXPECT_EQ(take_frames().size(), 10u);
    unsigned char balance[6] = {};
    ASSERT_EQ(pboc_electronicbalance(balance), 0);
    EXPECT_EQ(Bytes(balance, balance + 6), hex("00 00 00 01 23 45"));
}

// The power-on callback reports the answer-to-reset's length to the engine.
std::string g_log;
void FINCARD_STDCALL keep_log(const char* source, int level, const char* text) {
    g_log += std::string(source) + " " + std::to_string(level) + " " + text + "\n";
}

TEST_F(FlowTest, PowerOnCallbackStoresTheAtrLength) {
    feed_card('2', "bank-debit");
    pboc_setcallback("pboc_writelog", reinterpret_cast<void*>(keep_log));
    ASSERT_EQ(read_number(), 0);
    pboc_setcallback("pboc_writelog", nullptr);
    EXPECT_NE(g_log.find("callback_poweron return 0: Recvlen = [13], Recv Atr: "
                         "[3B690000805756454D4F444201]"),
              std::string::npos)
        << g_log;
}

TEST_F(FlowTest, CardThatOffersEveryAnswerWithGetResponse) {
    feed_card('2', "bank-credit");
    ASSERT_EQ(read_number(), 0);
    EXPECT_EQ(card_number(), kCreditTrack2);
    const auto sent = apdus(take_frames());
    // SELECT answered 61 1C, then GET RESPONSE for it; the same for the application and GPO.
    ASSERT_GE(sent.size(), 8u);
    EXPECT_EQ(sent[2], hex("00 C0 00 00 1C"));
    EXPECT_EQ(sent[4], hex("00 A4 04 00 08 A0 00 00 03 33 01 01 02"));
    EXPECT_EQ(Bytes(sent[5].begin(), sent[5].begin() + 4), hex("00 C0 00 00"));
    EXPECT_EQ(Bytes(sent[6].begin(), sent[6].begin() + 7), hex("80 A8 00 00 12 83 10"));
    EXPECT_EQ(Bytes(sent[7].begin(), sent[7].begin() + 4), hex("00 C0 00 00"));

    // The step exports take only 90 00: this card's SELECT answers 61xx.
    EXPECT_EQ(Vemo_SelectPSE(handle, 0, 0), 1);
    // Its cryptogram goes by GET RESPONSE too.
    const unsigned char amount[6] = {0, 0, 0, 0, 0x10, 0x00};
    unsigned char field55[FINCARD_FIELD55_MAX];
    int field55_len = 0;
    take_frames();
    ASSERT_EQ(pboc_genarqc(0x00, amount, field55, &field55_len), 0);
    EXPECT_EQ(field55_len, 108);
    const auto arqc = apdus(take_frames());
    ASSERT_GE(arqc.size(), 2u);
    EXPECT_EQ(Bytes(arqc.back().begin(), arqc.back().end()), hex("00 C0 00 00 20"));
}

TEST_F(FlowTest, ApplicationFoundByTheFirstRetry) {
    feed_card('2', "bank-aid-retry");
    ASSERT_EQ(read_number(), 0);
    EXPECT_EQ(card_number(), hex("62 22 58 09 87 65 43 21 00 9D 29 06 22 01 00 00 00 0F"));
    const auto sent = apdus(take_frames());
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent[3], hex("00 A4 04 00 08 A0 00 00 03 33 01 01 01"));
    EXPECT_EQ(sent[4], hex("00 A4 04 00 08 A0 00 00 03 33 01 01 02"));
    // The step export selects the directory's AID only.
    activate();
    EXPECT_EQ(Vemo_SelectADFFile(handle, 0, 0), 1);
}

TEST_F(FlowTest, StepExportsOnTheDebitCard) {
    feed_card('2', "bank-debit");
    activate();
    take_frames();
    EXPECT_EQ(Vemo_SelectPSE(handle, 0, 0), 0);
    EXPECT_EQ(Vemo_ReadPSEDirFile(handle, 0, 0), 0);
    EXPECT_EQ(Vemo_SelectADFFile(handle, 0, 0), 0);
    EXPECT_EQ(Vemo_GPOCMD(handle, 0, 0), 0);
    Guarded pan(19);
    int digits = -7;
    EXPECT_EQ(Vemo_ReadRecordFile(handle, 0, 0, &digits, pan.get()), 0);
    EXPECT_EQ(digits, 19);
    EXPECT_EQ(pan.first(10), hex("62 22 58 01 23 45 67 89 01 7D"));
    EXPECT_TRUE(pan.untouched_from(10));
    const std::vector<Bytes> expected = {
        hex("00 A4 04 00 0E 31 50 41 59 2E 53 59 53 2E 44 44 46 30 31"),
        hex("00 B2 01 0C 00"),
        hex("00 A4 04 00 08 A0 00 00 03 33 01 01 01"),
        hex("80 A8 00 00 0B 83 09 01 00 00 00 00 04 00 01 56"),
        hex("00 B2 01 0C 00"),
    };
    EXPECT_EQ(apdus(take_frames()), expected);

    // The card's refusals: 1; the command's failures: their code.
    EXPECT_EQ(Vemo_SelectPSE(nullptr, 0, 0), -101);
    EXPECT_EQ(Vemo_GPOCMD(handle, 1, 9), -201);
    control("fault data 00026A82");
    EXPECT_EQ(Vemo_SelectADFFile(handle, 0, 0), 1);
    control("fault data 000190");
    EXPECT_EQ(Vemo_ReadPSEDirFile(handle, 0, 0), 1) << "one byte is no status word";
    control("fault negative 0x22");
    EXPECT_EQ(Vemo_GPOCMD(handle, 0, 0), 0x22);
    Vemo_CpuCardPowerOff(handle, 0, 0, record_buffer());
    EXPECT_EQ(Vemo_SelectPSE(handle, 0, 0), 0x22) << "not activated";
}

TEST_F(FlowTest, RecordWalkStaysInsideTheResponseAndPan) {
    feed_card('2', "bank-debit");
    activate();
    struct Case {
        const char* response;  // response data and SW1 SW2
        int result;
        int digits;
        const char* pan;  // the bytes written
    };
    const Case cases[] = {
        // 18 digits: the separator in the high nibble of the tenth byte ends the walk.
        {"70 0E 57 0C 62 22 58 01 23 45 67 89 01 D2 41 21 90 00", 0, 18,
         "62 22 58 01 23 45 67 89 01"},
        // Before the tag, a byte 0x57 with its length byte past the data does not count.
        {"70 0C 5F 20 01 41 57 07 62 22 58 01 2D 33 90 00", 0, 9, "62 22 58 01 2D"},
        // A length beyond the response: the walk ends with the data.
        {"70 08 57 FF 62 22 58 01 23 45 90 00", 0, 12, "62 22 58 01 23 45"},
        // No separator in 40 value bytes: no more than the 19 bytes Pan holds.
        {"70 2A 57 28 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 "
         "11 "
         "11 11 11 11 11 11 11 11 11 11 11 11 11 11 90 00",
         0, 38, "11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11"},
        // No tag 57: the data from its start.
        {"12 34 5D 90 00", 0, 5, "12 34 5D"},
        {"90 00", 0, 0, ""},
        {"70 0E 57 0C 62 22 58 01 23 45 67 89 01 D2 41 21 6A 83", 1, -7, ""},
    };
    for (const Case& c : cases) {
        const Bytes response = hex(c.response);
        char fault[700];
        std::snprintf(fault, sizeof fault, "fault data %04zX", response.size());
        std::string line = fault;
        for (auto b : response) {
            std::snprintf(fault, sizeof fault, "%02X", b);
            line += fault;
        }
        control(line);
        Guarded pan(19);
        int digits = -7;
        EXPECT_EQ(Vemo_ReadRecordFile(handle, 0, 0, &digits, pan.get()), c.result) << c.response;
        EXPECT_EQ(digits, c.digits) << c.response;
        const Bytes expected = hex(c.pan);
        EXPECT_EQ(pan.first(expected.size()), expected) << c.response;
        EXPECT_TRUE(pan.untouched_from(expected.size())) << c.response;
    }
    int digits = 0;
    EXPECT_EQ(Vemo_ReadRecordFile(handle, 0, 0, &digits, nullptr), -201);
    EXPECT_EQ(Vemo_ReadRecordFile(nullptr, 0, 0, &digits, nullptr), -101);
}

TEST_F(FlowTest, CryptogramFromTheCardsKeyOverTheTransactionData) {
    feed_card('2', "bank-debit");
    ASSERT_EQ(read_number(), 0);  // registers the callbacks; the ATC counts to 18
    take_frames();
    const unsigned char amount[6] = {0, 0, 0, 0, 0x01, 0x00};
    unsigned char field55[FINCARD_FIELD55_MAX];
    int len = 0;
    ASSERT_EQ(pboc_genarqc(0x00, amount, field55, &len), 0);
    ASSERT_EQ(len, 108);
    const Bytes f(field55, field55 + len);
    const auto sent = apdus(take_frames());
    ASSERT_FALSE(sent.empty());
    // GENERATE AC asking for an ARQC over CDOL1's 52 bytes.
    const Bytes& gen_ac = sent.back();
    ASSERT_EQ(gen_ac.size(), 5u + 52);
    EXPECT_EQ(Bytes(gen_ac.begin(), gen_ac.begin() + 5), hex("80 AE 80 00 34"));
    const Bytes data(gen_ac.begin() + 5, gen_ac.end());
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 6), hex("00 00 00 00 01 00"));
    const Bytes date(data.begin() + 21, data.begin() + 24),
        time(data.begin() + 29, data.begin() + 32);
    EXPECT_TRUE(bcd(date) && date[1] >= 0x01 && date[1] <= 0x12 && date[2] >= 0x01 &&
                date[2] <= 0x31);
    EXPECT_TRUE(bcd(time) && time[0] <= 0x23 && time[1] <= 0x59 && time[2] <= 0x59);

    // Field 55: the ARQC (CID 80), the ATC of this transaction (19), the card's cryptogram.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 3), hex("9F 26 08"));
    EXPECT_EQ(Bytes(f.begin() + 11, f.begin() + 15), hex("9F 27 01 80"));
    EXPECT_EQ(Bytes(f.begin() + 15, f.begin() + 25), hex("9F 10 13 07 01 01 03 A0 00 00"));
    const Bytes atc_tag = hex("9F 36 02");
    const auto atc_at = std::search(f.begin(), f.end(), atc_tag.begin(), atc_tag.end());
    ASSERT_NE(atc_at, f.end());
    EXPECT_EQ(Bytes(atc_at + 3, atc_at + 5), hex("00 13"));
    vemo::sim::crypto::Key key{};
    const Bytes k = hex("A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF");
    std::copy(k.begin(), k.end(), key.begin());
    const std::uint8_t cvr[4] = {0x03, 0xA0, 0x00, 0x00};
    const auto ac = vemo::sim::pboc::application_cryptogram(key, 0x13, data, cvr);
    EXPECT_EQ(Bytes(f.begin() + 3, f.begin() + 11), Bytes(ac.begin(), ac.end()));

    // Another amount, another counter: another cryptogram.
    ASSERT_EQ(pboc_genarqc(0x00, amount, field55, &len), 0);
    EXPECT_NE(Bytes(field55 + 3, field55 + 11), Bytes(f.begin() + 3, f.begin() + 11));
    // The counter persists with the card.
    EXPECT_EQ(debit_application(saved(card_id))["atc"], 20);
}

TEST_F(FlowTest, CompletedTransactionGoesToTheLog) {
    feed_card('2', "bank-debit");
    ASSERT_EQ(read_number(), 0);
    char text[FINCARD_TRADE_RECORD_MAX];
    ASSERT_EQ(pboc_gettraderecord(text), 0);
    const std::string before = text;
    ASSERT_EQ(before.size(), 5u + 2 * 107) << before;
    EXPECT_EQ(before.substr(0, 5), "02107");
    EXPECT_EQ(before.substr(5, 16), "P012000000002000");
    EXPECT_NE(before.find("W020VEMO TEST SHOP      X00500016"), std::string::npos) << before;

    // An ARQC, the issuer's approval, the card's TC: a new newest entry.
    EXPECT_EQ(online_transaction(0x34, "00"), 0x40) << "a TC";
    ASSERT_EQ(pboc_gettraderecord(text), 0);
    const std::string after = text;
    ASSERT_EQ(after.size(), 5u + 3 * 107) << after;
    EXPECT_EQ(after.substr(0, 5), "03107");
    EXPECT_EQ(after.substr(5, 16), "P012000000001234");
    EXPECT_EQ(after.substr(5 + 107 - 9, 9), "X00500019") << "the transaction's counter";
    EXPECT_EQ(after.substr(5 + 107), before.substr(5));
    // The log is the card's file: saved with it.
    const json log = saved(card_id)["contact"]["applet"]["mf"]["dfs"][1]["efs"][3];
    EXPECT_EQ(log["sfi"], 11);
    EXPECT_EQ(log["records"].size(), 3u);
}

TEST_F(FlowTest, CardNumberOverTheRfField) {
    // The antenna reaches the card at the IC-card position.
    feed_card('2', "bank-debit");
    ASSERT_EQ(read_number(true), 0);
    EXPECT_EQ(card_number(), kDebitTrack2);
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(frames[0], command_frame('G', '0'));
    // Every APDU with the Link byte 0x00 (the engine's reserved argument), without address:
    // the whole frame on the wire, STX to BCC.
    EXPECT_EQ(frames[1], hex("02 00 18 47 33 00 00 13 00 A4 04 00 0E 31 50 41 59 2E 53 59 "
                             "53 2E 44 44 46 30 31 03 B7"));
    EXPECT_EQ(frames[1], command_frame('G', '3',
                                       hex("00 00 13 00 A4 04 00 0E 31 50 41 59 2E 53 59 "
                                           "53 2E 44 44 46 30 31")));
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i][3], 'G');
        EXPECT_EQ(frames[i][5], 0x00);
    }
    // fincard's flows go on over the field: a cryptogram.
    const unsigned char amount[6] = {0, 0, 0, 0, 0x01, 0x00};
    unsigned char field55[FINCARD_FIELD55_MAX];
    int len = 0;
    ASSERT_EQ(pboc_genarqc(0x00, amount, field55, &len), 0);
    EXPECT_EQ(len, 108);
    // A card that is not in the field: the unit's error comes back through the engine.
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '4', record_buffer()), 0);
    EXPECT_EQ(read_number(true), 0x03);
    EXPECT_EQ(number_len, -7);
    EXPECT_TRUE(number.untouched());
}

TEST_F(FlowTest, CardNumberArguments) {
    EXPECT_EQ(Vemo_ReadICCardNum(nullptr, 0, 0, &number_len, number.get()), -101);
    EXPECT_EQ(Vemo_TypeAReadICCardNum(handle, 0, 0, nullptr, number.get()), -201);
    EXPECT_EQ(Vemo_ReadICCardNum(handle, 0, 0, &number_len, nullptr), -201);
    EXPECT_TRUE(take_frames().empty());
    // No card: the activation's error, low 8 bits as the engine keeps them.
    EXPECT_EQ(read_number(), 0x03);
}

TEST_F(FlowTest, IdCardNumberAsTenDigits) {
    ASSERT_EQ(Vemo_EnterCard(handle, 0, 0, '6', record_buffer()), 0);
    control("insert id-card");
    take_frames();
    char id[16];
    std::memset(id, 'x', sizeof id);
    ASSERT_EQ(Vemo_GetIdCardNo(handle, 0, 0, id, record_buffer()), 0);
    EXPECT_EQ(std::string(id), "0000123456");
    EXPECT_EQ(id[11], 'x');
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], command_frame('H', '0'));
    EXPECT_NE(rec().find("RX: 02 00 07 50 48 30 00 01 E2 40 "), std::string::npos) << rec();

    control("fault data FFFFFFFF");
    ASSERT_EQ(Vemo_GetIdCardNo(handle, 0, 0, id, record_buffer()), 0);
    EXPECT_EQ(std::string(id), "4294967295");
    std::memset(id, 'x', sizeof id);
    control("fault data 01E240");
    EXPECT_EQ(Vemo_GetIdCardNo(handle, 0, 0, id, record_buffer()), -109);
    EXPECT_EQ(id[0], 'x');
    take_frames();
    EXPECT_EQ(Vemo_GetIdCardNo(handle, 0, 0, nullptr, record_buffer()), -201);
    EXPECT_EQ(Vemo_GetIdCardNo(handle, 1, 9, id, record_buffer()), -201);
    EXPECT_EQ(Vemo_GetIdCardNo(nullptr, 0, 0, id, record_buffer()), -101);
    EXPECT_TRUE(take_frames().empty());
    control("fault negative 0x03");
    EXPECT_EQ(Vemo_GetIdCardNo(handle, 0, 0, id, record_buffer()), 3);
}

TEST_F(FlowTest, PaymentApplicationRefusesWhatATerminalMustNotSend) {
    feed_card('2', "bank-debit");
    activate();
    t0("00 A4 04 00 08 A0 00 00 03 33 01 01 01");
    // GENERATE AC before the processing options; GPO data that does not match the PDOL.
    EXPECT_EQ(t0("80 AE 80 00 02 00 00"), hex("69 85"));
    EXPECT_EQ(t0("80 A8 00 00 0A 83 08 00 00 00 00 00 00 00 01"), hex("67 00"));
    EXPECT_EQ(t0("80 A8 00 00 0B 83 09 00 00 00 00 00 00 00 01 56"),
              hex("80 0E 18 00 08 01 02 00 10 01 01 01 18 01 01 00 90 00"));
    EXPECT_EQ(t0("80 AE 80 00 02 00 00"), hex("67 00")) << "CDOL1 asks for 52 bytes";
    Bytes gen = hex("80 AE 40 00 34");
    gen.resize(5 + 52, 0x00);
    const Bytes first = t0(gen);
    ASSERT_EQ(first.size(), 34u);
    EXPECT_EQ(first[2], 0x80) << "asked for a TC, the online-only card gives an ARQC";
    // The second GENERATE AC may not ask for another ARQC; its data follow CDOL2 (21 bytes).
    gen = hex("80 AE 80 00 15");
    gen.resize(5 + 21, 0x00);
    EXPECT_EQ(t0(gen), hex("69 85"));
    EXPECT_EQ(t0("80 A8 00 00 0B 83 09 00 00 00 00 00 00 00 01 56"), hex("69 85"))
        << "the processing options are given once per selection";
    EXPECT_EQ(t0("80 CA 9F 79 00"), hex("9F 79 06 00 00 00 01 23 45 90 00"));
    EXPECT_EQ(t0("80 CA 9F 4F 00").size(), 3u + 25 + 2);
    EXPECT_EQ(t0("80 CA 9F 99 00"), hex("6A 88"));
}

TEST_F(FlowTest, SecondCryptogramFollowsTheAuthorisationResponseCode) {
    feed_card('2', "bank-debit");
    activate();
    // The TC asked for in the second GENERATE AC, with the response code CDOL2 begins with.
    const auto cid_of_second = [&](const std::string& code) {
        t0("00 A4 04 00 08 A0 00 00 03 33 01 01 01");
        t0("80 A8 00 00 0B 83 09 00 00 00 00 00 00 00 01 56");
        Bytes gen = hex("80 AE 80 00 34");
        gen.resize(5 + 52, 0x00);
        EXPECT_EQ(t0(gen).size(), 34u) << "the ARQC";
        gen = hex("80 AE 40 00 15");
        gen.insert(gen.end(), code.begin(), code.end());
        gen.resize(5 + 21, 0x00);
        const Bytes second = t0(gen);
        EXPECT_EQ(second.size(), 34u) << code;
        return second.size() == 34 ? int{second[2]} : -1;
    };
    EXPECT_EQ(cid_of_second("00"), 0x40) << "approved: TC";
    EXPECT_EQ(cid_of_second("11"), 0x40);
    EXPECT_EQ(cid_of_second("05"), 0x00) << "declined: AAC";
    EXPECT_EQ(cid_of_second("51"), 0x00);
    EXPECT_EQ(cid_of_second("Z3"), 0x00) << "not approved by the issuer";

    // Through the payment engine: a declined answer gives an AAC in field 55.
    ASSERT_EQ(read_number(), 0);
    EXPECT_EQ(online_transaction(0x00, "05"), 0x00) << "an AAC";
}

// A payment card at the contacts, straight from its card file (no unit): reset, then T=0 APDUs.
class PaymentChip {
  public:
    explicit PaymentChip(const json& file) {
        std::string error;
        card_ = vemo::sim::Card::from_json(file, "", error);
        EXPECT_TRUE(card_) << error;
        chip_ = card_ ? dynamic_cast<vemo::sim::CpuChip*>(card_->contact.get()) : nullptr;
        EXPECT_NE(chip_, nullptr);
        if (chip_) {
            EXPECT_TRUE(chip_->reset('2'));
        }
    }
    Bytes operator()(const std::string& command) { return (*this)(hex(command)); }
    Bytes operator()(const Bytes& command) { return chip_ ? chip_->exchange(command) : Bytes{}; }
    json file() const { return card_->to_json(); }

  private:
    std::shared_ptr<vemo::sim::Card> card_;
    vemo::sim::CpuChip* chip_ = nullptr;
};

json fixture(const std::string& id) {
    std::ifstream in(std::string(VEMO_FIXTURE_DIR) + "/" + id + ".json");
    return json::parse(in);
}

const char kSelectDebit[] = "00 A4 04 00 08 A0 00 00 03 33 01 01 01";
const char kRightPin[] = "00 20 00 80 08 26 12 34 56 FF FF FF FF";  // the card file's 123456
const char kTries[] = "80 CA 9F 17 00";

TEST(PaymentApplication, OfflinePlaintextPinVerification) {
    PaymentChip card(fixture("bank-debit"));
    const Bytes selected = card(kSelectDebit);
    ASSERT_GE(selected.size(), 2u);
    ASSERT_EQ(Bytes(selected.end() - 2, selected.end()), hex("90 00"));
    EXPECT_EQ(card(kTries), hex("9F 17 01 03 90 00"));
    const std::pair<const char*, const char*> steps[] = {
        {kRightPin, "90 00"},
        {"00 20 00 80 08 26 65 43 21 FF FF FF FF", "63 C2"},  // wrong PIN
        {kTries, "9F 17 01 02 90 00"},
        {kRightPin, "90 00"},  // the right PIN sets the counter back to its limit
        {kTries, "9F 17 01 03 90 00"},
        // Refused before the PIN is compared, at no cost of a try.
        {"00 20 00 80 07 26 12 34 56 FF FF FF", "67 00"},  // wrong length
        {"00 20 00 80 09 26 12 34 56 FF FF FF FF FF", "67 00"},
        {"00 20 00 88 08 26 12 34 56 FF FF FF FF", "6A 86"},  // enciphered PIN: wrong P2
        {"00 20 01 80 08 26 12 34 56 FF FF FF FF", "6A 86"},  // wrong P1
        {"00 20 00 80 08 16 12 34 56 FF FF FF FF", "6A 80"},  // not format 2
        {"00 20 00 80 08 23 12 3F FF FF FF FF FF", "6A 80"},  // three digits
        {"00 20 00 80 08 26 12 34 5A FF FF FF FF", "6A 80"},  // not a digit
        {"00 20 00 80 08 26 12 34 56 FF FF FF F0", "6A 80"},  // filler not F
        {kTries, "9F 17 01 03 90 00"},
        // The right digits with a wrong count are another PIN; three wrong ones block it.
        {"00 20 00 80 08 24 12 34 FF FF FF FF FF", "63 C2"},
        {"00 20 00 80 08 27 12 34 56 0F FF FF FF", "63 C1"},
        {"00 20 00 80 08 26 00 00 00 FF FF FF FF", "63 C0"},
        {kTries, "9F 17 01 00 90 00"},
        {kRightPin, "69 83"},
        {"00 20 00 80 08 26 65 43 21 FF FF FF FF", "69 83"},
        {"00 20 00 80 07 26 12 34 56 FF FF FF", "67 00"},
    };
    for (const auto& [command, answer] : steps)
        EXPECT_EQ(card(command), hex(answer)) << command;

    // The counter is the card's: saved with it, and blocked until the issuer sets it back.
    json file = card.file();
    json& app = file["contact"]["applet"]["mf"]["dfs"][1]["application"];
    EXPECT_EQ(app["pin_tries"], 0);
    PaymentChip again(file);
    again(kSelectDebit);
    EXPECT_EQ(again(kRightPin), hex("69 83"));
    app["pin_tries"] = app["pin_try_limit"];
    PaymentChip unblocked(file);
    unblocked(kSelectDebit);
    EXPECT_EQ(unblocked(kRightPin), hex("90 00"));
}

TEST(PaymentApplication, OfflinePinInTheCardVerificationResults) {
    PaymentChip card(fixture("bank-debit"));
    const char* wrong = "00 20 00 80 08 26 65 43 21 FF FF FF FF";
    // CVR1 and CVR2 (issuer application data bytes 5 and 6) of the ARQC of a transaction with
    // `verifies` after its processing options.
    const auto cvr_after = [&](std::initializer_list<const char*> verifies) {
        card(kSelectDebit);
        card("80 A8 00 00 0B 83 09 00 00 00 00 00 00 00 01 56");
        for (const char* v : verifies)
            card(v);
        Bytes gen = hex("80 AE 80 00 34");
        gen.resize(5 + 52, 0x00);
        const Bytes ac = card(gen);
        EXPECT_EQ(ac.size(), 34u);
        return ac.size() == 34 ? Bytes{ac[17], ac[18]} : Bytes{};
    };
    EXPECT_EQ(cvr_after({}), hex("A0 00")) << "no offline PIN";
    EXPECT_EQ(cvr_after({kRightPin}), hex("A4 00")) << "verified";
    EXPECT_EQ(cvr_after({wrong}), hex("A6 00")) << "verified and failed";
    EXPECT_EQ(cvr_after({wrong, kRightPin}), hex("A4 00")) << "the last one counts";
    EXPECT_EQ(cvr_after({wrong, wrong, wrong}), hex("A6 40")) << "the try limit exceeded";
    EXPECT_EQ(cvr_after({}), hex("A0 40")) << "still blocked";
}

TEST(PaymentApplication, NoPinInTheCardFileNoVerification) {
    PaymentChip card(fixture("bank-aid-retry"));
    card("00 A4 04 00 08 A0 00 00 03 33 01 01 02");
    EXPECT_EQ(card(kRightPin), hex("6D 00"));
    EXPECT_EQ(card(kTries), hex("6A 88"));

    json file = fixture("bank-debit");
    json& app = file["contact"]["applet"]["mf"]["dfs"][1]["application"];
    for (const char* bad : {"123", "1234567890123", "12a4", ""}) {
        app["pin"] = bad;
        std::string error;
        EXPECT_FALSE(vemo::sim::Card::from_json(file, "", error)) << bad;
        EXPECT_NE(error.find("\"pin\""), std::string::npos) << error;
    }
    app["pin"] = "1234";
    app["pin_tries"] = 4;
    std::string error;
    EXPECT_FALSE(vemo::sim::Card::from_json(file, "", error));
    EXPECT_NE(error.find("\"pin_tries\""), std::string::npos) << error;
}

TEST(PaymentCardFile, TheAipMayAdvertiseOnlyWhatTheApplicationDoes) {
    std::ifstream in(std::string(VEMO_FIXTURE_DIR) + "/bank-debit.json");
    json card = json::parse(in);
    const std::string path =
        ::testing::TempDir() + "vemo-aip-" + std::to_string(getpid()) + ".json";
    // Cardholder verification and terminal risk management need nothing of the card; SDA, DDA,
    // issuer authentication and CDA need commands the application does not have.
    const std::pair<const char*, bool> cases[] = {
        {"18 00", true},  {"08 00", true},  {"7C 00", false},
        {"58 00", false}, {"1C 00", false}, {"19 00", false},
    };
    for (const auto& [aip, loads] : cases) {
        card["contact"]["applet"]["mf"]["dfs"][1]["application"]["aip"] = aip;
        std::ofstream(path, std::ios::trunc) << card.dump();
        vemo::sim::CardLibrary library;
        std::string error;
        EXPECT_EQ(library.load_file(path, error), loads) << aip << ": " << error;
        if (!loads) {
            EXPECT_NE(error.find("\"aip\" advertises"), std::string::npos) << error;
        }
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace vemo::test
