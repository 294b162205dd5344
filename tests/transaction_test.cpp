// The command transaction: argument checks, the machine-control exports, the presence probe,
// the status queries.
#include <cstring>
#include <functional>

#include "sim_fixture.h"

namespace vemo::test {
namespace {

TEST_F(SimTest, ArgumentErrorsSendNothingAndLeaveTheRecord) {
    unsigned char d[64] = {};
    struct Case {
        const char* what;
        std::function<int(VemoHandle, char*)> call;
        int result;
    } cases[] = {
        {"reset mode 5", [&](VemoHandle h, char* r) { return Vemo_Reset(h, 0, 0, '5', d, r); },
         -201},
        {"reset mode /", [&](VemoHandle h, char* r) { return Vemo_Reset(h, 0, 0, '/', d, r); },
         -201},
        {"reset address 9", [&](VemoHandle h, char* r) { return Vemo_Reset(h, 1, 9, '0', d, r); },
         -201},
        {"null handle first",
         [&](VemoHandle, char* r) { return Vemo_Reset(nullptr, 1, 9, '5', d, r); }, -101},
        {"entry mode 9", [&](VemoHandle h, char* r) { return Vemo_EnterCard(h, 0, 0, '9', r); },
         -201},
        {"entry bad mode before address",
         [&](VemoHandle h, char* r) { return Vemo_EnterCard(h, 1, 9, '9', r); }, -201},
        {"move address 9", [&](VemoHandle h, char* r) { return Vemo_MoveCard(h, 1, 9, '0', r); },
         -201},
        {"status address 9",
         [&](VemoHandle h, char* r) { return Vemo_CheckCardPosition(h, 1, 9, d, r); }, -201},
        {"clear address 9", [&](VemoHandle h, char* r) { return Vemo_RecyclingClear(h, 1, 9, r); },
         -201},
        {"probe address 9",
         [&](VemoHandle h, char* r) { return Vemo_AutoTestMachine(h, 1, 9, d, r); }, -201},
        {"status null handle",
         [&](VemoHandle, char* r) { return Vemo_CheckSensorStates(nullptr, 0, 0, d, r); }, -101},
    };
    take_frames();
    for (const Case& c : cases) {
        char rec[VEMO_RECORD_MAX];
        std::strcpy(rec, "untouched");
        EXPECT_EQ(c.call(handle, rec), c.result) << c.what;
        EXPECT_STREQ(rec, "untouched") << c.what;
    }
    EXPECT_TRUE(take_frames().empty());
    // Without address mode the address is not looked at.
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 200, d, record_buffer()), 0);
}

// A command refused for its arguments never reads the caller's input bytes: a NULL input is
// harmless when the handle or the address already refuses the command.
TEST_F(SimTest, RefusedCommandsReadNoInputBytes) {
    unsigned char response[300] = {};
    int length = 0;
    unsigned char count = 0;
    struct Case {
        const char* what;
        std::function<int(VemoHandle, char*)> call;
    } cases[] = {
        {"S50 key",
         [&](VemoHandle h, char* r) { return Vemo_S50LoadSecKey(h, 1, 9, 1, '0', nullptr, r); }},
        {"S50 write",
         [&](VemoHandle h, char* r) { return Vemo_S50WriteBlock(h, 1, 9, 1, 1, nullptr, r); }},
        {"S70 value",
         [&](VemoHandle h, char* r) { return Vemo_S70InitValue(h, 1, 9, 1, 1, nullptr, r); }},
        {"S50 increment",
         [&](VemoHandle h, char* r) { return Vemo_S50Increment(h, 1, 9, 1, 1, nullptr, r); }},
        {"S50 EEPROM",
         [&](VemoHandle h, char* r) { return Vemo_S50WriteEpprom(h, 1, 9, 0, 0, 16, nullptr, r); }},
        {"UL write",
         [&](VemoHandle h, char* r) { return Vemo_ULWriteBlock(h, 1, 9, 1, nullptr, r); }},
        {"Type A PPS",
         [&](VemoHandle h, char* r) { return Vemo_TypeA_PPSRequest(h, 1, 9, nullptr, r); }},
        {"Type B APDU",
         [&](VemoHandle h, char* r) {
             return Vemo_TypeB_APDU(h, 1, 9, '1', nullptr, 5, response, &length, r);
         }},
    };
    take_frames();
    for (const Case& c : cases) {
        char rec[VEMO_RECORD_MAX];
        std::strcpy(rec, "untouched");
        EXPECT_EQ(c.call(handle, rec), -201) << c.what << ": address 9";
        EXPECT_EQ(c.call(nullptr, rec), -101) << c.what << ": no handle";
        EXPECT_STREQ(rec, "untouched") << c.what;
    }
    EXPECT_EQ(Vemo_15693WriteData(nullptr, 1, nullptr, 0, 2, nullptr, &count, record_buffer()),
              -101);
    EXPECT_TRUE(take_frames().empty());
}

