// The virtual unit's control lines under bad input: every value checked against its range, the
// refusal saying the range and leaving the unit as it was; the standalone vemo-sim serving its
// socket and its signals whatever a client or a late reply does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/core/simulator.h"
#include "temp_folder.h"

#ifndef VEMO_SIM
#error "VEMO_SIM must name the vemo-sim binary"
#endif

namespace vemo::test {
namespace {

TEST(ControlLines, BadValuesAreRefusedWithTheirRange) {
    struct Case {
        const char* line;
        const char* said;  // in the refusal
    };
    const Case cases[] = {
        {"fault silence x-1", "x1..1000000 or always"},
        {"fault silence x0", "x1..1000000 or always"},
        {"fault late -5", "0..60000 ms"},
        {"fault late 99999999999", "0..60000 ms"},
        {"fault late 60001", "0..60000 ms"},
        {"fault negative 256", "0..255"},
        {"fault silence 3", "silence takes no value"},
        {"fault oversize 2", "3..65535"},
        {"box capacity 0", "the card box holds 5 cards: capacity 5..1000"},
        {"box capacity 1001", "N takes 0..1000"},
        {"box few 99999999999", "N takes 0..1000"},
        {"box few 51", "0..50 (at most the box's capacity)"},
        {"box fill 46 white-card", "room for 45 more cards"},
        {"box fill -1 white-card", "N takes 0..1000"},
        {"retrieve capacity x", "N takes 0..1000"},
        {"operator on 60001", "INSERT_MS takes 0..60000"},
        {"operator on 10 -1", "TAKE_MS takes 0..60000"},
        {"voltage 10 5", "N takes 0..9"},
        {"voltage 1 65536", "VALUE takes 0..65535 or clear"},
        {"speed 12345", "one of 2400 4800 9600 19200 38400 57600 115200"},
        {"address 9", "N takes 0..8 or none"},
        {"jam maybe", "jam takes on or off"},
        {"insert", "ID is missing"},
        {"take now", "too many words"},
        {"box", "box fill N ID | box add ID..."},
        {"frobnicate", "unknown control 'frobnicate'"},
    };
    vemo::sim::Simulator sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    ASSERT_EQ(sim.control("box fill 5 white-card"), "ok: 5 cards in the box");
    const std::string before = sim.control("state");
    for (const Case& c : cases) {
        const std::string answer = sim.control(c.line);
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << c.line << ": " << answer;
        EXPECT_NE(answer.find(c.said), std::string::npos) << c.line << ": " << answer;
    }
    EXPECT_EQ(sim.control("state"), before) << "a refused line changed the unit";
    EXPECT_EQ(sim.control("fault list"), "none");
    // The edges of each range are taken.
    for (const char* line : {"fault late 60000 x1000000", "fault stray-byte 0xFF always",
                             "box capacity 5", "box few 5", "voltage 9 65535", "voltage 9 clear",
                             "address 8", "address none", "operator on 0 60000"})
        EXPECT_EQ(sim.control(line).rfind("ok", 0), 0u) << line;
}

// Every verb the unit takes is in its help, the vemo-sim --help included.
TEST(ControlLines, HelpListsEveryVerbFromTheOneTable) {
    const std::string help = vemo::sim::Simulator::control_help();
    vemo::sim::Simulator sim;
    EXPECT_EQ(sim.control("help"), help);
    for (const char* verb : {"state", "load PATH", "box capacity N", "fault KIND", "late 0..60000",
                             "voltage N VALUE|clear", "sam put", "eeprom save PATH"})
        EXPECT_NE(help.find(verb), std::string::npos) << verb;
    FILE* p = popen(VEMO_SIM " --help", "r");
    ASSERT_NE(p, nullptr);
    std::string usage;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        usage.append(buf, n);
    pclose(p);
    EXPECT_NE(usage.find(help), std::string::npos) << usage;
}

// vemo-sim as its own process, its control socket and its port in a folder of the test's.
class StandaloneUnit : public ::testing::Test {
  protected:
    void SetUp() override {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);  // no control lines on stdin
            execl(VEMO_SIM, VEMO_SIM, "--quiet", "--link", link_.c_str(), "--socket",
                  socket_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            port_ += c;
        close(out[0]);
        ASSERT_EQ(port_.rfind("/dev/pts/", 0), 0u) << port_;
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    int connect_control() {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_.c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        timeval limit{5, 0};  // a unit that does not answer fails the test instead of hanging it
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        return fd;
    }
    // Sends `text` and reads until the answer's blank line, the end of the connection or 5 s.
    static std::string exchange(int fd, const std::string& text) {
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        std::string answer;
        char buf[256];
        while (answer.find("\n\n") == std::string::npos) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            answer.append(buf, static_cast<std::size_t>(n));
        }
        return answer;
    }
    std::string control(const std::string& line) {
        const int fd = connect_control();
        const std::string answer = exchange(fd, line + "\n");
        close(fd);
        return answer;
    }

