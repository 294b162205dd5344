// A port that goes away during a wait (the unit's end of the line closed: a USB adapter pulled
// out, the virtual unit ended) answers at once with the phase's read failure, and every later
// command on it too, until the port is closed and opened again.  A unit played here covers every
// phase (the virtual unit cannot be ended while it holds a late reply back).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "sim_fixture.h"

namespace vemo::test {
namespace {

using Clock = std::chrono::steady_clock;

// A unit played by the test on a pseudo-terminal: it reads the command frame, answers as far
// as the phase under test, and 300 ms later closes its end of the line.
class EndedUnit {
  public:
    EndedUnit() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        termios tio{};
        tcgetattr(master_, &tio);
        cfmakeraw(&tio);
        tcsetattr(master_, TCSANOW, &tio);
        path_ = ptsname(master_);
    }
    ~EndedUnit() {
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
    }
    const std::string& path() const { return path_; }

    // Plays the unit on its own thread: after the frame, `ack` (ACK, then wait for the ENQ) and
    // `reply` bytes, then ends the line 300 ms later.
    void play(bool ack, const Bytes& reply) {
        thread_ = std::thread([this, ack, reply] {
            read_some();  // the command frame
            if (ack) {
                const std::uint8_t a = 0x06;
                (void)::write(master_, &a, 1);
                read_some();  // ENQ
            }
            if (!reply.empty()) (void)::write(master_, reply.data(), reply.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ended_at_ = Clock::now();
            ::close(master_);
            master_ = -1;
        });
    }
    void join() { thread_.join(); }
    Clock::time_point ended_at() const { return ended_at_; }

  private:
    void read_some() {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return;
        std::uint8_t b[64];
        (void)::read(master_, b, sizeof b);
    }

    int master_ = -1;
    std::string path_;
    std::thread thread_;
    Clock::time_point ended_at_;
};

long ms_between(Clock::time_point a, Clock::time_point b) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
}

struct Phase {
    const char* name;
    bool ack;
    Bytes reply;  // what the unit sends before it goes away
};

// Far below the phases' limits (1 s for the acknowledge, 12 s for head and body), with room for
// a loaded machine; a wait that sleeps out its limit cannot pass.
constexpr long kPromptMs = 400;

TEST(HangUp, EveryPhaseReturnsAtOnceWithTheReadFailure) {
    const Phase phases[] = {
        {"waiting for the acknowledge", false, {}},
        {"waiting for the reply head", true, {}},
        {"in the middle of the body", true, {0x02, 0x00, 0x05, 'P', '0'}},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        EndedUnit unit;
        ASSERT_FALSE(unit.path().empty());
        VemoHandle h = Vemo_CommOpenWithBaud(unit.path().c_str(), 115200);
        ASSERT_NE(h, nullptr);
        unit.play(phase.ack, phase.reply);
        unsigned char data[64];
        std::vector<char> record(VEMO_RECORD_MAX, '\0');
        EXPECT_EQ(Vemo_Reset(h, 0, 0, '0', data, record.data()), VEMO_ERR_READ);
        const auto returned = Clock::now();
        unit.join();
        EXPECT_LT(ms_between(unit.ended_at(), returned), kPromptMs);

        // The dead port keeps answering at once: a command, the presence probe (its own code
        // for a failed acknowledge read), EOT.
        const auto t0 = Clock::now();
        EXPECT_EQ(Vemo_Reset(h, 0, 0, '0', data, record.data()), VEMO_ERR_READ);
        EXPECT_EQ(Vemo_AutoTestMachine(h, 0, 0, data, record.data()), -1);
        EXPECT_EQ(Vemo_Eot(h, 0, 0, record.data()), VEMO_ERR_READ);
        EXPECT_LT(ms_between(t0, Clock::now()), kPromptMs);
        EXPECT_EQ(Vemo_CommClose(h), 0);
    }
}

// The same with the virtual unit itself ended 300 ms into the wait (its end of the line closes
// with it): silent before its acknowledge, and one byte short of its reply.
TEST(HangUp, EndingTheVirtualUnitMidWait) {
    for (const char* fault : {"silence", "short-body"}) {
        SCOPED_TRACE(fault);
        auto sim = std::make_unique<vemo::sim::Simulator>();
        ASSERT_TRUE(sim->ok());
        VemoHandle h = Vemo_CommOpen(sim->port().c_str());
        ASSERT_NE(h, nullptr);
        sim->control(std::string("fault ") + fault);
        Clock::time_point ended_at;
        std::thread end([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ended_at = Clock::now();
            sim.reset();
        });
        unsigned char data[64];
        EXPECT_EQ(Vemo_Reset(h, 0, 0, '0', data, nullptr), VEMO_ERR_READ);
        const auto returned = Clock::now();
        end.join();
        EXPECT_LT(ms_between(ended_at, returned), kPromptMs);
        EXPECT_EQ(Vemo_CommClose(h), 0);
    }
}

// Closed and opened again on a unit that is there, the port works as before.
TEST(HangUp, ReopenedPortWorksAgain) {
    {
        EndedUnit unit;
        VemoHandle h = Vemo_CommOpenWithBaud(unit.path().c_str(), 115200);
        ASSERT_NE(h, nullptr);
        unit.play(false, {});
        unsigned char data[64];
        EXPECT_EQ(Vemo_Reset(h, 0, 0, '0', data, nullptr), VEMO_ERR_READ);
        unit.join();
        Vemo_CommClose(h);
    }
    vemo::sim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    VemoHandle h = Vemo_CommOpen(sim.port().c_str());
    ASSERT_NE(h, nullptr);
    unsigned char data[64];
    EXPECT_EQ(Vemo_Reset(h, 0, 0, '0', data, nullptr), 0);
    Vemo_CommClose(h);
}

}  // namespace
}  // namespace vemo::test