TEST_F(SimTest, MoveAndStopPositionPassAnyCodeAndTheUnitJudges) {
    take_frames();
    EXPECT_EQ(Vemo_MoveCard(handle, 0, 0, '9', record_buffer()), 0x01);  // parameter wrong
    EXPECT_EQ(Vemo_setStopPos(handle, 0, 0, '4', record_buffer()), 0x01);
    EXPECT_EQ(Vemo_SetCommBaud(handle, 0, 0, 'Z', record_buffer()), 0x01);
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0][3], '3');
    EXPECT_EQ(frames[0][4], '9');
    EXPECT_EQ(frames[1][3], '.');
    EXPECT_EQ(frames[2][3], 'F');
}

TEST_F(SimTest, ResetAnswersWithTheVersionTextsOfModesTwoAndThree) {
    unsigned char d[48];
    std::memset(d, 0xEE, sizeof d);
    ASSERT_EQ(Vemo_Reset(handle, 0, 0, '3', d, record_buffer()), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 13), "VM3-RDR-V2.13");
    EXPECT_EQ(d[13], 0xEE);  // no terminator added
    std::memset(d, 0xEE, sizeof d);
    ASSERT_EQ(Vemo_Reset(handle, 0, 0, '2', d, record_buffer()), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 13), "VM3-DSP-V1.06");
    std::memset(d, 0xEE, sizeof d);
    ASSERT_EQ(Vemo_Reset(handle, 0, 0, '0', d, record_buffer()), 0);
    EXPECT_EQ(Bytes(d, d + 5), (Bytes{0, 0, 0, 0, 0xEE}));  // no data: only the four cleared
}

