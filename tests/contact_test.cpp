// Contact IC cards: the driver's CPU card, SIM slot, PC/SC and LED exports against the virtual
// unit's contact station and slots.

#include "card_test_helpers.h"
#include "sim/cards/cpu_card.h"

namespace vemo::test {
namespace {

const Bytes kBankAtr = hex("3B 69 00 00 80 57 56 45 4D 4F 44 42 01");
const Bytes kT1Atr = hex("3B 89 81 31 FE 45 56 45 4D 4F 54 31 43 52 44 A3");
const Bytes kSamAtr = hex("3B 6B 00 00 80 59 53 41 4D 56 45 4D 4F 30 31");

using ActivateFn = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char*, unsigned char*,
                           unsigned char*, char*);
using ApduFn = int (*)(VemoHandle, unsigned char, unsigned char, int, const unsigned char*,
                       unsigned char*, int*, char*);

const std::pair<const char*, ApduFn> kApduExports[] = {{"Vemo_CpuT0Apdu", Vemo_CpuT0Apdu},
                                                       {"Vemo_CpuT1Apdu", Vemo_CpuT1Apdu},
                                                       {"Vemo_SimT0Apdu", Vemo_SimT0Apdu},
                                                       {"Vemo_SimT1Apdu", Vemo_SimT1Apdu}};

class ContactTest : public CardTest {
  protected:
    // Activation into guarded outputs (type and length preset to 0xEE).
    int activate(ActivateFn fn = Vemo_CpuCardActivate) {
        atr = Guarded(254);
        type = len = 0xEE;
        return fn(handle, 0, 0, &type, atr.get(), &len, record_buffer());
    }
    int activate_at(unsigned char voltage, bool sim = false) {
        atr = Guarded(254);
        type = len = 0xEE;
        return (sim ? Vemo_SimCardActivateWithVoltage : Vemo_CpuCardActivateWithVoltage)(
            handle, 0, 0, voltage, &type, atr.get(), &len, record_buffer());
    }
    // An APDU into a guarded 300-byte response (ResponseLen preset to -7).
    int apdu(const std::string& command, ApduFn fn = Vemo_CpuT0Apdu) {
        const Bytes c = hex(command);
        response = Guarded(300);
        response_len = -7;
        return fn(handle, 0, 0, static_cast<int>(c.size()), c.data(), response.get(), &response_len,
                  record_buffer());
    }
    Bytes answer() const { return response.first(static_cast<std::size_t>(response_len)); }

    Guarded atr{254};
    unsigned char type = 0xEE, len = 0xEE;
    Guarded response{300};
    int response_len = -7;
};

TEST_F(ContactTest, PowerOnFramesAndVoltageCheck) {
    feed('2', "bank-debit");
    for (unsigned char v : {'0', '1', '2'}) {
        EXPECT_EQ(Vemo_IcCardPowerOn(handle, 0, 0, v, record_buffer()), v == '0' ? 4 : 0)
            << "the bank card takes 3.0 V and 5.0 V";
        const auto frames = take_frames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], command_frame('E', '0', {v}));
    }
    const Bytes frame = command_frame('E', '0', {'1'});
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 7), hex("02 00 03 45 30 31 03"));
    for (unsigned char v : {'3', '/'}) {
        EXPECT_EQ(Vemo_IcCardPowerOn(handle, 0, 0, v, record_buffer()), -201);
        EXPECT_EQ(Vemo_CpuCardActivateWithVoltage(handle, 0, 0, v, &type, atr.get(), &len,
                                                  record_buffer()),
                  -201);
        EXPECT_EQ(Vemo_SimCardActivateWithVoltage(handle, 0, 0, v, &type, atr.get(), &len,
                                                  record_buffer()),
                  -201);
    }
    EXPECT_TRUE(take_frames().empty());
    EXPECT_TRUE(atr.untouched());
}

TEST_F(ContactTest, ActivationFrameAndReplySplit) {
    feed('2', "bank-debit");
    ASSERT_EQ(activate(), 0);
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], hex("02 00 02 39 30 03 0A"));
    EXPECT_EQ(type, 0x30);
    EXPECT_EQ(len, 13);
    EXPECT_EQ(atr.first(13), kBankAtr);
    EXPECT_TRUE(atr.untouched_from(13));
    // The reply data as it came: the count 0E, the type 30, the 13 ATR bytes.
    EXPECT_NE(rec().find("0E 30 3B 69 00 00 80"), std::string::npos) << rec();

    ASSERT_EQ(activate_at('1'), 0);
    EXPECT_EQ(take_frames()[0], command_frame('9', '2', {'1'}));
    EXPECT_EQ(len, 13);
}

