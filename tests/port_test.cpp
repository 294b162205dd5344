// The serial port layer: port names, the module-wide single port, exclusive open, close.
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include "driver/link/port_name.h"
#include "sim_fixture.h"

namespace vemo::test {
namespace {

TEST(PortName, MapsNamesToDevicePaths) {
    struct Case {
        const char* name;
        const char* path;  // nullptr: refused
    } cases[] = {
        {"/dev/pts/7", "/dev/pts/7"},
        {"COM1", "/dev/ttyS0"},
        {"com3", "/dev/ttyS2"},
        {"Com256", "/dev/ttyS255"},
        {"COM257", "/dev/COM257"},
        {"COM0", "/dev/COM0"},
        {"COM01", "/dev/COM01"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"serial/by-id/x", "/dev/serial/by-id/x"},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto path = link::device_path_for(c.name);
        if (c.path) {
            ASSERT_TRUE(path.has_value()) << c.name;
            EXPECT_EQ(*path, c.path);
        } else {
            EXPECT_FALSE(path.has_value());
        }
    }
}

TEST(PortName, RefusesPathsThatDoNotFitTheDeviceBuffer) {
    const std::string fits = "/" + std::string(98, 'a');  // 99 characters and the NUL: 100
    EXPECT_TRUE(link::device_path_for(fits.c_str()).has_value());
    const std::string too_long = fits + "a";
    EXPECT_FALSE(link::device_path_for(too_long.c_str()).has_value());
    EXPECT_EQ(Vemo_CommOpen(too_long.c_str()), nullptr);
    // A bare name gets "/dev/" in front, which must fit as well.
    const std::string name(95, 'b');
    EXPECT_FALSE(link::device_path_for(name.c_str()).has_value());
}

TEST_F(SimTest, SecondOpenReturnsTheOpenHandleWhateverTheNameOrSpeed) {
    EXPECT_EQ(Vemo_CommOpen("/dev/does-not-exist"), handle);
    EXPECT_EQ(Vemo_CommOpenWithBaud("COM9", 1200), handle);
    EXPECT_EQ(Vemo_CommOpenWithBaud(sim->port().c_str(), 38400), handle);
    // The open port kept its speed: the unit at 9600 still answers.
    unsigned char d[32] = {};
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), 0);
}

TEST_F(SimTest, UnsupportedSpeedIsRefusedOnlyWhileClosed) {
    ASSERT_EQ(Vemo_CommClose(handle), 0);
    handle = nullptr;
    for (unsigned baud : {1200u, 14400u, 0u})
        EXPECT_EQ(Vemo_CommOpenWithBaud(sim->port().c_str(), baud), nullptr);
    for (unsigned baud : {2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
        handle = Vemo_CommOpenWithBaud(sim->port().c_str(), baud);
        ASSERT_NE(handle, nullptr) << baud;
        // The host's speed is what the other end of the line sees.
        termios t{};
        const int fd = open(sim->port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        close(fd);
        EXPECT_EQ(cfgetospeed(&t), [&] {
            switch (baud) {
                case 2400:
                    return B2400;
                case 4800:
                    return B4800;
                case 9600:
                    return B9600;
                case 19200:
                    return B19200;
                case 38400:
                    return B38400;
                case 57600:
                    return B57600;
                default:
                    return B115200;
            }
        }());
        EXPECT_EQ((t.c_cflag & CSIZE), static_cast<tcflag_t>(CS8));
        EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
        EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
        ASSERT_EQ(Vemo_CommClose(handle), 0);
        handle = nullptr;
    }
}

TEST_F(SimTest, CloseWithNullLeavesThePortOpen) {
    EXPECT_EQ(Vemo_CommClose(nullptr), -101);
    unsigned char d[32] = {};
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), 0);
}

