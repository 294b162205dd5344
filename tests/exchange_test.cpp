// The frame exchange: frames and record byte for byte, the handshake, and every way a unit can
// get an exchange wrong.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "driver/link/record.h"
#include "sim_fixture.h"

namespace vemo::test {
namespace {

std::uint8_t bcc(const Bytes& b) {
    std::uint8_t x = 0;
    for (auto v : b)
        x ^= v;
    return x;
}

// A frame STX [ADDR] LEN text ETX BCC built here, independently of both codecs under test.
Bytes frame(std::initializer_list<std::uint8_t> text, int addr = -1) {
    Bytes f{0x02};
    if (addr >= 0) f.push_back(static_cast<std::uint8_t>('0' + addr));
    f.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    f.push_back(static_cast<std::uint8_t>(text.size()));
    f.insert(f.end(), text);
    f.push_back(0x03);
    f.push_back(bcc(f));
    return f;
}

class ExchangeTest : public SimTest {
  protected:
    int reset0() {
        std::fill(std::begin(data), std::end(data), 0xAA);
        return Vemo_Reset(handle, use_addr, 2, '0', data + 4, record_buffer());
    }
    void use_address_two() {
        vemo::sim::Simulator::Options o;
        o.unit.address = 2;
        start(o);
        use_addr = 1;
    }
    unsigned char data[64];
    unsigned char use_addr = 0;
};

TEST_F(ExchangeTest, ResetWithoutAddressLeavesTheFourRecordLines) {
    ASSERT_EQ(reset0(), 0);
    const Bytes cmd = frame({0x30, 0x30});
    EXPECT_EQ(cmd, (Bytes{0x02, 0x00, 0x02, 0x30, 0x30, 0x03, 0x03}));
    EXPECT_EQ(rec(), record_line("TX: ", cmd) + record_line("RX: ", {0x06}) +
                         record_line("TX: ", {0x05}) +
                         record_line("RX: ", frame({0x50, 0x30, 0x30})));
    EXPECT_EQ(take_frames(), std::vector<Bytes>{cmd});
}

TEST_F(ExchangeTest, AddressedExchangeCarriesTheAddressEverywhere) {
    use_address_two();
    ASSERT_EQ(reset0(), 0);
    EXPECT_EQ(rec(), record_line("TX: ", frame({0x30, 0x30}, 2)) +
                         record_line("RX: ", {0x06, 0x32}) + record_line("TX: ", {0x05, 0x32}) +
                         record_line("RX: ", frame({0x50, 0x30, 0x30}, 2)));
}

TEST_F(ExchangeTest, SilentUnitTimesOutOnTheAcknowledgeAfterOneSecond) {
    control("fault silence");
    const long ms = elapsed_ms([&] { EXPECT_EQ(reset0(), -105); });
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 3000);
    EXPECT_EQ(rec(), record_line("TX: ", frame({0x30, 0x30})));
}

TEST_F(ExchangeTest, AnswerOtherThanAckIsRecordedAndNoEnqIsSent) {
    control("fault bad-handshake 0x15");
    EXPECT_EQ(reset0(), -108);
    EXPECT_EQ(rec(), record_line("TX: ", frame({0x30, 0x30})) + record_line("RX: ", {0x15}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sim->received(), frame({0x30, 0x30}));  // the frame, and no ENQ after it
}

TEST_F(ExchangeTest, NakToAFrameWithAWrongBlockCheck) {
    // The unit's side: a frame whose BCC is wrong gets 0x15 and no reply.  The test writes the
    // line itself, so the driver's port is closed first.
    Vemo_CommClose(handle);
    handle = nullptr;
    const int fd = ::open(sim->port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
    Bytes bad = frame({0x31, 0x30});
    bad.back() ^= 0x01;
    ASSERT_EQ(::write(fd, bad.data(), bad.size()), static_cast<ssize_t>(bad.size()));
    std::uint8_t answer[8] = {};
    ssize_t got = 0;
    for (int i = 0; i < 100 && got <= 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        got = ::read(fd, answer, sizeof answer);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (got == 1) got += std::max<ssize_t>(0, ::read(fd, answer + 1, sizeof answer - 1));
    ::close(fd);
    ASSERT_EQ(got, 1);
    EXPECT_EQ(answer[0], 0x15);
}

TEST_F(ExchangeTest, WrongBlockCheckIsRejectedWithTheWholeReplyRecorded) {
    control("fault bad-bcc");
    EXPECT_EQ(reset0(), -110);
    Bytes reply = frame({0x50, 0x30, 0x30});
    reply.back() ^= 0xFF;
    EXPECT_EQ(rec(), record_line("TX: ", frame({0x30, 0x30})) + record_line("RX: ", {0x06}) +
                         record_line("TX: ", {0x05}) + record_line("RX: ", reply));
}

TEST_F(ExchangeTest, WrongEtxWithRightBlockCheckIsAccepted) {
    control("fault bad-etx 0x00");
    EXPECT_EQ(reset0(), 0);
}

TEST_F(ExchangeTest, ReplyNotStartingWithStxRecordsItsHead) {
    control("fault bad-stx 0xFF");
    EXPECT_EQ(reset0(), -108);
    EXPECT_NE(rec().find("RX: FF 00 03 \r\n"), std::string::npos) << rec();
}

TEST_F(ExchangeTest, StrayByteAfterTheReply) {
    // The plain receive does not look past the announced length...
    control("fault stray-byte 0x55");
    EXPECT_EQ(reset0(), 0);
    // ...the addressed one does, and records the head.
    use_address_two();
    control("fault stray-byte 0x55");
    EXPECT_EQ(reset0(), -109);
    EXPECT_EQ(rec(), record_line("TX: ", frame({0x30, 0x30}, 2)) +
                         record_line("RX: ", {0x06, 0x32}) + record_line("TX: ", {0x05, 0x32}) +
                         record_line("RX: ", {0x02, 0x32, 0x00, 0x03}));
}

TEST_F(ExchangeTest, ReplyLargerThanTheCommandsBufferIsRefusedWithoutOverrun) {
    control("fault oversize 200");  // a reset keeps 30 reply bytes
    EXPECT_EQ(reset0(), -109);
    EXPECT_NE(rec().find("RX: 02 00 C8 \r\n"), std::string::npos) << rec();
    for (unsigned char b : data)
        EXPECT_EQ(b, 0xAA);  // not even the first four bytes cleared
    // The next command starts clean: the rest of that reply was purged.
    EXPECT_EQ(reset0(), 0);
}

TEST_F(ExchangeTest, ReplyStatusAndEchoRules) {
    struct Case {
        const char* fault;
        int result;
    } cases[] = {
        {"other-command", -1}, {"negative 0", -201},  {"negative 5", 5},
        {"negative 0xA", 10},  {"status 0x51", -201}, {"fault-free", 0},
    };
    for (const Case& c : cases) {
        if (std::string(c.fault) != "fault-free") control(std::string("fault ") + c.fault);
        EXPECT_EQ(reset0(), c.result) << c.fault;
    }
    // A status that is neither "P" nor "N" gives its first data byte; 0 (or no byte) must not
    // read as success.
    control("fault status 0x51 data 07");
    EXPECT_EQ(reset0(), 7);
    control("fault status 0x51 data 00");
    EXPECT_EQ(reset0(), -201);
    control("fault negative data -");  // a negative reply without its error byte
    EXPECT_EQ(reset0(), -201);
}

TEST_F(ExchangeTest, LateReplyWithinTheLimitIsTaken) {
    control("fault late 1500");
    const long ms = elapsed_ms([&] { EXPECT_EQ(reset0(), 0); });
    EXPECT_GE(ms, 1500);
}

TEST_F(ExchangeTest, MissingBodyPlainRecordsTheHeadAfterTwelveSeconds) {
    control("fault short-body");
    const long ms = elapsed_ms([&] { EXPECT_EQ(reset0(), -107); });
    EXPECT_GE(ms, 12000);
    EXPECT_LT(ms, 15000);
    EXPECT_EQ(rec(), record_line("TX: ", frame({0x30, 0x30})) + record_line("RX: ", {0x06}) +
                         record_line("TX: ", {0x05}) + record_line("RX: ", {0x02, 0x00, 0x03}));
}

TEST_F(ExchangeTest, MissingBodyAddressedRecordsNoHead) {
    use_address_two();
    control("fault short-body");
    EXPECT_EQ(reset0(), -107);
    EXPECT_EQ(rec(), record_line("TX: ", frame({0x30, 0x30}, 2)) +
                         record_line("RX: ", {0x06, 0x32}) + record_line("TX: ", {0x05, 0x32}));
}

TEST_F(ExchangeTest, EndOfTransmission) {
    ASSERT_EQ(Vemo_Eot(handle, 0, 0, record_buffer()), 0);
    EXPECT_EQ(rec(), record_line("TX: ", {0x04}) + record_line("RX: ", {0x04}));
    control("fault silence");
    const long ms = elapsed_ms([&] { EXPECT_EQ(Vemo_Eot(handle, 0, 0, record_buffer()), -106); });
    EXPECT_GE(ms, 100);
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(rec(), record_line("TX: ", {0x04}));
    EXPECT_EQ(Vemo_Eot(handle, 1, 9, record_buffer()), -201);
    EXPECT_EQ(Vemo_Eot(nullptr, 0, 0, record_buffer()), -101);
}

TEST_F(ExchangeTest, EndOfTransmissionWithAddress) {
    use_address_two();
    ASSERT_EQ(Vemo_Eot(handle, 1, 2, record_buffer()), 0);
    EXPECT_EQ(rec(), record_line("TX: ", {0x04, 0x32}) + record_line("RX: ", {0x04, 0x32}));
    // Another unit's EOT goes unanswered.
    EXPECT_EQ(Vemo_Eot(handle, 1, 3, record_buffer()), -106);
}

TEST_F(ExchangeTest, ThreadsSharingTheLibraryNeverInterleaveOnTheLine) {
    constexpr int kThreads = 4, kCalls = 25;
    take_frames();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            std::vector<char> r(VEMO_RECORD_MAX);
            unsigned char d[32];
            for (int i = 0; i < kCalls; ++i)
                if (Vemo_CheckCardPosition(handle, 0, 0, d, r.data()) != 0 || d[0] != 0x35)
                    ++failures;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kThreads * kCalls));
    for (const auto& f : frames)
        EXPECT_EQ(f, frame({0x31, 0x30}));
}

// A unit played here on a pseudo-terminal pauses in the middle of a 290-byte reply, with more
// bytes queued at the host than the line's wake count (VMIN, at most 255) can count, and then
// sends the rest: the reply arrives whole and in order.
TEST(StalledReply, WithMoreQueuedThanTheWakeCountArrivesWhole) {
    const int unit_end = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(unit_end, 0);
    ASSERT_EQ(grantpt(unit_end), 0);
    ASSERT_EQ(unlockpt(unit_end), 0);
    termios t{};
    tcgetattr(unit_end, &t);
    cfmakeraw(&t);
    tcsetattr(unit_end, TCSANOW, &t);
    VemoHandle h = Vemo_CommOpenWithBaud(ptsname(unit_end), 115200);
    ASSERT_NE(h, nullptr);

    constexpr std::size_t kResponse = 280, kPauseAt = 280;
    Bytes response(kResponse);
    for (std::size_t i = 0; i < kResponse; ++i)
        response[i] = static_cast<std::uint8_t>(i * 7);
    std::thread unit([&] {
        std::uint8_t in[64];
        const ssize_t got = ::read(unit_end, in, sizeof in);  // the command frame
        if (got < 5) return;
        const std::uint8_t ack = 0x06;
        (void)!::write(unit_end, &ack, 1);
        (void)!::read(unit_end, in, 1);  // ENQ
        std::vector<std::uint8_t> text{'P', in[3], in[4], kResponse >> 8, kResponse & 0xFF};
        text.insert(text.end(), response.begin(), response.end());
        Bytes reply{0x02, static_cast<std::uint8_t>(text.size() >> 8),
                    static_cast<std::uint8_t>(text.size() & 0xFF)};
        reply.insert(reply.end(), text.begin(), text.end());
        reply.push_back(0x03);
        reply.push_back(bcc(reply));
        (void)!::write(unit_end, reply.data(), kPauseAt);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)!::write(unit_end, reply.data() + kPauseAt, reply.size() - kPauseAt);
    });
    const unsigned char apdu[] = {0x00, 0xB0, 0x00, 0x00, 0x00};
    unsigned char got[300] = {};
    int n = 0;
    std::vector<char> rec(VEMO_RECORD_MAX);
    EXPECT_EQ(Vemo_CpuT0Apdu(h, 0, 0, sizeof apdu, apdu, got, &n, rec.data()), 0) << rec.data();
    unit.join();
    ASSERT_EQ(n, static_cast<int>(kResponse));
    EXPECT_EQ(Bytes(got, got + n), response);
    Vemo_CommClose(h);
    ::close(unit_end);
}

TEST(Record, NeverWritesMoreThanItsBound) {
    std::vector<char> buf(VEMO_RECORD_MAX + 64, '#');
    link::Record rec(buf.data());
    const Bytes block(1000, 0xAB);
    rec.start("TX: ", block.data(), block.size());
    for (int i = 0; i < 10; ++i)
        rec.append("RX: ", block.data(), block.size());
    const std::size_t len = std::strlen(buf.data());
    EXPECT_EQ(len, static_cast<std::size_t>(VEMO_RECORD_MAX - 1));
    for (std::size_t i = VEMO_RECORD_MAX; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], '#');
    // A NULL record is allowed and records nothing.
    link::Record none(nullptr);
    none.start("TX: ", block.data(), 3);
    none.append("RX: ", block.data(), 3);
}

}  // namespace
}  // namespace vemo::test