TEST_F(ContactTest, ActivationReplyThatDoesNotAddUpWritesNothing) {
    feed('2', "bank-debit");
    struct Case {
        const char* fault;
        int result;
        std::size_t atr_len;  // when accepted
    };
    const Case cases[] = {
        {"fault data 0030", -109, 0},      // count 0
        {"fault data 30", -109, 0},        // no type byte
        {"fault data -", -109, 0},         // no data at all
        {"fault data 05303B00", -109, 0},  // count 5: four ATR bytes announced, two carried
        {"fault data FF303B", -109, 0},    // 254 announced
        {"fault oversize 96", -109, 0},    // the reply does not fit the activation buffer
        {"fault other-command", -1, 0},   {"fault negative 0x21", 0x21, 0},
        {"fault data 0131", 0, 0},        // count 1: no ATR at all
        {"fault data 02303B0000", 0, 1},  // more bytes than the count: the count rules
    };
    for (const Case& c : cases) {
        control(c.fault);
        EXPECT_EQ(activate(), c.result) << c.fault;
        if (c.result != 0) {
            EXPECT_EQ(type, 0xEE) << c.fault;
            EXPECT_EQ(len, 0xEE) << c.fault;
            EXPECT_TRUE(atr.untouched()) << c.fault;
        } else {
            EXPECT_EQ(len, c.atr_len) << c.fault;
            EXPECT_TRUE(atr.untouched_from(c.atr_len)) << c.fault;
        }
    }
    // The largest reply the 100-byte buffer takes: 92 data bytes, 90 of them ATR.
    control("fault data 5B30" + std::string(180, 'A'));
    EXPECT_EQ(activate(), 0);
    EXPECT_EQ(len, 90);
    EXPECT_TRUE(atr.untouched_from(90));
}

TEST_F(ContactTest, T0ApduBlockAndResponse) {
    feed('2', "bank-debit");
    ASSERT_EQ(activate(), 0);
    take_frames();
    ASSERT_EQ(apdu("00 84 00 00 08"), 0);
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], command_frame('9', '3', hex("00 05 00 84 00 00 08")));
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 7), hex("02 00 09 39 33 00 05"));
    EXPECT_EQ(response_len, 10);
    EXPECT_EQ(answer()[8], 0x90);
    EXPECT_EQ(answer()[9], 0x00);
    EXPECT_TRUE(response.untouched_from(10));
    // The reply data starts with the response length 00 0A.
    EXPECT_NE(rec().find("50 39 33 00 0A "), std::string::npos) << rec();
}

TEST_F(ContactTest, ApduLengthOutsideZeroTo290IsRefusedForAllFour) {
    const Bytes big(291, 0x00);
    for (const auto& [name, fn] : kApduExports) {
        for (int n : {-1, 291, -100000}) {
            response = Guarded(300);
            response_len = -7;
            record_buffer()[0] = 'x';
            EXPECT_EQ(fn(handle, 0, 0, n, big.data(), response.get(), &response_len, record.data()),
                      -201)
                << name << " " << n;
            EXPECT_EQ(response_len, -7);
            EXPECT_TRUE(response.untouched());
            EXPECT_EQ(rec(), "x");
        }
        EXPECT_EQ(fn(handle, 0, 0, 5, nullptr, response.get(), &response_len, record_buffer()),
                  -201)
            << name << ": no APDU behind a length";
    }
    EXPECT_TRUE(take_frames().empty());

    // 290 bytes: LEN 294 = 01 26, a frame of 299 bytes.
    feed('2', "bank-debit");
    ASSERT_EQ(activate(), 0);
    take_frames();
    Bytes c = hex("00 B0 00 00");
    c.resize(290, 0x11);
    response = Guarded(300);
    ASSERT_EQ(
        Vemo_CpuT0Apdu(handle, 0, 0, 290, c.data(), response.get(), &response_len, record_buffer()),
        0);
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 299u);
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 7), hex("02 01 26 39 33 01 22"));
    EXPECT_EQ(answer(), hex("67 00")) << "the card refuses lengths that do not add up";
}

