// The virtual unit's mechanics as the driver sees them: entry, movement, boxes, odd cards,
// addresses and speeds, the operator stand-in.
#include <algorithm>
#include <thread>

#include "sim_fixture.h"

namespace vemo::test {
namespace {

class UnitTest : public SimTest {
  protected:
    Bytes position() {
        unsigned char d[32] = {};
        EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), 0);
        return Bytes(d, d + 3);
    }
    Bytes sensors() {
        unsigned char d[32] = {};
        EXPECT_EQ(Vemo_CheckSensorStates(handle, 0, 0, d, record_buffer()), 0);
        return Bytes(d, d + 12);
    }
    int enter(char mode) { return Vemo_EnterCard(handle, 0, 0, mode, record_buffer()); }
    int move(char target) { return Vemo_MoveCard(handle, 0, 0, target, record_buffer()); }
    int reset(char mode) {
        unsigned char d[48];
        return Vemo_Reset(handle, 0, 0, mode, d, record_buffer());
    }
    // Waits (up to 3 s) for the card position's channel byte to become `channel`.
    bool channel_becomes(std::uint8_t channel) {
        for (int i = 0; i < 300; ++i) {
            if (position()[0] == channel) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // True when the unit's state shows `key` with `value`.
    bool state_has(const std::string& fragment) {
        return sim->control("state").find(fragment) != std::string::npos;
    }
};

TEST_F(UnitTest, EntryModesStopTheCardWhereTheySay) {
    struct Case {
        char mode;
        std::uint8_t channel;
    } cases[] = {{'1', 0x32}, {'2', 0x33}, {'4', 0x31}, {'6', 0x33}};
    for (const Case& c : cases) {
        ASSERT_EQ(enter(c.mode), 0);
        control("insert white-card");
        EXPECT_EQ(position()[0], c.channel) << c.mode;
        ASSERT_EQ(reset('0'), 0);  // back to the gate
        EXPECT_EQ(position()[0], 0x30);
        control("take");
        EXPECT_EQ(position()[0], 0x35);
    }
    // Entry '3' takes the card straight into the retrieve box.
    ASSERT_EQ(enter('3'), 0);
    control("insert white-card");
    EXPECT_EQ(position()[0], 0x35);
    EXPECT_TRUE(state_has("\"retrieved_count\": 1"));
}

TEST_F(UnitTest, EntryIsOneCardPerEnablingAndRefusedWhileDisabled) {
    EXPECT_NE(sim->control("insert white-card").rfind("error", 0), std::string::npos);
    ASSERT_EQ(enter('1'), 0);
    control("insert white-card");
    unsigned char d[32] = {};
    ASSERT_EQ(Vemo_CheckCardEntry(handle, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(d[0], 0x30);
    // Magnetic-only entry refuses a card without a stripe.
    ASSERT_EQ(reset('1'), 0);
    ASSERT_EQ(enter('5'), 0);
    EXPECT_NE(sim->control("insert white-card").find("only magnetic"), std::string::npos);
}

TEST_F(UnitTest, SensorsFollowTheCard) {
    const Bytes empty = sensors();
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 5), (Bytes{0x30, 0x30, 0x30, 0x30, 0x30}));
    ASSERT_EQ(enter('1'), 0);
    control("insert white-card");
    const Bytes s = sensors();
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 5), (Bytes{0x30, 0x31, 0x31, 0x30, 0x30}));
    ASSERT_EQ(move('1'), 0);
    const Bytes t = sensors();
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 5), (Bytes{0x30, 0x30, 0x31, 0x31, 0x30}));
    unsigned char v[32] = {};
    ASSERT_EQ(Vemo_CheckSensorVoltage(handle, 0, 0, v, record_buffer()), 0);
    EXPECT_GT(v[6] | v[7] << 8, 0x300);  // C_S4 covered
    EXPECT_LT(v[2] | v[3] << 8, 0x100);  // C_S2 free
}

TEST_F(UnitTest, CardBoxAndRetrieveBox) {
    EXPECT_EQ(move('1'), 0x05);  // nothing in the channel, nothing in the box
    control("box fill 3 white-card");
    EXPECT_EQ(position(), (Bytes{0x35, 0x31, 0x30}));  // few cards
    ASSERT_EQ(move('0'), 0);                           // dispensed to the magnetic position
    EXPECT_EQ(position(), (Bytes{0x32, 0x31, 0x30}));
    control("retrieve capacity 1");
    ASSERT_EQ(move('4'), 0);
    EXPECT_EQ(position(), (Bytes{0x35, 0x31, 0x31}));
    ASSERT_EQ(move('1'), 0);
    EXPECT_EQ(move('4'), 0x06);  // retrieve box full
    control("box capacity 1");   // the one card left fills it
    EXPECT_EQ(move('7'), 0x07);  // card box full
    control("box empty");
    ASSERT_EQ(move('7'), 0);  // back into the card box
    EXPECT_EQ(position()[0], 0x35);
}

