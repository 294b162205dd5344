// Mifare One S50 / S70 and UltraLight: the frames the driver sends, its argument checks and
// output rules, and the exports end to end against the card models in the unit's RF field.
#include <array>
#include <functional>

#include "rf_fixture.h"
#include "sim/cards/mifare_classic.h"

namespace vemo::test {
namespace {

const Bytes kTransportKey(6, 0xFF);

class MifareTest : public RfTest {
  protected:
    char* r() { return record_buffer(); }
    int detect() { return Vemo_S50DetectCard(handle, 0, 0, r()); }
    int auth(unsigned char sector, unsigned char type, const Bytes& key = kTransportKey) {
        return Vemo_S50LoadSecKey(handle, 0, 0, sector, type, key.data(), r());
    }
    int read(unsigned char sector, unsigned char block, Bytes& out) {
        out.assign(32, 0);
        return Vemo_S50ReadBlock(handle, 0, 0, sector, block, out.data(), r());
    }
};

// ---- what the driver sends -------------------------------------------------------------------

TEST_F(MifareTest, BlockCommandsSendTheAbsoluteBlockNumber) {
    struct Case {
        bool s70;
        unsigned char sector, block, absolute;
    };
    const Case cases[] = {
        {false, 0, 0, 0},   {false, 15, 3, 63}, {false, 1, 2, 6},    {true, 31, 3, 127},
        {true, 32, 0, 128}, {true, 33, 5, 149}, {true, 39, 15, 255},
    };
    for (const Case& c : cases) {
        unsigned char data[32] = {};
        const auto fn = c.s70 ? Vemo_S70ReadBlock : Vemo_S50ReadBlock;
        fn(handle, 0, 0, c.sector, c.block, data, r());
        EXPECT_EQ(only_frame(), command_frame(c.s70 ? '<' : ';', '3', {c.absolute}))
            << (c.s70 ? "S70 " : "S50 ") << int{c.sector} << "/" << int{c.block};
    }
}

TEST_F(MifareTest, RequestLayouts) {
    const unsigned char key[6] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    const unsigned char value[4] = {0x01, 0x00, 0x00, 0x00};
    const unsigned char amount[4] = {0x10, 0x20, 0x30, 0x40};
    Bytes block16(16);
    for (int i = 0; i < 16; ++i)
        block16[i] = static_cast<std::uint8_t>(0xA0 + i);
    const unsigned char eeprom[3] = {0x11, 0x22, 0x33};

    Vemo_S50InitValue(handle, 0, 0, 1, 2, value, r());
    EXPECT_EQ(only_frame(), command_frame(';', '5',
                                          {0x06, 0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,
                                           0x01, 0x00, 0x00, 0x00, 0x06, 0xF9, 0x06, 0xF9}));
    Vemo_S70LoadSecKey(handle, 0, 0, 39, '1', key, r());
    EXPECT_EQ(only_frame(), command_frame('<', '2', {39, '1', 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
    Vemo_S50Increment(handle, 0, 0, 2, 1, amount, r());
    EXPECT_EQ(only_frame(), command_frame(';', '6', {9, 0x10, 0x20, 0x30, 0x40}));
    Vemo_S70Decrement(handle, 0, 0, 32, 15, amount, r());
    EXPECT_EQ(only_frame(), command_frame('<', '7', {143, 0x10, 0x20, 0x30, 0x40}));
    Vemo_S50WriteBlock(handle, 0, 0, 3, 1, block16.data(), r());
    Bytes write = {13};
    write.insert(write.end(), block16.begin(), block16.end());
    EXPECT_EQ(only_frame(), command_frame(';', '4', write));
    Vemo_ULWriteBlock(handle, 0, 0, 15, block16.data(), r());
    write[0] = 15;
    EXPECT_EQ(only_frame(), command_frame('=', '3', write));
    Vemo_S70WriteEpprom(handle, 0, 0, 0x01, 0x80, 3, eeprom, r());
    EXPECT_EQ(only_frame(), command_frame('<', ':', {0x01, 0x80, 3, 0x11, 0x22, 0x33}));
    Vemo_S50ImportPswFromEpprom(handle, 0, 0, 0x12, 0x34, r());
    EXPECT_EQ(only_frame(), command_frame(';', ';', {0x12, 0x34}));
    Vemo_S50Halt(handle, 0, 0, r());
    EXPECT_EQ(only_frame(), command_frame(';', '8'));
}

TEST_F(MifareTest, ArgumentErrorsSendNothing) {
    const unsigned char key[6] = {};
    unsigned char data[32] = {};
    const std::function<int(VemoHandle, char*)> calls[] = {
        [&](VemoHandle h, char* rec) { return Vemo_S50ReadBlock(h, 0, 0, 15, 4, data, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_S50ReadBlock(h, 0, 0, 16, 0, data, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_S50InitValue(h, 0, 0, 0, 4, data, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_S50Decrement(h, 0, 0, 16, 0, data, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_S50LoadSecKey(h, 0, 0, 1, 0x32, key, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_S50LoadSecKey(h, 0, 0, 16, '0', key, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_S70ReadBlock(h, 0, 0, 31, 4, data, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_S70ReadBlock(h, 0, 0, 40, 0, data, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_S70WriteBlock(h, 0, 0, 32, 16, data, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_S70LoadSecKey(h, 0, 0, 40, '1', key, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_ULReadBlock(h, 0, 0, 16, data, rec); },
        [&](VemoHandle h, char* rec) { return Vemo_ULWriteBlock(h, 0, 0, 16, data, rec); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_EQ(calls[i](handle, r()), -201) << "call " << i;
        expect_nothing_sent();
        // The handle is checked first.
        EXPECT_EQ(calls[i](nullptr, r()), -101) << "call " << i;
    }
    // The address comes after the own inputs; a good block with a bad address is -201 too.
    EXPECT_EQ(Vemo_S50ReadBlock(handle, 1, 9, 1, 1, data, r()), -201);
    expect_nothing_sent();
}

// ---- how replies land ------------------------------------------------------------------------

TEST_F(MifareTest, EepromReadCopiesAtMostLengthAndClearsNothing) {
    control("fault data 0102030405060708090A0B0C0D0E0F1011");  // 17 bytes
    Bytes out(32, 0xAA);
    EXPECT_EQ(Vemo_S50ReadEpprom(handle, 0, 0, 0, 0, 16, out.data(), r()), -109);
    EXPECT_EQ(out, Bytes(32, 0xAA));

    control("fault data 0102");
    EXPECT_EQ(Vemo_S70ReadEpprom(handle, 0, 0, 0, 0, 16, out.data(), r()), 0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0x01, 0x02, 0xAA, 0xAA}));
}

TEST_F(MifareTest, OutputsRefuseRepliesLargerThanTheyHold) {
    field("mifare-s50");
    ASSERT_EQ(detect(), 0);
    ASSERT_EQ(auth(1, '0'), 0);
    Bytes out(32, 0xAA);
    control("fault data 000102030405060708090A0B0C0D0E0F10");  // a 17-byte "block"
    EXPECT_EQ(Vemo_S50ReadBlock(handle, 0, 0, 1, 0, out.data(), r()), -109);
    control("fault data 000102030405060708090A");  // an 11-byte serial number
    EXPECT_EQ(Vemo_S50GetCardID(handle, 0, 0, out.data(), r()), -109);
    EXPECT_EQ(out, Bytes(32, 0xAA));
    // A reply that fits: first four bytes cleared, then the data.
    control("fault data 0A0B");
    EXPECT_EQ(Vemo_S50GetCardID(handle, 0, 0, out.data(), r()), 0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{0x0A, 0x0B, 0x00, 0x00, 0xAA}));
}

// ---- end to end on the card models -----------------------------------------------------------

TEST_F(MifareTest, ValueBlockInitialisedIncrementedDecrementedAndReadBack) {
    field("mifare-s50");
    unsigned char id[16] = {};
    ASSERT_EQ(detect(), 0);
    ASSERT_EQ(Vemo_S50GetCardID(handle, 0, 0, id, r()), 0);
    EXPECT_EQ(Bytes(id, id + 4), (Bytes{0xA4, 0x3C, 0x91, 0x5E}));
    ASSERT_EQ(auth(1, '0'), 0);

    const unsigned char thousand[4] = {0xE8, 0x03, 0x00, 0x00};
    const unsigned char five[4] = {0x05, 0x00, 0x00, 0x00};
    const unsigned char three_hundred[4] = {0x2C, 0x01, 0x00, 0x00};
    ASSERT_EQ(Vemo_S50InitValue(handle, 0, 0, 1, 2, thousand, r()), 0);
    ASSERT_EQ(Vemo_S50Increment(handle, 0, 0, 1, 2, five, r()), 0);
    ASSERT_EQ(Vemo_S50Decrement(handle, 0, 0, 1, 2, three_hundred, r()), 0);
    Bytes block;
    ASSERT_EQ(read(1, 2, block), 0);
    block.resize(16);
    vemo::sim::MifareClassic::Block as_block{};
    std::copy(block.begin(), block.end(), as_block.begin());
    EXPECT_EQ(vemo::sim::MifareClassic::value_of(as_block), 705);
    // 705 = 0x02C1, little-endian, with its complement, its copy and block 6's address bytes.
    EXPECT_EQ(block, (Bytes{0xC1, 0x02, 0x00, 0x00, 0x3E, 0xFD, 0xFF, 0xFF, 0xC1, 0x02, 0x00, 0x00,
                            0x06, 0xF9, 0x06, 0xF9}));

    // A block that does not hold a value cannot be incremented.
    EXPECT_EQ(Vemo_S50Increment(handle, 0, 0, 1, 1, five, r()), 0x04);
}

TEST_F(MifareTest, WrongKeyIsRefusedAndTheCardMustBeSelectedAgain) {
    field("mifare-s50");
    ASSERT_EQ(detect(), 0);
    EXPECT_EQ(auth(1, '0', Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}), 0x04);
    Bytes block;
    EXPECT_EQ(read(1, 0, block), 0x03);  // the card went back to idle
    EXPECT_EQ(auth(1, '0'), 0x03);
    ASSERT_EQ(detect(), 0);
    ASSERT_EQ(auth(1, '0'), 0);
    ASSERT_EQ(read(1, 0, block), 0);
    EXPECT_EQ(block[0], 100);  // the fixture's value block
}

TEST_F(MifareTest, AuthenticationHoldsUntilHaltNewDetectionResetOrLeavingTheField) {
    field("mifare-s50");
    Bytes block;
    auto authenticated = [&] {
        EXPECT_EQ(detect(), 0);
        EXPECT_EQ(auth(0, '0'), 0);
        EXPECT_EQ(read(0, 1, block), 0);
    };
    authenticated();
    EXPECT_EQ(read(1, 0, block), 0x04);  // another sector is not open

    authenticated();
    ASSERT_EQ(Vemo_S50Halt(handle, 0, 0, r()), 0);
    EXPECT_EQ(read(0, 1, block), 0x03);

    authenticated();
    ASSERT_EQ(detect(), 0);
    EXPECT_EQ(read(0, 1, block), 0x04);

    authenticated();
    unsigned char type[32] = {};
    ASSERT_EQ(Vemo_AutoDetectNonContactICC(handle, 0, 0, type, r()), 0);
    EXPECT_EQ(read(0, 1, block), 0x04);

    // A reset restarts the reader's field.
    authenticated();
    unsigned char version[32] = {};
    ASSERT_EQ(Vemo_Reset(handle, 0, 0, '4', version, r()), 0);
    EXPECT_EQ(read(0, 1, block), 0x03);

    // The antenna reaches the magnetic read position and the IC-card position: a move between
    // them keeps the card in the field, a move to the front takes it out.
    authenticated();
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '0', r()), 0);
    EXPECT_EQ(read(0, 1, block), 0);
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '2', r()), 0);
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '1', r()), 0);
    EXPECT_EQ(read(0, 1, block), 0x03);
}

TEST_F(MifareTest, AccessConditionsOfTheTrailerAreHonoured) {
    field("mifare-s50");
    const unsigned char one[4] = {1, 0, 0, 0};
    Bytes block;
    auto open = [&](unsigned char sector, unsigned char type) {
        ASSERT_EQ(detect(), 0);
        ASSERT_EQ(auth(sector, type), 0);
    };
    // Transport configuration: key A reads and writes everything but itself; key B, readable
    // there, is data and opens nothing.
    open(0, '0');
    ASSERT_EQ(read(0, 3, block), 0);
    EXPECT_EQ(
        Bytes(block.begin(), block.begin() + 16),
        (Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0x07, 0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    open(0, '1');
    EXPECT_EQ(read(0, 1, block), 0x04);

    // Sector 2 holds a value block under the usual value-block condition (block 8: read A|B,
    // write B, increment B, decrement A|B; trailer: key B secret).
    open(2, '0');
    ASSERT_EQ(read(2, 3, block), 0);
    EXPECT_EQ(Bytes(block.begin() + 10, block.begin() + 16), Bytes(6, 0x00));  // key B hidden
    EXPECT_EQ(Vemo_S50Decrement(handle, 0, 0, 2, 0, one, r()), 0);
    EXPECT_EQ(Vemo_S50Increment(handle, 0, 0, 2, 0, one, r()), 0x04);
    open(2, '0');
    EXPECT_EQ(Vemo_S50InitValue(handle, 0, 0, 2, 0, one, r()), 0x04);
    open(2, '1');
    EXPECT_EQ(Vemo_S50Increment(handle, 0, 0, 2, 0, one, r()), 0);
    EXPECT_EQ(Vemo_S50Increment(handle, 0, 0, 2, 0, one, r()), 0);
    ASSERT_EQ(read(2, 0, block), 0);
    EXPECT_EQ(block[0] | block[1] << 8, 1001);  // 1000 - 1 + 1 + 1

    // The manufacturer block never changes.
    open(0, '0');
    EXPECT_EQ(Vemo_S50WriteBlock(handle, 0, 0, 0, 0, Bytes(16, 0).data(), r()), 0x04);
}

TEST_F(MifareTest, InconsistentAccessBitsAreWrittenAndBlockTheSectorForGood) {
    Bytes block;
    // What the driver reports on a blocked sector: the key is taken (0), every block operation
    // is a failed execution (0x04) and leaves the card to be detected again.
    auto expect_blocked = [&](unsigned char sector) {
        ASSERT_EQ(detect(), 0);
        EXPECT_EQ(auth(sector, '0'), 0) << "sector " << int{sector};
        EXPECT_EQ(read(sector, 0, block), 0x04);
        ASSERT_EQ(detect(), 0);
        ASSERT_EQ(auth(sector, '0'), 0);
        EXPECT_EQ(read(sector, 3, block), 0x04) << "the trailer too";
        ASSERT_EQ(detect(), 0);
        ASSERT_EQ(auth(sector, '1'), 0);
        EXPECT_EQ(Vemo_S50WriteBlock(handle, 0, 0, sector, 1, Bytes(16, 0).data(), r()), 0x04);
        ASSERT_EQ(detect(), 0);
        ASSERT_EQ(auth(sector, '0'), 0);
        const unsigned char one[4] = {1, 0, 0, 0};
        EXPECT_EQ(Vemo_S50InitValue(handle, 0, 0, sector, 2, one, r()), 0x04);
        EXPECT_EQ(read(sector, 0, block), 0x03) << "the refusal ended the selection";
    };

    // A card file holds such a sector.
    field("mifare-s50-blocked");
    expect_blocked(3);
    ASSERT_EQ(detect(), 0);
    ASSERT_EQ(auth(2, '0'), 0);
    EXPECT_EQ(read(2, 0, block), 0) << "the other sectors work";

    // Written by the driver: the card accepts the trailer, and the sector is lost.
    start({});
    field("mifare-s50");
    ASSERT_EQ(detect(), 0);
    ASSERT_EQ(auth(5, '0'), 0);
    Bytes trailer(kTransportKey);
    trailer.insert(trailer.end(), {0xFF, 0x07, 0x00, 0x69});  // 07 80 would be consistent
    trailer.insert(trailer.end(), kTransportKey.begin(), kTransportKey.end());
    ASSERT_EQ(Vemo_S50WriteBlock(handle, 0, 0, 5, 3, trailer.data(), r()), 0);
    expect_blocked(5);

    // For good: saved and loaded again, the sector stays blocked.
    const vemo::sim::json file = saved("mifare-s50");
    EXPECT_TRUE(file["contactless"]["blocks"].contains("23")) << file.dump();
    const std::string path =
        ::testing::TempDir() +
        "vemo-mifare-s50-InconsistentAccessBitsAreWrittenAndBlockTheSectorForGood.json";
    start({});
    control("load " + path);
    field("mifare-s50");
    expect_blocked(5);
}

TEST_F(MifareTest, S70LargeSectorsAndTheFamilyOfTheCard) {
    field("mifare-s70");
    Bytes block(32, 0);
    ASSERT_EQ(Vemo_S70DetectCard(handle, 0, 0, r()), 0);
    ASSERT_EQ(Vemo_S70LoadSecKey(handle, 0, 0, 32, '0', kTransportKey.data(), r()), 0);
    ASSERT_EQ(Vemo_S70ReadBlock(handle, 0, 0, 32, 0, block.data(), r()), 0);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 16), "S70 BIG SECTOR32");
    ASSERT_EQ(Vemo_S70LoadSecKey(handle, 0, 0, 39, '0', kTransportKey.data(), r()), 0);
    ASSERT_EQ(Vemo_S70ReadBlock(handle, 0, 0, 39, 14, block.data(), r()), 0);
    EXPECT_EQ(block[15], 0xFF);
    ASSERT_EQ(Vemo_S70ReadBlock(handle, 0, 0, 39, 15, block.data(), r()), 0);  // block 255
    EXPECT_EQ(Bytes(block.begin() + 6, block.begin() + 9), (Bytes{0xFF, 0x07, 0x80}));
    // The S50 commands find no S50 card here.
    EXPECT_EQ(detect(), 0x03);
}

TEST_F(MifareTest, EepromKeysAuthenticateTheSectorNamedLast) {
    field("mifare-s50");
    const unsigned char wrong[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(Vemo_S50WriteEpprom(handle, 0, 0, 0x01, 0x00, 6, wrong, r()), 0);
    unsigned char back[8] = {};
    ASSERT_EQ(Vemo_S70ReadEpprom(handle, 0, 0, 0x01, 0x00, 6, back, r()), 0);
    EXPECT_EQ(Bytes(back, back + 6), Bytes(wrong, wrong + 6));

    ASSERT_EQ(detect(), 0);
    ASSERT_EQ(auth(1, '0'), 0);
    EXPECT_EQ(Vemo_S50ImportPswFromEpprom(handle, 0, 0, 0x01, 0x00, r()), 0x04);
    ASSERT_EQ(detect(), 0);
    // An erased EEPROM holds all ones: the transport key.
    ASSERT_EQ(Vemo_S50ImportPswFromEpprom(handle, 0, 0, 0x00, 0x00, r()), 0);
    Bytes block;
    ASSERT_EQ(read(1, 0, block), 0);
    EXPECT_EQ(block[0], 100);

    // The EEPROM keeps its content through a reset; addresses past its end are refused.
    unsigned char data[32] = {};
    ASSERT_EQ(Vemo_Reset(handle, 0, 0, '3', data, r()), 0);
    ASSERT_EQ(Vemo_S50ReadEpprom(handle, 0, 0, 0x01, 0x00, 6, back, r()), 0);
    EXPECT_EQ(Bytes(back, back + 6), Bytes(wrong, wrong + 6));
    EXPECT_EQ(Vemo_S50ReadEpprom(handle, 0, 0, 0xFF, 0xF0, 16, back, r()), 0x02);
}

TEST_F(MifareTest, UltraLightPagesLocksAndOneTimeProgrammableBits) {
    field("ultralight");
    unsigned char id[16] = {};
    Bytes page16(32, 0);
    auto read = [&](unsigned char page) {
        return Vemo_ULReadBlock(handle, 0, 0, page, page16.data(), r());
    };
    auto write = [&](unsigned char page, Bytes four) {
        four.resize(16, 0xEE);  // the card takes the first four bytes
        return Vemo_ULWriteBlock(handle, 0, 0, page, four.data(), r());
    };
    EXPECT_EQ(Vemo_ULGetCardID(handle, 0, 0, id, r()), 0x03);  // not selected yet
    ASSERT_EQ(Vemo_ULDetectCard(handle, 0, 0, r()), 0);
    ASSERT_EQ(Vemo_ULGetCardID(handle, 0, 0, id, r()), 0);
    EXPECT_EQ(Bytes(id, id + 7), (Bytes{0x04, 0xA2, 0x3B, 0x5C, 0x6D, 0x7E, 0x80}));

    // A read of page 14 wraps: pages 14, 15, 0, 1; page 0 ends with the check byte
    // 88 ^ 04 ^ A2 ^ 3B.
    ASSERT_EQ(read(14), 0);
    EXPECT_EQ(Bytes(page16.begin() + 4, page16.begin() + 12),
              (Bytes{0xCA, 0xFE, 0xF0, 0x0D, 0x04, 0xA2, 0x3B, 0x15}));

    ASSERT_EQ(write(6, {0x11, 0x22, 0x33, 0x44}), 0);
    ASSERT_EQ(read(6), 0);
    EXPECT_EQ(Bytes(page16.begin(), page16.begin() + 8),
              (Bytes{0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x00, 0x00}));

    EXPECT_EQ(write(15, {1, 2, 3, 4}), 0x04);  // locked in the fixture
    ASSERT_EQ(Vemo_ULDetectCard(handle, 0, 0, r()), 0);
    EXPECT_EQ(write(1, {1, 2, 3, 4}), 0x04);  // serial number
    ASSERT_EQ(Vemo_ULDetectCard(handle, 0, 0, r()), 0);

    // OTP bits only ever get set.
    ASSERT_EQ(write(3, {0x01, 0, 0, 0}), 0);
    ASSERT_EQ(write(3, {0x02, 0, 0, 0x80}), 0);
    ASSERT_EQ(read(3), 0);
    EXPECT_EQ(Bytes(page16.begin(), page16.begin() + 4), (Bytes{0x03, 0, 0, 0x80}));

    // Lock page 4 (lock byte 0, bit 4): it can no longer be written.
    ASSERT_EQ(write(2, {0x00, 0x00, 0x10, 0x00}), 0);
    EXPECT_EQ(write(4, {9, 9, 9, 9}), 0x04);
    ASSERT_EQ(Vemo_ULDetectCard(handle, 0, 0, r()), 0);
    ASSERT_EQ(read(2), 0);
    EXPECT_EQ(Bytes(page16.begin(), page16.begin() + 8),
              (Bytes{0xCF, 0x48, 0x10, 0x80, 0x03, 0x00, 0x00, 0x80}));
    ASSERT_EQ(Vemo_ULHalt(handle, 0, 0, r()), 0);
    EXPECT_EQ(read(4), 0x03);
}

TEST_F(MifareTest, SavedCardAndEepromKeepWhatWasWritten) {
    const std::string card_path = ::testing::TempDir() + "mifare-s50-saved.json";
    const std::string eeprom_path = ::testing::TempDir() + "unit-eeprom.json";
    field("mifare-s50");
    const unsigned char five[4] = {5, 0, 0, 0};
    const unsigned char key[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    ASSERT_EQ(detect(), 0);
    ASSERT_EQ(auth(1, '0'), 0);
    ASSERT_EQ(Vemo_S50Increment(handle, 0, 0, 1, 0, five, r()), 0);
    ASSERT_EQ(Vemo_S50WriteEpprom(handle, 0, 0, 0x00, 0x40, 6, key, r()), 0);
    control("save mifare-s50 " + card_path);
    control("eeprom save " + eeprom_path);

    start({});
    control("load " + card_path);
    control("eeprom load " + eeprom_path);
    field("mifare-s50");
    ASSERT_EQ(detect(), 0);
    ASSERT_EQ(auth(1, '0'), 0);
    Bytes block;
    ASSERT_EQ(read(1, 0, block), 0);
    EXPECT_EQ(block[0], 105);
    unsigned char back[8] = {};
    ASSERT_EQ(Vemo_S50ReadEpprom(handle, 0, 0, 0x00, 0x40, 6, back, r()), 0);
    EXPECT_EQ(Bytes(back, back + 6), Bytes(key, key + 6));
}

TEST_F(MifareTest, TypeDetectionNamesTheCardInTheField) {
    const std::pair<const char*, int> cases[] = {
        {"mifare-s50", 0x31},   {"mifare-s70", 0x32}, {"ultralight", 0x30},
        {"iso15693-tag", 0xFF}, {"id-card", 0xFF},    {"white-card", -0x03},
    };
    for (const auto& [id, code] : cases) {
        start({});
        field(id);
        unsigned char data[32] = {};
        const int rc = Vemo_AutoDetectNonContactICC(handle, 0, 0, data, r());
        if (code < 0) {
            EXPECT_EQ(rc, -code) << id;
        } else {
            EXPECT_EQ(rc, 0) << id;
            EXPECT_EQ(data[0], code) << id;
        }
    }
    // Outside the antenna's reach the card does not answer.
    start({});
    field("mifare-s50");
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '2', r()), 0);
    unsigned char data[32] = {};
    EXPECT_EQ(Vemo_AutoDetectNonContactICC(handle, 0, 0, data, r()), 0x03);
}

}  // namespace
}  // namespace vemo::test