TEST_F(ContactTest, ApduReplyThatDoesNotAddUpWritesNothing) {
    feed('2', "bank-debit");
    ASSERT_EQ(activate(), 0);
    const std::pair<const char*, int> refused[] = {
        {"fault data 00059000", -109},  // 5 announced, 2 carried
        {"fault data 00", -109},        // half a length
        {"fault data -", -109},        {"fault data FFFF", -109},
        {"fault oversize 296", -109},  // larger than the 300-byte reply buffer
        {"fault negative 0x22", 0x22}, {"fault other-command", -1},
    };
    for (const auto& [fault, result] : refused) {
        control(fault);
        EXPECT_EQ(apdu("00 84 00 00 08"), result) << fault;
        EXPECT_EQ(response_len, -7) << fault;
        EXPECT_TRUE(response.untouched()) << fault;
    }
    control("fault data 000290000000");  // two bytes more than the length says
    ASSERT_EQ(apdu("00 84 00 00 08"), 0);
    EXPECT_EQ(response_len, 2);
    EXPECT_EQ(response.first(4), hex("90 00 00 00")) << "four bytes cleared, two copied";
    EXPECT_TRUE(response.untouched_from(4));
    control("fault data 0000");
    ASSERT_EQ(apdu("00 84 00 00 08"), 0);
    EXPECT_EQ(response_len, 0);
    EXPECT_EQ(response.first(4), Bytes(4, 0));
}

TEST_F(ContactTest, T0CardActivatedAndAskedForAChallenge) {
    feed('2', "bank-debit");
    EXPECT_EQ(apdu("00 84 00 00 08"), 0x22) << "not activated yet";
    EXPECT_TRUE(response.untouched());
    ASSERT_EQ(activate(), 0);
    ASSERT_EQ(apdu("00 84 00 00 08"), 0);
    ASSERT_EQ(response_len, 10);
    const Bytes first = answer();
    ASSERT_EQ(apdu("00 84 00 00 08"), 0);
    EXPECT_NE(answer(), first);
    EXPECT_EQ(apdu("00 84 00 00 08", Vemo_CpuT1Apdu), 0x23) << "a T=0 card ignores T=1";

    // The payment directory: this card sends the FCI with the SELECT's status word at once.
    ASSERT_EQ(apdu("00 A4 04 00 0E 31 50 41 59 2E 53 59 53 2E 44 44 46 30 31"), 0);
    const Bytes fci = answer();
    ASSERT_EQ(fci.size(), 0x1Cu + 2);
    EXPECT_EQ(Bytes(fci.begin(), fci.begin() + 4), hex("6F 1A 84 0E"));
    EXPECT_EQ(Bytes(fci.end() - 2, fci.end()), hex("90 00"));
    ASSERT_EQ(apdu("00 B2 01 0C 00"), 0);
    const Bytes dir = answer();
    ASSERT_GE(dir.size(), 16u);
    EXPECT_EQ(Bytes(dir.begin() + 4, dir.begin() + 14), hex("4F 08 A0 00 00 03 33 01 01 01"));
    EXPECT_EQ(Bytes(dir.end() - 2, dir.end()), hex("90 00"));
    // The application and the record with the track-2 equivalent data (tag 57).
    ASSERT_EQ(apdu("00 A4 04 00 08 A0 00 00 03 33 01 01 01"), 0);
    EXPECT_EQ(answer()[0], 0x6F);
    ASSERT_EQ(apdu("00 B2 01 0C 00"), 0);
    const Bytes record1 = answer();
    EXPECT_EQ(Bytes(record1.begin() + 2, record1.begin() + 14),
              hex("57 12 62 22 58 01 23 45 67 89 01 7D"));

    ASSERT_EQ(Vemo_CpuCardPowerOff(handle, 0, 0, record_buffer()), 0);
    EXPECT_EQ(take_frames().back(), command_frame('9', '1'));
    EXPECT_EQ(apdu("00 84 00 00 08"), 0x22) << "powered off";
}