TEST_F(UnitTest, BlockedChannelAndCardsOfTheWrongLength) {
    control("box fill 1 white-card");
    control("jam on");
    EXPECT_EQ(move('1'), 0x0A);
    EXPECT_EQ(reset('0'), 0x0A);
    control("jam off");
    control("box empty");
    ASSERT_EQ(enter('1'), 0);
    control("insert long-card");
    EXPECT_EQ(position()[0], 0x39);
    EXPECT_EQ(move('1'), 0x0C);
    ASSERT_EQ(reset('0'), 0);  // given back at the gate all the same
    EXPECT_EQ(position()[0], 0x39);
    control("take");
    ASSERT_EQ(enter('1'), 0);
    control("insert short-card");
    EXPECT_EQ(position()[0], 0x3A);
    EXPECT_EQ(move('0'), 0x0D);
}

TEST_F(UnitTest, UnitWithAnAddressAnswersOnlyItsOwnFrames) {
    vemo::sim::Simulator::Options o;
    o.unit.address = 2;
    start(o);
    unsigned char d[32] = {};
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 1, 2, d, record_buffer()), 0);
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 1, 3, d, record_buffer()), -105);
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), -105);
    // And a unit without an address ignores addressed frames.
    control("address none");
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 1, 0, d, record_buffer()), -105);
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), 0);
}

TEST_F(UnitTest, UnitAnswersOnlyAtItsOwnSpeed) {
    control("speed 19200");
    unsigned char d[32] = {};
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), -105);
    ASSERT_EQ(Vemo_CommClose(handle), 0);
    handle = Vemo_CommOpenWithBaud(sim->port().c_str(), 19200);
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), 0);
}

TEST_F(UnitTest, OperatorStandInFeedsAndTakesCards) {
    control("operator hand white-card");
    control("operator on 50 50");
    ASSERT_EQ(enter('2'), 0);
    EXPECT_TRUE(channel_becomes(0x33));
    ASSERT_EQ(reset('0'), 0);
    EXPECT_TRUE(channel_becomes(0x35));  // taken from the gate, back in the operator's hand
    EXPECT_TRUE(state_has("\"hand\": [\n      \"white-card\""));
}

TEST_F(UnitTest, ControlLinesRefuseWhatIsWrong) {
    for (const char* line : {"insert no-such-card", "box fill x white-card", "fault nonsense",
                             "speed 12345", "address 9", "voltage 10 5", "frobnicate"})
        EXPECT_EQ(sim->control(line).rfind("error", 0), 0u) << line;
}

// A unit that runs for long keeps only the most recent of what the host sent.
TEST(UnitCapture, KeepsTheMostRecentBytesAndFrames) {
    vemo::sim::Capture capture;
    Bytes sent(vemo::sim::Capture::kBytes + 1000);
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    for (std::size_t at = 0; at < sent.size(); at += 333)
        capture.add_bytes(sent.data() + at, std::min<std::size_t>(333, sent.size() - at));
    EXPECT_EQ(capture.bytes(), Bytes(sent.end() - vemo::sim::Capture::kBytes, sent.end()));
    capture.clear();
    capture.add_bytes(sent.data(), 10);
    capture.add_bytes(sent.data(), sent.size());  // more than it keeps, in one piece
    EXPECT_EQ(capture.bytes(), Bytes(sent.end() - vemo::sim::Capture::kBytes, sent.end()));

    auto frame = [](std::size_t i) {
        return Bytes{0x02, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
    };
    for (std::size_t i = 0; i < vemo::sim::Capture::kFrames + 10; ++i)
        capture.add_frame(frame(i));
    const auto frames = capture.frames();
    ASSERT_EQ(frames.size(), vemo::sim::Capture::kFrames);
    EXPECT_EQ(frames.front(), frame(10));
    EXPECT_EQ(frames.back(), frame(vemo::sim::Capture::kFrames + 9));
    capture.clear();
    EXPECT_TRUE(capture.bytes().empty());
    EXPECT_TRUE(capture.frames().empty());
}

}  // namespace
}  // namespace vemo::test
