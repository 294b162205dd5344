// ISO 14443 Type A / Type B CPU cards: the APDU frame (Link, length, command), the bounds of
// the 600-byte frame, the dropped leading reply byte, and the cards end to end.
#include "rf_fixture.h"

namespace vemo::test {
namespace {

class Iso14443Test : public RfTest {
  protected:
    char* r() { return record_buffer(); }

    // One APDU to the Type A card; the response (data and status word) or the failing result.
    int apdu_a(const Bytes& command, Bytes& response, unsigned char link = '1') {
        response.assign(300, 0);
        int len = -1;
        const int rc =
            Vemo_TypeA_APDU(handle, 0, 0, link, command.data(), static_cast<int>(command.size()),
                            response.data(), &len, r());
        response.resize(rc == 0 ? static_cast<std::size_t>(len) : 0);
        return rc;
    }
};

Bytes status_word(const Bytes& response) {
    return response.size() < 2 ? Bytes{} : Bytes(response.end() - 2, response.end());
}

TEST_F(Iso14443Test, ApduFrameCarriesLinkLengthAndCommand) {
    const Bytes challenge = {0x00, 0x84, 0x00, 0x00, 0x08};
    unsigned char response[300];
    int len = 0;
    Vemo_TypeA_APDU(handle, 0, 0, '1', challenge.data(), 5, response, &len, r());
    EXPECT_EQ(only_frame(),
              command_frame('G', '3', {0x31, 0x00, 0x05, 0x00, 0x84, 0x00, 0x00, 0x08}));  // LEN 10
    Vemo_TypeB_APDU(handle, 0, 0, '0', challenge.data(), 5, response, &len, r());
    EXPECT_EQ(only_frame(),
              command_frame('H', '3', {0x30, 0x00, 0x05, 0x00, 0x84, 0x00, 0x00, 0x08}));
    const unsigned char pps[2] = {0x11, 0x05};
    Vemo_TypeB_PPSRequest(handle, 0, 0, pps, r());
    EXPECT_EQ(only_frame(), command_frame('H', '2', {0x11, 0x05}));
    Vemo_TypeB_Activate(handle, 0, 0, response, &len, r());
    EXPECT_EQ(only_frame(), command_frame('H', '0'));
    Vemo_TypeA_ReadATR(handle, 0, 0, response, &len, r());
    EXPECT_EQ(only_frame(), command_frame('G', '1'));
    Vemo_TypeA_Deselect(handle, 0, 0, r());
    EXPECT_EQ(only_frame(), command_frame('G', '4'));
    Vemo_TypeB_Halt(handle, 0, 0, r());
    EXPECT_EQ(only_frame(), command_frame('H', '5'));
}

TEST_F(Iso14443Test, CommandsThatDoNotFitTheFrameAreRefusedBeforeSending) {
    const Bytes big(600, 0x00);
    unsigned char response[300];
    int len = 77;
    for (int n : {591, 1000, -1}) {
        EXPECT_EQ(Vemo_TypeA_APDU(handle, 0, 0, '1', big.data(), n, response, &len, r()), -201);
        expect_nothing_sent();
    }
    EXPECT_EQ(len, 77);
    // The largest command fills the 600-byte frame exactly.
    Vemo_TypeA_APDU(handle, 0, 0, '1', big.data(), 590, response, &len, r());
    EXPECT_EQ(only_frame().size(), 600u);

    // With the address byte there is room for one byte less.
    vemo::sim::Simulator::Options addressed;
    addressed.unit.address = 2;
    start(addressed);
    EXPECT_EQ(Vemo_TypeB_APDU(handle, 1, 2, '1', big.data(), 590, response, &len, r()), -201);
    expect_nothing_sent();
    EXPECT_EQ(Vemo_TypeB_APDU(handle, 1, 2, '1', big.data(), 589, response, &len, r()), 0x03);
    EXPECT_EQ(only_frame().size(), 600u);
}

TEST_F(Iso14443Test, ApduReplyDropsTheUnitsLeadingByte) {
    field("typea-cpu");
    unsigned char response[300];
    std::fill(std::begin(response), std::end(response), 0xAA);
    int len = 77;
    const Bytes command = {0x00, 0x84, 0x00, 0x00, 0x08};
    auto exchange = [&] {
        return Vemo_TypeA_APDU(handle, 0, 0, '1', command.data(), 5, response, &len, r());
    };
    // A negative reply (the card is not activated yet) leaves the outputs as they were.
    EXPECT_EQ(exchange(), 0x03);
    EXPECT_EQ(len, 77);
    EXPECT_EQ(response[0], 0xAA);

    unsigned char ats[300];
    ASSERT_EQ(Vemo_TypeA_Activate(handle, 0, 0, ats, &len, r()), 0);
    // LEN 3 + 1 + 10: ten response bytes, the leading one not among them.
    control("fault data 0201020304050607089000");
    ASSERT_EQ(exchange(), 0);
    EXPECT_EQ(len, 10);
    EXPECT_EQ(Bytes(response, response + 11),
              (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x90, 0x00, 0xAA}));
    // A positive reply without even the leading byte (LEN 3): -109, nothing written.
    std::fill(std::begin(response), std::end(response), 0xAA);
    len = 77;
    control("fault data -");
    EXPECT_EQ(exchange(), -109);
    EXPECT_EQ(len, 77);
    EXPECT_EQ(response[0], 0xAA);
}

TEST_F(Iso14443Test, ActivationRepliesAndTheirBuffers) {
    unsigned char data[300];
    int len = 0;
    // 40 data bytes: within Type A's 300-byte reply buffer, beyond Type B's 30.
    const std::string forty = "fault data " + std::string(80, '5');
    field("typea-cpu");
    ASSERT_EQ(Vemo_TypeA_Activate(handle, 0, 0, data, &len, r()), 0);
    control(forty);
    ASSERT_EQ(Vemo_TypeA_ReadATR(handle, 0, 0, data, &len, r()), 0);
    EXPECT_EQ(len, 40);
    EXPECT_EQ(Bytes(data, data + 40), Bytes(40, 0x55));

    start({});
    field("typeb-cpu");
    ASSERT_EQ(Vemo_TypeB_Activate(handle, 0, 0, data, &len, r()), 0);
    EXPECT_EQ(Bytes(data, data + len),
              (Bytes{0x50, 0x1A, 0x2B, 0x3C, 0x4D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x71, 0x81}));
    control(forty);
    EXPECT_EQ(Vemo_TypeB_ReadATR(handle, 0, 0, data, &len, r()), -109);
    EXPECT_EQ(len, 12);
}

TEST_F(Iso14443Test, TypeACardAnswersApdusThroughItsApplet) {
    field("typea-cpu");
    unsigned char data[300];
    int len = 0;
    Bytes response;
    EXPECT_EQ(apdu_a({0x00, 0x84, 0x00, 0x00, 0x08}, response), 0x03);  // not activated yet
    ASSERT_EQ(Vemo_TypeA_Activate(handle, 0, 0, data, &len, r()), 0);
    const Bytes ats = {0x09, 0x78, 0x91, 0x70, 0x02, 0x56, 0x45, 0x4D, 0x4F};
    EXPECT_EQ(Bytes(data, data + len), ats);
    ASSERT_EQ(Vemo_TypeA_ReadATR(handle, 0, 0, data, &len, r()), 0);
    EXPECT_EQ(Bytes(data, data + len), ats);

    // 848 kbit/s is not in the ATS; 212 kbit/s both ways is.
    const unsigned char fast[2] = {0x11, 0x0F}, medium[2] = {0x11, 0x05};
    EXPECT_EQ(Vemo_TypeA_PPSRequest(handle, 0, 0, fast, r()), 0x04);
    ASSERT_EQ(Vemo_TypeA_PPSRequest(handle, 0, 0, medium, r()), 0);

    ASSERT_EQ(apdu_a({0x00, 0x84, 0x00, 0x00, 0x08}, response), 0);
    EXPECT_EQ(response.size(), 10u);
    EXPECT_EQ(status_word(response), (Bytes{0x90, 0x00}));
    // The unit's leading byte (the card's I-block PCB) is in the record, not in the response.
    EXPECT_NE(rec().find("50 47 33 02 "), std::string::npos) << rec();
    ASSERT_EQ(
        apdu_a({0x00, 0xA4, 0x04, 0x00, 0x06, 0xF0, 0x56, 0x45, 0x4D, 0x4F, 0x01, 0x00}, response),
        0);
    EXPECT_EQ(response, (Bytes{0x6F, 0x12, 0x84, 0x06, 0xF0, 0x56, 0x45, 0x4D, 0x4F, 0x01, 0xA5,
                               0x08, 0x50, 0x06, 0x54, 0x59, 0x50, 0x45, 0x2D, 0x41, 0x90, 0x00}));
    ASSERT_EQ(apdu_a({0x00, 0xB2, 0x02, 0x0C, 0x00}, response), 0);
    EXPECT_EQ(response, (Bytes{0x70, 0x05, 0x9F, 0x36, 0x02, 0x00, 0x2A, 0x90, 0x00}));
    // After the first APDU a PPS is out of place.
    EXPECT_EQ(Vemo_TypeA_PPSRequest(handle, 0, 0, medium, r()), 0x04);

    // Without link the command must fit one frame of the card (256 bytes less PCB and CRC).
    Bytes long_command = {0x00, 0xD6, 0x00, 0x00, 0xFF};
    long_command.resize(5 + 255, 0x11);
    EXPECT_EQ(apdu_a(long_command, response, '0'), 0x02);
    EXPECT_EQ(apdu_a(long_command, response, 0x00), 0x02);  // 0x00 is without link as well
    ASSERT_EQ(apdu_a(long_command, response, '1'), 0);      // the card's own answer
    EXPECT_NE(status_word(response), (Bytes{0x90, 0x00}));
    // A short command goes without link with either byte; other Link values are refused.
    ASSERT_EQ(apdu_a({0x00, 0xB2, 0x02, 0x0C, 0x00}, response, 0x00), 0);
    EXPECT_EQ(status_word(response), (Bytes{0x90, 0x00}));
    for (unsigned char link : {0x01, 0x32, 0x40, 0xFF})
        EXPECT_EQ(apdu_a({0x00, 0xB2, 0x02, 0x0C, 0x00}, response, link), 0x02) << int(link);

    // Deselect and halt end the session: a new activation is needed, and starts afresh.
    ASSERT_EQ(Vemo_TypeA_Deselect(handle, 0, 0, r()), 0);
    EXPECT_EQ(apdu_a({0x00, 0xB2, 0x02, 0x0C, 0x00}, response), 0x03);
    EXPECT_EQ(Vemo_TypeA_ReadATR(handle, 0, 0, data, &len, r()), 0x03);
    ASSERT_EQ(Vemo_TypeA_Activate(handle, 0, 0, data, &len, r()), 0);
    ASSERT_EQ(apdu_a({0x00, 0xB2, 0x02, 0x0C, 0x00}, response), 0);
    EXPECT_NE(status_word(response), (Bytes{0x90, 0x00}));  // the MF has no record file
    ASSERT_EQ(Vemo_TypeA_Halt(handle, 0, 0, r()), 0);
    EXPECT_EQ(apdu_a({0x00, 0x84, 0x00, 0x00, 0x08}, response), 0x03);
}

TEST_F(Iso14443Test, TypeBCardAnswersOnTheSharedCommandByte) {
    field("typeb-cpu");
    unsigned char data[64], response[300];
    int len = 0;
    ASSERT_EQ(Vemo_TypeB_Activate(handle, 0, 0, data, &len, r()), 0);
    EXPECT_EQ(len, 12);
    const Bytes select = {0x00, 0xA4, 0x04, 0x00, 0x06, 0xF0, 0x56, 0x45, 0x4D, 0x4F, 0x02};
    ASSERT_EQ(Vemo_TypeB_APDU(handle, 0, 0, '1', select.data(), 11, response, &len, r()), 0);
    EXPECT_EQ(Bytes(response, response + len), (Bytes{0x90, 0x00}));
    const Bytes read = {0x00, 0xB0, 0x81, 0x00, 0x00};
    ASSERT_EQ(Vemo_TypeB_APDU(handle, 0, 0, '1', read.data(), 5, response, &len, r()), 0);
    EXPECT_EQ(std::string(response, response + len - 2), "TYPE B CARD");
    // Type A commands do not reach a Type B card.
    EXPECT_EQ(Vemo_TypeA_Activate(handle, 0, 0, data, &len, r()), 0x03);
}

TEST_F(Iso14443Test, DualInterfaceCardRunsOneAppletForBothInterfaces) {
    // The bank card's payment directory, read over the contacts and over the RF field.
    const Bytes select_pse = {0x00, 0xA4, 0x04, 0x00, 0x0E, '1', 'P', 'A', 'Y', '.',
                              'S',  'Y',  'S',  '.',  'D',  'D', 'F', '0', '1'};
    const Bytes read_record = {0x00, 0xB2, 0x01, 0x0C, 0x00};
    ASSERT_EQ(Vemo_EnterCard(handle, 0, 0, '2', r()), 0);
    control("insert bank-debit");
    unsigned char type = 0, atr[300], atr_len = 0, response[300];
    int len = 0;
    ASSERT_EQ(Vemo_CpuCardActivate(handle, 0, 0, &type, atr, &atr_len, r()), 0);
    ASSERT_EQ(Vemo_CpuT0Apdu(handle, 0, 0, static_cast<int>(select_pse.size()), select_pse.data(),
                             response, &len, r()),
              0);
    ASSERT_EQ(Vemo_CpuT0Apdu(handle, 0, 0, 5, read_record.data(), response, &len, r()), 0);
    const Bytes contact_record(response, response + len);
    ASSERT_EQ(Vemo_CpuCardPowerOff(handle, 0, 0, r()), 0);

    unsigned char ats[300];
    ASSERT_EQ(Vemo_TypeA_Activate(handle, 0, 0, ats, &len, r()), 0);
    Bytes rf_record;
    ASSERT_EQ(apdu_a(select_pse, rf_record), 0);
    ASSERT_EQ(apdu_a(read_record, rf_record), 0);
    EXPECT_EQ(rf_record, contact_record);
    EXPECT_EQ(status_word(rf_record), (Bytes{0x90, 0x00}));
}

TEST_F(Iso14443Test, DualInterfaceCardOffersTheContactlessPaymentDirectoryInTheFieldOnly) {
    const Bytes select_ppse = cat({hex("00 A4 04 00 0E"), ascii("2PAY.SYS.DDF01"), hex("00")});
    const Bytes debit_entry =
        cat({hex("61 14 4F 08 A0 00 00 03 33 01 01 01 50 05"), ascii("DEBIT"), hex("87 01 01")});
    ASSERT_EQ(Vemo_EnterCard(handle, 0, 0, '2', r()), 0);
    control("insert bank-debit");
    unsigned char ats[300];
    int len = 0;
    ASSERT_EQ(Vemo_TypeA_Activate(handle, 0, 0, ats, &len, r()), 0);
    Bytes fci;
    ASSERT_EQ(apdu_a(select_ppse, fci), 0);
    // FCI: 6F {84 the name, A5 {BF0C {one directory entry 61 {4F AID, 50 label, 87 priority}}}}.
    EXPECT_EQ(fci, cat({hex("6F 2B 84 0E"), ascii("2PAY.SYS.DDF01"), hex("A5 19 BF 0C 16"),
                        debit_entry, hex("90 00")}));
    // The entry's application answers in the field, and the contact directory does too (the
    // engine's card-number flow over the field reads it).
    Bytes response;
    ASSERT_EQ(apdu_a(hex("00 A4 04 00 08 A0 00 00 03 33 01 01 01 00"), response), 0);
    EXPECT_EQ(status_word(response), hex("90 00"));
    ASSERT_EQ(apdu_a(cat({hex("00 A4 04 00 0E"), ascii("1PAY.SYS.DDF01"), hex("00")}), response),
              0);
    EXPECT_EQ(status_word(response), hex("90 00"));

    // At the contacts the card has no contactless directory.
    ASSERT_EQ(Vemo_TypeA_Halt(handle, 0, 0, r()), 0);
    unsigned char type = 0, atr[300], atr_len = 0, buf[300];
    ASSERT_EQ(Vemo_CpuCardActivate(handle, 0, 0, &type, atr, &atr_len, r()), 0);
    const Bytes contact_select(select_ppse.begin(), select_ppse.end() - 1);  // T=0: no Le
    ASSERT_EQ(Vemo_CpuT0Apdu(handle, 0, 0, static_cast<int>(contact_select.size()),
                             contact_select.data(), buf, &len, r()),
              0);
    EXPECT_EQ(Bytes(buf, buf + len), hex("6A 82"));
    // Nor by its right-truncated name.
    const Bytes partial = cat({hex("00 A4 04 00 04"), ascii("2PAY")});
    ASSERT_EQ(Vemo_CpuT0Apdu(handle, 0, 0, static_cast<int>(partial.size()), partial.data(), buf,
                             &len, r()),
              0);
    EXPECT_EQ(Bytes(buf, buf + len), hex("6A 82"));
}

}  // namespace
}  // namespace vemo::test