TEST_F(ContactTest, T0CardOffersItsAnswersForGetResponse) {
    feed('2', "bank-credit");
    ASSERT_EQ(activate(), 0);
    // SELECT answered 61xx, the FCI by GET RESPONSE, then the directory record (a command with
    // Le: its data comes at once).
    ASSERT_EQ(apdu("00 A4 04 00 0E 31 50 41 59 2E 53 59 53 2E 44 44 46 30 31"), 0);
    ASSERT_EQ(answer(), hex("61 1C"));
    ASSERT_EQ(apdu("00 C0 00 00 1C"), 0);
    EXPECT_EQ(answer().size(), 0x1Cu + 2);
    EXPECT_EQ(answer()[0], 0x6F);
    ASSERT_EQ(apdu("00 B2 01 0C 00"), 0);
    const Bytes dir = answer();
    ASSERT_GE(dir.size(), 16u);
    EXPECT_EQ(Bytes(dir.begin() + 4, dir.begin() + 14), hex("4F 08 A0 00 00 03 33 01 01 02"));
    ASSERT_EQ(apdu("00 A4 04 00 08 A0 00 00 03 33 01 01 02"), 0);
    EXPECT_EQ(answer()[0], 0x61);
}

TEST_F(ContactTest, T1CardTakesOnlyItsVoltagesAndItsProtocol) {
    feed('2', "cpu-t1");
    EXPECT_EQ(activate(), 0x21) << "the default 5.0 V is not for this card";
    EXPECT_EQ(activate_at('2'), 0x21);
    EXPECT_TRUE(atr.untouched());
    ASSERT_EQ(activate_at('0'), 0);
    EXPECT_EQ(type, 0x31);
    EXPECT_EQ(atr.first(len), kT1Atr);
    EXPECT_EQ(apdu("00 A4 04 00 06 F0 56 45 4D 4F 01", Vemo_CpuT0Apdu), 0x22);
    ASSERT_EQ(apdu("00 A4 04 0C 06 F0 56 45 4D 4F 01", Vemo_CpuT1Apdu), 0);
    EXPECT_EQ(answer(), hex("90 00"));
    ASSERT_EQ(apdu("00 B0 81 00 05", Vemo_CpuT1Apdu), 0);
    EXPECT_EQ(answer(), hex("48 45 4C 4C 4F 90 00"));  // "HELLO"
    EXPECT_EQ(take_frames().back()[4], '4');

    unsigned char d[8] = {};
    ASSERT_EQ(Vemo_AutoDetectContactICC(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(d[0], 0x3E);
}

TEST_F(ContactTest, NoCpuCardAtTheStation) {
    // No card at all, a card without a chip.
    EXPECT_EQ(activate(), 0x03);
    EXPECT_EQ(apdu("00 84 00 00 08"), 0x03);
    feed('2', "white-card");
    EXPECT_EQ(activate(), 0x21);
    EXPECT_EQ(apdu("00 84 00 00 08"), 0x22);
    EXPECT_EQ(Vemo_CpuCardPowerOff(handle, 0, 0, record_buffer()), 0);
    // A card at the magnetic read position is out of reach of the contacts.
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '4', record_buffer()), 0);
    feed('1', "bank-debit");
    EXPECT_EQ(activate(), 0x03);
}