TEST_F(SimTest, CloseWithAStrangeHandleClosesTheOpenPortAndSaysSo) {
    int not_a_handle = 0;
    EXPECT_EQ(Vemo_CommClose(&not_a_handle), -202);
    // The library is closed and the port released: the old handle reaches nothing (at once,
    // with the acknowledge time-out), and the port opens again, in this or another process.
    unsigned char d[32] = {};
    EXPECT_LT(elapsed_ms([&] {
                  EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), -105);
              }),
              500);
    const int fd = open(sim->port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "port still locked";
    close(fd);
    VemoHandle again = Vemo_CommOpen(sim->port().c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, handle);
    EXPECT_EQ(Vemo_CheckCardPosition(again, 0, 0, d, record_buffer()), 0);
    EXPECT_EQ(Vemo_CommClose(handle), -202);  // a stale handle is not the open port
    handle = nullptr;
}

TEST_F(SimTest, ClosedHandleIsNotUsableAndCloseTwiceFails) {
    VemoHandle old = handle;
    ASSERT_EQ(Vemo_CommClose(handle), 0);
    handle = nullptr;
    EXPECT_EQ(Vemo_CommClose(old), -202);
    unsigned char d[32] = {};
    EXPECT_EQ(Vemo_CheckCardPosition(old, 0, 0, d, record_buffer()), -105);
    EXPECT_EQ(rec(), record_line("TX: ", {0x02, 0x00, 0x02, 0x31, 0x30, 0x03, 0x02}));
}

TEST_F(SimTest, PortIsExclusiveAgainstOtherOpeners) {
    // Another opener (as another process would) is refused: the port is locked.
    // An unprivileged opener is stopped by the exclusive mode, root by the lock.
    const int fd = open(sim->port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const bool refused = fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) close(fd);
    EXPECT_TRUE(refused);
}

TEST(PortOpen, DeviceThatRefusesItsSettingsIsClosedAgain) {
    // /dev/null opens but is no serial line: refused, and nothing stays open.
    EXPECT_EQ(Vemo_CommOpen("/dev/null"), nullptr);
    EXPECT_EQ(Vemo_CommOpen("/dev/does-not-exist"), nullptr);
    vemo::sim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    VemoHandle h = Vemo_CommOpen(sim.port().c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Vemo_CommClose(h), 0);
}

// Each refused open leaves its own reason; a successful open does not clear it.
TEST(PortOpen, LastOpenErrorTellsWhyTheOpenFailed) {
    EXPECT_EQ(Vemo_CommLastOpenError(), VEMO_OPEN_NO_FAILURE);  // nothing failed in this process
    vemo::sim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    // A holder of the port's lock, as another program would be.
    const int holder = open(sim.port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::string long_name(200, 'x');
    struct Case {
        std::string port;
        unsigned baud;
        bool null_name;
        int reason;
    };
    const Case cases[] = {
        {"", 9600, true, VEMO_OPEN_BAD_NAME},
        {"", 9600, false, VEMO_OPEN_BAD_NAME},
        {long_name, 9600, false, VEMO_OPEN_BAD_NAME},
        {sim.port(), 14400, false, VEMO_OPEN_BAD_SPEED},
        {"/dev/does-not-exist", 9600, false, VEMO_OPEN_NO_DEVICE},
        {"/dev/null", 9600, false, VEMO_OPEN_NOT_SERIAL},
        {sim.port(), 9600, false, VEMO_OPEN_BUSY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port + " at " + std::to_string(c.baud));
        EXPECT_EQ(Vemo_CommOpenWithBaud(c.null_name ? nullptr : c.port.c_str(), c.baud), nullptr);
        EXPECT_EQ(Vemo_CommLastOpenError(), c.reason);
    }
    close(holder);
    VemoHandle h = Vemo_CommOpen(sim.port().c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Vemo_CommLastOpenError(), VEMO_OPEN_BUSY);
    EXPECT_EQ(Vemo_CommClose(h), 0);
}

}  // namespace
}  // namespace vemo::test
