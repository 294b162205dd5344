// ISO 15693: the frames of the family (flags byte, optional UID, never an address byte), the
// card errors as 256 + code, the Count / Data outputs, and the tag model end to end.
#include "rf_fixture.h"
#include "sim/core/rf_commands.h"

namespace vemo::test {
namespace {

const Bytes kUid = {0xE0, 0x04, 0x01, 0x50, 0x12, 0x34, 0x56, 0x78};  // the fixture's tag
const Bytes kOtherUid = {0xE0, 0x04, 0x01, 0x50, 0x12, 0x34, 0x56, 0x79};

class Iso15693Test : public RfTest {
  protected:
    char* r() { return record_buffer(); }
};

TEST_F(Iso15693Test, RequestsOpenWithTheFlagsAndTheOptionalUid) {
    unsigned char data[64] = {}, count = 0, info[16] = {}, uid[8] = {};
    const Bytes three_blocks = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    Vemo_15693ChooseCard(handle, 0, kUid.data(), r());
    EXPECT_EQ(only_frame(), command_frame('H', '3', {0x02}));  // LEN 3
    Vemo_15693ChooseCard(handle, 1, kUid.data(), r());
    EXPECT_EQ(only_frame(), command_frame('H', '3', cat({{0x22}, kUid})));  // LEN 11
    Vemo_15693GetUid(handle, uid, r());
    EXPECT_EQ(only_frame(), command_frame('H', '0'));
    Vemo_15693ReadData(handle, 1, kUid.data(), 4, 2, data, &count, r());
    EXPECT_EQ(only_frame(), command_frame('H', '1', cat({{0x22}, kUid, {4, 2}})));
    Vemo_15693WriteData(handle, 0, nullptr, 1, 3, three_blocks.data(), &count, r());
    EXPECT_EQ(only_frame(), command_frame('H', '2', cat({{0x02, 1, 3}, three_blocks})));
    Vemo_15693GetMessage(handle, 0, nullptr, info, r());
    EXPECT_EQ(only_frame(), command_frame('H', '4', {0x02}));
    Vemo_15693ReadSafeBit(handle, 0, nullptr, 0, 4, &count, data, r());
    EXPECT_EQ(only_frame(), command_frame('H', '5', {0x02, 0, 4}));
    Vemo_15693WriteDSFID(handle, 1, kUid.data(), 0x5A, r());
    EXPECT_EQ(only_frame(), command_frame('H', '6', cat({{0x22}, kUid, {0x5A}})));
    Vemo_15693WriteAFI(handle, 0, nullptr, 0xA5, r());
    EXPECT_EQ(only_frame(), command_frame('H', '7', {0x02, 0xA5}));
    Vemo_15693LockBlock(handle, 0, nullptr, 9, r());
    EXPECT_EQ(only_frame(), command_frame('H', ':', {0x02, 9}));
    Vemo_15693LockAFI(handle, 0, nullptr, r());
    EXPECT_EQ(only_frame(), command_frame('H', ';', {0x02}));
    Vemo_15693LockDSFID(handle, 1, kUid.data(), r());
    EXPECT_EQ(only_frame(), command_frame('H', '<', cat({{0x22}, kUid})));

    EXPECT_EQ(Vemo_15693GetUid(nullptr, uid, r()), -101);
    expect_nothing_sent();
}

TEST_F(Iso15693Test, ResultsOfTheFamily) {
    unsigned char uid[8] = {};
    struct Case {
        const char* fault;
        int result;
    };
    const Case cases[] = {
        {"fault data 0112", 256 + 0x12},                          // negative reply, card error 0x12
        {"fault data 0110", 256 + 0x10}, {"fault data 01", 256},  // card code missing
        {"fault data 03", 0x03},                                  // the unit's own error
        {"fault data 00", -201},         {"fault other-command", -1},
    };
    for (const Case& c : cases) {
        control(c.fault);
        EXPECT_EQ(Vemo_15693GetUid(handle, uid, r()), c.result) << c.fault;
    }
}

TEST_F(Iso15693Test, ReadDataSplitsOffTheCountAndKeepsToItsOutputs) {
    field("iso15693-tag");
    unsigned char data[16], count = 0xEE;
    std::fill(std::begin(data), std::end(data), 0xAA);
    // LEN 12: status, "H", "1" and 9 data bytes: 8 to Data, the ninth to Count.
    control("fault data 111213141516171802");
    ASSERT_EQ(Vemo_15693ReadData(handle, 0, nullptr, 0, 2, data, &count, r()), 0);
    EXPECT_EQ(Bytes(data, data + 9), (Bytes{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0xAA}));
    EXPECT_EQ(count, 2);

    // More block bytes than the blocks asked for, or no Count at all: -109, nothing written.
    std::fill(std::begin(data), std::end(data), 0xAA);
    count = 0xEE;
    control("fault data 11121314151617181903");
    EXPECT_EQ(Vemo_15693ReadData(handle, 0, nullptr, 0, 2, data, &count, r()), -109);
    control("fault data -");
    EXPECT_EQ(Vemo_15693ReadSafeBit(handle, 0, nullptr, 0, 2, &count, data, r()), -109);
    control("fault data 0102");
    unsigned char uid[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(Vemo_15693GetUid(handle, uid, r()), -109);
    EXPECT_EQ(Bytes(data, data + 16), Bytes(16, 0xAA));
    EXPECT_EQ(Bytes(uid, uid + 8), Bytes(8, 0xAA));
    EXPECT_EQ(count, 0xEE);
}

TEST_F(Iso15693Test, LockedBlockRefusesAWriteWithTheCardsCode) {
    field("iso15693-tag");
    unsigned char count = 0xEE, data[32] = {};
    const Bytes pattern = {0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4, 0xC1, 0xC2, 0xC3, 0xC4};
    EXPECT_EQ(Vemo_15693WriteData(handle, 0, nullptr, 3, 1, pattern.data(), &count, r()),
              256 + 0x12);
    EXPECT_EQ(count, 0xEE);
    EXPECT_NE(rec().find("RX: 02 00 05 4E 48 32 01 12 "), std::string::npos) << rec();

    // Blocks 2, 3, 4: the tag takes block 2 and stops at the locked one.
    ASSERT_EQ(Vemo_15693WriteData(handle, 1, kUid.data(), 2, 3, pattern.data(), &count, r()), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(Vemo_15693ReadData(handle, 0, nullptr, 2, 3, data, &count, r()), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Bytes(data, data + 12),
              (Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0}));
}

TEST_F(Iso15693Test, AddressedRequestsAndTheSelectState) {
    field("iso15693-tag");
    unsigned char uid[8] = {}, data[16] = {}, count = 0;
    ASSERT_EQ(Vemo_15693GetUid(handle, uid, r()), 0);
    EXPECT_EQ(Bytes(uid, uid + 8), kUid);
    EXPECT_EQ(Vemo_15693ReadData(handle, 1, kUid.data(), 0, 1, data, &count, r()), 0);
    EXPECT_EQ(Bytes(data, data + 4), (Bytes{1, 2, 3, 4}));
    // Another UID: no tag answers, the unit reports it.
    EXPECT_EQ(Vemo_15693ReadData(handle, 1, kOtherUid.data(), 0, 1, data, &count, r()), 0x03);
    EXPECT_EQ(Vemo_15693ChooseCard(handle, 1, kUid.data(), r()), 0);
    EXPECT_EQ(Vemo_15693ChooseCard(handle, 1, kOtherUid.data(), r()), 0x03);
    // Select needs the UID.
    EXPECT_EQ(Vemo_15693ChooseCard(handle, 0, nullptr, r()), 0x91);
}

TEST_F(Iso15693Test, SystemInformationAfiDsfidAndLocks) {
    field("iso15693-tag");
    unsigned char info[16] = {}, data[16] = {}, count = 0;
    ASSERT_EQ(Vemo_15693WriteAFI(handle, 0, nullptr, 0x42, r()), 0);
    ASSERT_EQ(Vemo_15693WriteDSFID(handle, 1, kUid.data(), 0x24, r()), 0);
    ASSERT_EQ(Vemo_15693GetMessage(handle, 0, nullptr, info, r()), 0);
    // Flags, information flags, UID, DSFID, AFI, 28 blocks - 1, 4 bytes - 1, IC reference.
    EXPECT_EQ(Bytes(info, info + 15), cat({{0x00, 0x0F}, kUid, {0x24, 0x42, 0x1B, 0x03, 0x01}}));

    ASSERT_EQ(Vemo_15693LockAFI(handle, 0, nullptr, r()), 0);
    EXPECT_EQ(Vemo_15693WriteAFI(handle, 0, nullptr, 0x43, r()), 256 + 0x12);
    EXPECT_EQ(Vemo_15693LockAFI(handle, 0, nullptr, r()), 256 + 0x11);
    ASSERT_EQ(Vemo_15693LockDSFID(handle, 0, nullptr, r()), 0);
    EXPECT_EQ(Vemo_15693WriteDSFID(handle, 0, nullptr, 0x25, r()), 256 + 0x12);

    ASSERT_EQ(Vemo_15693LockBlock(handle, 0, nullptr, 5, r()), 0);
    EXPECT_EQ(Vemo_15693LockBlock(handle, 0, nullptr, 5, r()), 256 + 0x11);
    EXPECT_EQ(Vemo_15693LockBlock(handle, 0, nullptr, 28, r()), 256 + 0x10);
    ASSERT_EQ(Vemo_15693ReadSafeBit(handle, 0, nullptr, 3, 3, &count, data, r()), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Bytes(data, data + 3), (Bytes{0x01, 0x00, 0x01}));

    // The last block exists, the next does not.
    ASSERT_EQ(Vemo_15693ReadData(handle, 0, nullptr, 27, 3, data, &count, r()), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Vemo_15693ReadData(handle, 0, nullptr, 28, 1, data, &count, r()), 256 + 0x10);
}

TEST_F(Iso15693Test, SavedTagKeepsItsDataAndLocks) {
    const std::string path = ::testing::TempDir() + "iso15693-saved.json";
    field("iso15693-tag");
    const Bytes data = {0x0A, 0x0B, 0x0C, 0x0D};
    unsigned char count = 0, back[8] = {};
    ASSERT_EQ(Vemo_15693WriteData(handle, 0, nullptr, 7, 1, data.data(), &count, r()), 0);
    ASSERT_EQ(Vemo_15693LockBlock(handle, 0, nullptr, 7, r()), 0);
    ASSERT_EQ(Vemo_15693WriteAFI(handle, 0, nullptr, 0x33, r()), 0);
    control("save iso15693-tag " + path);

    start({});
    control("load " + path);
    field("iso15693-tag");
    ASSERT_EQ(Vemo_15693ReadData(handle, 0, nullptr, 7, 1, back, &count, r()), 0);
    EXPECT_EQ(Bytes(back, back + 4), data);
    EXPECT_EQ(Vemo_15693WriteData(handle, 0, nullptr, 7, 1, data.data(), &count, r()), 256 + 0x12);
    EXPECT_EQ(Vemo_15693LockBlock(handle, 0, nullptr, 3, r()), 256 + 0x11);
    unsigned char info[16] = {};
    ASSERT_EQ(Vemo_15693GetMessage(handle, 0, nullptr, info, r()), 0);
    EXPECT_EQ(info[11], 0x33);
}

// The driver always sends the flags 02 or 22; other hosts may set the option flag (0x40), which
// the unit honours where ISO 15693-3 gives the command an option.
TEST(Iso15693Option, ReadsGiveEachBlocksSecurityStatusWritesAndLocksAnswerAsWithout) {
    using vemo::sim::Command;
    std::string error;
    auto tag = vemo::sim::Iso15693Tag::from_json(
        vemo::sim::json::parse(R"({"kind": "iso15693", "uid": "E0 04 01 50 12 34 56 78",
            "blocks": 8, "data": {"2": "01 02 03 04", "3": "DE AD BE EF"},
            "locked_blocks": [3]})"),
        error);
    ASSERT_TRUE(tag) << error;
    auto run = [&](char pm, const Bytes& data) {
        const auto reply = vemo::sim::iso15693_command(*tag, Command{'H', std::uint8_t(pm), data});
        Bytes out = {reply.status};
        out.insert(out.end(), reply.data.begin(), reply.data.end());
        return out;
    };
    const Bytes p = {'P'};
    // Read: security status, then the block, for each block; the count of blocks last.
    EXPECT_EQ(run('1', {0x42, 2, 2}),
              cat({p, {0x00, 1, 2, 3, 4, 0x01, 0xDE, 0xAD, 0xBE, 0xEF, 2}}));
    EXPECT_EQ(run('1', {0x02, 2, 2}), cat({p, {1, 2, 3, 4, 0xDE, 0xAD, 0xBE, 0xEF, 2}}));
    EXPECT_EQ(run('1', cat({{0x62}, kUid, {3, 1}})), cat({p, {0x01, 0xDE, 0xAD, 0xBE, 0xEF, 1}}));
    EXPECT_EQ(run('1', {0x42, 8, 1}), (Bytes{'N', 0x01, 0x10})) << "no block 8";

    // Writes and locks answer as without the option, errors included.
    EXPECT_EQ(run('2', {0x42, 4, 1, 9, 9, 9, 9}), cat({p, {1}}));
    EXPECT_EQ(run('2', {0x42, 3, 1, 9, 9, 9, 9}), (Bytes{'N', 0x01, 0x12}));
    EXPECT_EQ(run(':', {0x42, 4}), p);
    EXPECT_EQ(run(':', {0x42, 4}), (Bytes{'N', 0x01, 0x11}));
    EXPECT_EQ(run('7', {0x42, 0xA5}), p);
    EXPECT_EQ(run(';', {0x42}), p);
    EXPECT_EQ(run('6', {0x42, 0x5A}), p);
    EXPECT_EQ(run('<', {0x42}), p);
    EXPECT_EQ(run('7', {0x42, 0xA6}), (Bytes{'N', 0x01, 0x12})) << "the AFI is locked now";
    EXPECT_EQ(run('1', {0x42, 4, 1}), cat({p, {0x01, 9, 9, 9, 9, 1}}));

    // Select, system information and the security status read have no option.
    EXPECT_EQ(run('3', cat({{0x62}, kUid})), (Bytes{'N', 0x92}));
    EXPECT_EQ(run('4', {0x42}), (Bytes{'N', 0x92}));
    EXPECT_EQ(run('5', {0x42, 0, 1}), (Bytes{'N', 0x92}));
}

TEST_F(Iso15693Test, TheSharedCommandByteIsAnsweredByTheCardInTheField) {
    // A 125 kHz ID card answers "H" "0" with its number, four bytes most significant first: what
    // the 15693 UID read cannot take and the Type B activation shows as it is.
    field("id-card");
    unsigned char uid[8] = {}, data[32] = {};
    int len = 0;
    EXPECT_EQ(Vemo_15693GetUid(handle, uid, r()), -109);
    ASSERT_EQ(Vemo_TypeB_Activate(handle, 0, 0, data, &len, r()), 0);
    EXPECT_EQ(Bytes(data, data + len), (Bytes{0x00, 0x01, 0xE2, 0x40}));  // 123456

    start({});
    field("mifare-s50");  // no card that "H" serves
    EXPECT_EQ(Vemo_15693GetUid(handle, uid, r()), 0x03);
}

}  // namespace
}  // namespace vemo::test