    // The host's side of the line: a status command whose reply the unit holds back.
    int start_late_command() {
        const int fd = open(port_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 20;  // reads give up after 2 s
        tcsetattr(fd, TCSANOW, &t);
        const unsigned char frame[] = {0x02, 0x00, 0x02, 0x31, 0x30, 0x03, 0x00};  // "10"
        unsigned char with_bcc[sizeof frame];
        std::copy(std::begin(frame), std::end(frame), with_bcc);
        unsigned char bcc = 0;
        for (std::size_t i = 0; i + 1 < sizeof frame; ++i)
            bcc ^= frame[i];
        with_bcc[sizeof frame - 1] = bcc;
        EXPECT_EQ(write(fd, with_bcc, sizeof with_bcc), static_cast<ssize_t>(sizeof with_bcc));
        unsigned char ack = 0;
        EXPECT_EQ(read(fd, &ack, 1), 1);
        EXPECT_EQ(ack, 0x06);
        const unsigned char enq = 0x05;
        EXPECT_EQ(write(fd, &enq, 1), 1);
        return fd;
    }

    const TempFolder folder_{"sim"};
    const std::string link_ = folder_ / "unit.tty", socket_ = folder_ / "unit.sock";
    std::string port_;
    pid_t pid_ = -1;
};

// A client that never ends its line is refused and dropped; the others are served as before.
TEST_F(StandaloneUnit, AnEndlessLineIsRefusedAndOnlyItsClientDropped) {
    const int flood = connect_control();
    const int other = connect_control();
    const std::string answer = exchange(flood, std::string(10000, 'x'));
    EXPECT_EQ(answer, "error: a control line has at most 4096 bytes; connection closed\n\n");
    char c;
    EXPECT_LE(read(flood, &c, 1), 0) << "the connection is still open";  // its end, or a reset
    EXPECT_EQ(exchange(other, "box fill 2 white-card\n"), "ok: 2 cards in the box\n\n");
    // A line just below the cap is an ordinary line.
    EXPECT_EQ(exchange(other, std::string(4000, 'y') + "\n").rfind("error: unknown control", 0),
              0u);
    close(flood);
    close(other);
}

// A reply held back for a minute neither blocks the control socket nor the signals: the unit
// answers its controls meanwhile and ends at once when told to.
TEST_F(StandaloneUnit, LateReplyLeavesControlsAndSignalsServed) {
    for (int sig : {SIGTERM, SIGINT}) {
        if (sig != SIGTERM) {
            TearDown();
            port_.clear();
            SetUp();
        }
        ASSERT_EQ(control("fault late 60000"), "ok\n\n");
        const int line = start_late_command();
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(control("fault list"), "none\n\n") << "the late fault was not taken";
        EXPECT_EQ(control("box fill 1 white-card"), "ok: 1 cards in the box\n\n");
        ASSERT_EQ(kill(pid_, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
        pid_ = -1;
        const auto waited = std::chrono::steady_clock::now() - t0;
        // Far below the minute the reply waits: a unit blocked by it would not be here yet.
        EXPECT_LT(waited, std::chrono::seconds(10)) << strsignal(sig);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(sig);
        EXPECT_NE(access(socket_.c_str(), F_OK), 0) << "the socket outlived the unit";
        close(line);
    }
}

}  // namespace
}  // namespace vemo::test