TEST_F(SimTest, PresenceProbe) {
    unsigned char d[32] = {};
    take_frames();
    // Without address it sends reset mode 4, with address mode 0.
    ASSERT_EQ(Vemo_AutoTestMachine(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(take_frames().at(0), (Bytes{0x02, 0x00, 0x02, 0x30, 0x34, 0x03, 0x07}));
    // Any well-formed answer counts, even a refusal; its BCC is not checked.
    for (const char* fault : {"negative 4", "status 0x51", "bad-bcc"}) {
        control(std::string("fault ") + fault);
        EXPECT_EQ(Vemo_AutoTestMachine(handle, 0, 0, d, record_buffer()), 0) << fault;
    }
    control("fault negative 0");
    EXPECT_EQ(Vemo_AutoTestMachine(handle, 0, 0, d, record_buffer()), -201);
    control("fault other-command");
    EXPECT_EQ(Vemo_AutoTestMachine(handle, 0, 0, d, record_buffer()), -1);
    // A silent unit costs only the short acknowledge wait: -1 without address...
    control("fault silence");
    long ms =
        elapsed_ms([&] { EXPECT_EQ(Vemo_AutoTestMachine(handle, 0, 0, d, record_buffer()), -1); });
    EXPECT_GE(ms, 100);
    EXPECT_LT(ms, 1000);
    // ...and -105 with it (here no unit has address 3).
    ms = elapsed_ms(
        [&] { EXPECT_EQ(Vemo_AutoTestMachine(handle, 1, 3, d, record_buffer()), -105); });
    EXPECT_LT(ms, 1000);
    const Bytes sent = sim->received();
    const Bytes addressed{0x02, 0x33, 0x00, 0x02, 0x30, 0x30, 0x03, 0x30};
    ASSERT_GE(sent.size(), addressed.size());
    EXPECT_EQ(Bytes(sent.end() - 8, sent.end()), addressed);
}

TEST_F(SimTest, LibraryVersionNeedsOnlyANonNullHandle) {
    char v[64] = {};
    EXPECT_EQ(Vemo_GetSysVersion(reinterpret_cast<VemoHandle>(0x1), v), 0);
    EXPECT_STREQ(v, "Vemo_Dll_V20191210");
    EXPECT_EQ(Vemo_GetSysVersion(nullptr, v), -101);
}

TEST_F(SimTest, StatusQueriesCopyTheReplyDataAfterClearingFourBytes) {
    unsigned char d[32];
    std::memset(d, 0xEE, sizeof d);
    ASSERT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(Bytes(d, d + 5), (Bytes{0x35, 0x30, 0x30, 0x00, 0xEE}));
    // A position reply of one byte: stacker and retrieve-box bytes read as 0.
    control("fault data 32");
    std::memset(d, 0xEE, sizeof d);
    ASSERT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(Bytes(d, d + 5), (Bytes{0x32, 0x00, 0x00, 0x00, 0xEE}));
    // A negative reply leaves the buffer as the caller prepared it.
    control("fault negative 4");
    std::memset(d, 0xEE, sizeof d);
    EXPECT_EQ(Vemo_CheckSensorStates(handle, 0, 0, d, record_buffer()), 4);
    EXPECT_EQ(d[0], 0xEE);

    ASSERT_EQ(Vemo_CheckSensorStates(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(Bytes(d, d + 12),
              (Bytes{0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x31, 0x31}));
    ASSERT_EQ(Vemo_CheckSensorVoltage(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(d[0] | d[1] << 8, 0x0040);  // C_S1 free
    ASSERT_EQ(Vemo_GetMachineID(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(Bytes(d, d + 7), (Bytes{0x20, 0x19, 0x12, 0x10, 0x00, 0x42, 0x07}));
    ASSERT_EQ(Vemo_CheckCardEntry(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(d[0], 0x30);
    ASSERT_EQ(Vemo_EnterCard(handle, 0, 0, '1', record_buffer()), 0);
    ASSERT_EQ(Vemo_CheckCardEntry(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(d[0], 0x31);
}

TEST_F(SimTest, RetrievedCardCounter) {
    control("box fill 3 white-card");
    unsigned char d[32] = {};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '4', record_buffer()), 0x03);
    // With the channel empty a move takes a card from the box; then it is retrieved.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '1', record_buffer()), 0);
        ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '4', record_buffer()), 0);
    }
    ASSERT_EQ(Vemo_RecyclingCount(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(d[0], 2);
    ASSERT_EQ(Vemo_RecyclingClear(handle, 0, 0, record_buffer()), 0);
    d[0] = 0xEE;
    ASSERT_EQ(Vemo_RecyclingCount(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(d[0], 0x00);
}

TEST_F(SimTest, UnitSpeedChangeNeedsTheHostToFollow) {
    ASSERT_EQ(Vemo_SetCommBaud(handle, 0, 0, '5', record_buffer()), 0);
    unsigned char d[32] = {};
    // The unit now listens at 38400 only.
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), -105);
    ASSERT_EQ(Vemo_CommClose(handle), 0);
    handle = Vemo_CommOpenWithBaud(sim->port().c_str(), 38400);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), 0);
}

}  // namespace
}  // namespace vemo::test