TEST_F(ContactTest, SamInSlotThree) {
    control("sam put 3 sam-psam");
    ASSERT_EQ(Vemo_SelectSimSlot(handle, 0, 0, '2', record_buffer()), 0);
    EXPECT_EQ(take_frames()[0], command_frame(':', '5', {'2'}));
    EXPECT_EQ(state()["sim_slots"]["selected"], "SIM3");
    EXPECT_EQ(state()["sim_slots"]["slots"][2], "sam-psam") << "SIM3";

    ASSERT_EQ(activate(Vemo_SimCardActivate), 0);
    EXPECT_EQ(take_frames()[0], command_frame(':', '0'));
    EXPECT_EQ(type, 0x30);
    EXPECT_EQ(atr.first(len), kSamAtr);
    ASSERT_EQ(apdu("00 A4 00 00 02 DF 01", Vemo_SimT0Apdu), 0);
    EXPECT_EQ(answer(), hex("90 00"));
    ASSERT_EQ(apdu("00 B0 96 00 06", Vemo_SimT0Apdu), 0);
    EXPECT_EQ(answer(), hex("00 00 00 00 00 01 90 00"));
    EXPECT_EQ(apdu("00 B0 96 00 06", Vemo_SimT1Apdu), 0x32);

    // The selection persists through a reset; the SAM is powered off by it.
    unsigned char version[48];
    ASSERT_EQ(Vemo_Reset(handle, 0, 0, '0', version, record_buffer()), 0);
    EXPECT_EQ(apdu("00 B0 96 00 06", Vemo_SimT0Apdu), 0x31);
    ASSERT_EQ(activate_at('1', true), 0);
    EXPECT_EQ(take_frames().back(), command_frame(':', '2', {'1'}));
    ASSERT_EQ(Vemo_SimCardPowerOff(handle, 0, 0, record_buffer()), 0);
    EXPECT_EQ(apdu("00 84 00 00 08", Vemo_SimT0Apdu), 0x31);

    // An empty slot.
    ASSERT_EQ(Vemo_SelectSimSlot(handle, 0, 0, '3', record_buffer()), 0);
    EXPECT_EQ(activate(Vemo_SimCardActivate), 0x30);
    EXPECT_EQ(apdu("00 84 00 00 08", Vemo_SimT0Apdu), 0x30);
    EXPECT_EQ(Vemo_SimCardPowerOff(handle, 0, 0, record_buffer()), 0x30);

    // The slot byte goes out as given; the unit refuses what is not a slot.
    take_frames();
    EXPECT_EQ(Vemo_SelectSimSlot(handle, 0, 0, 'A', record_buffer()), 0x02);
    EXPECT_EQ(take_frames()[0], command_frame(':', '5', {'A'}));
    EXPECT_EQ(state()["sim_slots"]["selected"], "SIM4");

    // The control channel finds the SAM to save it.
    const vemo::sim::json file = saved("sam-psam");
    EXPECT_EQ(file["id"], "sam-psam");
    EXPECT_EQ(file["contact"]["kind"], "cpu");
    EXPECT_EQ(file["contact"]["atr"], "3B 6B 00 00 80 59 53 41 4D 56 45 4D 4F 30 31");
}

TEST_F(ContactTest, SlotControlLinesSayWhatIsWrong) {
    const std::pair<const char*, const char*> bad[] = {
        {"sam put 0 sam-psam", "sam put N ID"},
        {"sam put 11 sam-psam", "sam put N ID"},
        {"sam put 1 no-such-card", "no card 'no-such-card'"},
        {"sam put 1 white-card", "has no contact chip"},
        {"sam remove 2", "SIM2 is empty"},
    };
    for (const auto& [line, reason] : bad) {
        const std::string answer = sim->control(line);
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << line;
        EXPECT_NE(answer.find(reason), std::string::npos) << line << ": " << answer;
    }
    control("sam put 1 sam-psam");
    EXPECT_NE(sim->control("sam put 1 sam-psam").find("SIM1 holds sam-psam"), std::string::npos);
    EXPECT_EQ(sim->control("sam remove 1"), "ok: took sam-psam");
    EXPECT_EQ(activate(Vemo_SimCardActivate), 0x30);
}

TEST_F(ContactTest, OpenPcscInterfaceRefusesTheStationsOwnCommands) {
    feed('2', "bank-debit");
    control("sam put 1 sam-psam");
    ASSERT_EQ(Vemo_PCSCControl(handle, 0, 0, '0', record_buffer()), 0);
    EXPECT_EQ(take_frames()[0], command_frame(0x90, '0'));
    unsigned char d[8] = {};
    EXPECT_EQ(activate(), 0x03);
    EXPECT_EQ(apdu("00 84 00 00 08"), 0x03);
    EXPECT_EQ(Vemo_CpuCardPowerOff(handle, 0, 0, record_buffer()), 0x03);
    EXPECT_EQ(Vemo_AutoDetectContactICC(handle, 0, 0, d, record_buffer()), 0x03);
    EXPECT_EQ(Vemo_IcCardPowerOn(handle, 0, 0, '2', record_buffer()), 0x03);
    EXPECT_EQ(activate(Vemo_SimCardActivate), 0) << "the SIM slots are not the station";

    EXPECT_EQ(Vemo_PCSCControl(handle, 0, 0, '2', record_buffer()), -201);
    ASSERT_EQ(Vemo_PCSCControl(handle, 0, 0, '1', record_buffer()), 0);
    EXPECT_EQ(activate(), 0);
    EXPECT_EQ(apdu("00 84 00 00 08"), 0);
}

TEST_F(ContactTest, LedsKeepTheirMode) {
    ASSERT_EQ(Vemo_Led1Control(handle, 0, 0, '1', record_buffer()), 0);
    ASSERT_EQ(Vemo_Led2Control(handle, 0, 0, '2', record_buffer()), 0);
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], command_frame('I', '1'));
    EXPECT_EQ(frames[1], command_frame('6', '2'));
    unsigned char version[48];
    ASSERT_EQ(Vemo_Reset(handle, 0, 0, '0', version, record_buffer()), 0);
    EXPECT_EQ(state()["leds"], (nlohmann::json{{"led1", "on"}, {"led2", "flashing"}}));
    for (unsigned char mode : {'3', '/'}) {
        EXPECT_EQ(Vemo_Led1Control(handle, 0, 0, mode, record_buffer()), -201);
        EXPECT_EQ(Vemo_Led2Control(handle, 0, 0, mode, record_buffer()), -201);
    }
    take_frames();
    ASSERT_EQ(Vemo_Led1Control(handle, 0, 0, '0', record_buffer()), 0);
    EXPECT_EQ(state()["leds"]["led1"], "off");
}

TEST_F(ContactTest, AddressedFramesAndArgumentOrder) {
    vemo::sim::Simulator::Options addressed;
    addressed.unit.address = 3;
    start(addressed);
    use_addr = 1;
    mac_addr = 3;
    feed('2', "bank-debit");
    atr = Guarded(254);
    ASSERT_EQ(Vemo_CpuCardActivate(handle, 1, 3, &type, atr.get(), &len, record_buffer()), 0);
    EXPECT_EQ(take_frames()[0], hex("02 33 00 02 39 30 03 39"));
    EXPECT_EQ(len, 13);
    const Bytes c = hex("00 84 00 00 04");
    ASSERT_EQ(
        Vemo_CpuT0Apdu(handle, 1, 3, 5, c.data(), response.get(), &response_len, record_buffer()),
        0);
    EXPECT_EQ(response_len, 6);
    take_frames();
    // Handle first, then own inputs, then the address.
    EXPECT_EQ(
        Vemo_CpuT0Apdu(nullptr, 1, 9, -1, c.data(), response.get(), &response_len, record_buffer()),
        -101);
    EXPECT_EQ(
        Vemo_SimT0Apdu(handle, 1, 9, 5, c.data(), response.get(), &response_len, record_buffer()),
        -201);
    EXPECT_EQ(Vemo_Led1Control(handle, 1, 9, '0', record_buffer()), -201);
    EXPECT_TRUE(take_frames().empty());
}

TEST(CpuCardFile, AtrTellsTheProtocolAndIsChecked) {
    std::string error;
    EXPECT_EQ(vemo::sim::atr_protocol(kBankAtr, error), 0);
    EXPECT_EQ(vemo::sim::atr_protocol(kT1Atr, error), 1);
    EXPECT_EQ(vemo::sim::atr_protocol(hex("3B 00"), error), 0);
    const std::pair<const char*, const char*> bad[] = {
        {"3B 89 81 31 FE 45 56 45 4D 4F 54 31 43 52 44 A4", "TCK"},
        {"3B 89 81 31 FE 45 56 45 4D 4F 54 31 43 52 44", "length"},  // no TCK
        {"3B 69 00 00 80", "length"},
        {"3C 00", "TS"},
        {"3B 80 02 82", "T=0 or T=1"},  // T=2 offered, with its TCK
        {"3B 80", "interface bytes"},
        {"3B", "2 to 33"},
    };
    for (const auto& [atr, reason] : bad) {
        error.clear();
        EXPECT_EQ(vemo::sim::atr_protocol(hex(atr), error), std::nullopt) << atr;
        EXPECT_NE(error.find(reason), std::string::npos) << atr << ": " << error;
    }
    const std::pair<const char*, const char*> files[] = {
        {R"({"kind": "cpu"})", "\"atr\""},
        {R"({"kind": "cpu", "atr": "3B 00", "voltages": ["12"]})", "\"voltages\""},
        {R"({"kind": "cpu", "atr": "3B 00", "applet": {"mf": {"efs": [{}]}}})", "applet: "},
    };
    for (const auto& [section, reason] : files) {
        error.clear();
        EXPECT_EQ(vemo::sim::CpuChip::from_json(nlohmann::json::parse(section), error), nullptr);
        EXPECT_NE(error.find(reason), std::string::npos) << section << ": " << error;
    }
}

}  // namespace
}  // namespace vemo::test
