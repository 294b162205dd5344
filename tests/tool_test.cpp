// The command line as a user runs it: a separate process, its output and exit status.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "sim_fixture.h"
#include "temp_folder.h"
#include "tool_run.h"

#ifndef VEMO_SIM
#error "VEMO_SIM must name the vemo-sim binary"
#endif

namespace vemo::test {
namespace {

TEST(Tool, ProbeFindsAUnitAt38400WithAddressTwo) {
    const ToolRun r = run_tool("--sim --sim-baud 38400 --sim-addr 2 probe --addr-mode");
    ASSERT_EQ(r.status, 0) << r.out;
    // Eight silent probes at each of the first two speeds, then addresses 0 and 1 at 38400.
    EXPECT_EQ(count(r.out, "no answer"), 18u) << r.out;
    EXPECT_NE(r.out.find(" 38400 bit/s, device 32: answered"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("found the unit at 38400 bit/s, device number 32"), std::string::npos);
}

TEST(Tool, TraceShowsTheFourRecordLines) {
    const ToolRun r = run_tool("--sim --trace reset 2");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string lines = "TX: 02 00 02 30 32 03 01 \nRX: 06 \nTX: 05 \nRX: 02 00 10 50 30 32 ";
    const std::size_t at = r.out.find(lines);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::size_t reply_end = r.out.find('\n', at + lines.size());
    EXPECT_EQ(r.out.substr(reply_end + 1), "reset: done, version VM3-DSP-V1.06\n");
}

TEST(Tool, StatusInWordsAndUnitErrorsAsMessages) {
    ToolRun r = run_tool("--sim status");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Channel Status Value=0x35: No card stays at channel"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Machine ID: 20 19 12 10 00 42 07"), std::string::npos);
    EXPECT_NE(r.out.find("cards retrieved since the last clear: 0"), std::string::npos);
    r = run_tool("--sim move 9");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Command failed, Error code: 0x01, Information: Command parameter wrong"),
              std::string::npos)
        << r.out;
    r = run_tool("--sim reset 7");
    EXPECT_EQ(r.status, 2);
    r = run_tool("--sim feed 1 then status position");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count(r.out, "Card stay at \"Read Magcard Position\""), 2u) << r.out;
}

TEST(Tool, TourShowsTheUnitAndTheBankCard) {
    const ToolRun r = run_tool("--sim tour");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* line :
         {"found the unit at 9600 bit/s", "reader:     VM3-RDR-V2.13",
          "Card stay at \"Read Magcard Position\"", "Sensor: C_S3=Has card",
          "track 2: 6222580123456789017=3012220123456789", "card number: 6222580123456789017",
          "Card stay at \"Front and Nonholding Position\""})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(Tool, LongEepromReadsComeInRowsTheUnitCanAnswer) {
    // One EEPROM read answer holds at most 22 data bytes; 48 bytes are read a row at a time.
    const ToolRun r = run_tool(
        "--sim mifare eeprom write 0x10 00112233445566778899AABBCCDDEEFF0011223344 then "
        "mifare eeprom read 0x10 48");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("  0010: 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  0020: 00 11 22 33 44 FF FF FF"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  0030: FF FF"), std::string::npos) << r.out;
    EXPECT_EQ(run_tool("--sim mifare eeprom read 0xFFF8 16").status, 2);
}

TEST(Tool, ExplainsWhyAPortDoesNotOpen) {
    ToolRun r = run_tool("--port /dev/does-not-exist status");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("no such device: /dev/does-not-exist"), std::string::npos) << r.out;
    // Held by this process, the port is refused to the tool's.
    vemo::sim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    VemoHandle h = Vemo_CommOpen(sim.port().c_str());
    ASSERT_NE(h, nullptr);
    r = run_tool("--port " + sim.port() + " status");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("is in use by another process"), std::string::npos) << r.out;
    Vemo_CommClose(h);
    r = run_tool("--port " + sim.port() + " status position");
    EXPECT_EQ(r.status, 0) << r.out;
}

// Words the user gets wrong: the choices of a word, and each operation's usage from its count.
TEST(Tool, WrongWordsShowTheChoicesOrTheUsage) {
    ToolRun r = run_tool("--sim mem at88sc1604 areas bogus");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "vemo: mem: 'bogus' is not one of unequal, equal\n");
    r = run_tool("--sim reset 7");
    EXPECT_EQ(r.out,
              "vemo: reset: '7' is not one of 0, 1, 2, 3, 4, eject, retrieve, magnetic, ic, "
              "stay\n");
    r = run_tool("--sim mem sle4442 read 1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "vemo: mem: usage: mem sle4442 read ADDR LEN\n");
    for (const char* words : {"read config 5", "read 0 16 x", "read"}) {
        r = run_tool(std::string("--sim mem at88sc1608 ") + words);
        EXPECT_EQ(r.status, 2) << words;
        EXPECT_EQ(r.out, "vemo: mem: usage: mem at88sc1608 read [config] ADDR LEN\n") << words;
    }
    r = run_tool("--sim mem sle4442 verify 5E7A");
    EXPECT_EQ(r.out, "vemo: mem: PSC needs 3 bytes (6 hex digits)\n");
    r = run_tool("--sim mem sle4442 read 300 1");
    EXPECT_EQ(r.out, "vemo: mem: ADDR '300' is not a number from 0 to 255 (0x0..0xFF)\n");
}

// Words the tool refuses are refused before anything is sent (the unit's capture shows no frame),
// every command of a chain checked before the first runs, with status 2 and what to do.
TEST(Tool, WrongWordsAreRefusedBeforeAnythingIsSent) {
    vemo::sim::Simulator sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    const std::string port = "--port " + sim.port() + " ";
    struct Case {
        std::string args;
        const char* said;
    };
    const Case cases[] = {
        {port + "feed 1 then reset 9", "vemo: reset: '9' is not one of 0, 1, 2, 3, 4"},
        {port + "status then frobnicate", "vemo: unknown command 'frobnicate'"},
        {port + "--baud 12345 status",
         "vemo: --baud 12345: the unit supports 2400 4800 9600 19200 38400 57600 115200 bit/s"},
        {port + "ic apdu " + std::string(600, '0'), "an APDU has at most 290 bytes, this one 300"},
        {port + "typea apdu " + std::string(1182, '0'), "at most 590 bytes here, this one 591"},
        {port + "status then sim insert white-card", "vemo: sim: only with --sim"},
        {"--port '' status", "vemo: --port needs a port"},
    };
    for (const Case& c : cases) {
        sim.clear_received();
        const ToolRun r = run_tool(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_TRUE(sim.received().empty()) << c.args << ": something was sent";
    }
    // Right words run; the capture shows the unit was reached.
    ToolRun r = run_tool(port + "status position");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(sim.frames().empty());
    // A command that needs no call runs once: its check shows nothing.
    r = run_tool(port + "mem at88sc102 areas");
    EXPECT_EQ(count(r.out, "Manufacturer ID Area"), 1u) << r.out;
}

// Without a port and without a running vemo-sim the tool says where it looked and what to do.
TEST(Tool, NoRunningVirtualUnitSaysHowToStartOne) {
    const TempFolder runtime("runtime");
    ToolRun r = run_tool_in("XDG_RUNTIME_DIR=" + runtime.path(), "status");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "vemo: no running vemo-sim found at " + (runtime / "vemo-sim.tty") +
                         ": start one (vemo-sim &), give the unit's port with --port, or use "
                         "--sim for a virtual unit in this process\n");
    // A probe's failed steps are named.
    r = run_tool("--sim --sim-baud 19200 probe");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("vemo: : "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("vemo: probe at 9600 bit/s: "), std::string::npos) << r.out;
}

// The virtual unit as its own program: it prints its port, announces it at a link, and takes
// control lines on its socket; the tool talks to it through the link.
TEST(Tool, StandaloneVirtualUnitServesThePortItAnnounces) {
    const TempFolder dir("sim");
    const std::string link = dir / "unit.tty", sock = dir / "unit.sock";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(VEMO_SIM, VEMO_SIM, "--quiet", "--link", link.c_str(), "--socket", sock.c_str(),
              "--box", "2", "white-card", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string port;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        port += c;
    close(out[0]);
    ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;

    ToolRun r = run_tool("--port " + link + " status position");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Stacker Status Value=0x31: Few card in stacker"), std::string::npos)
        << r.out;

    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string line = "box empty\n";
    ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    char answer[16] = {};
    ASSERT_GT(read(fd, answer, sizeof answer - 1), 0);
    EXPECT_EQ(std::string(answer).rfind("ok", 0), 0u) << answer;
    close(fd);
    r = run_tool("--port " + port + " status position");
    EXPECT_NE(r.out.find("Stacker Status Value=0x30: No card in stacker"), std::string::npos)
        << r.out;

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(access(link.c_str(), F_OK), 0) << "the link outlived the unit";
    EXPECT_NE(access(sock.c_str(), F_OK), 0) << "the socket outlived the unit";
}

}  // namespace
}  // namespace vemo::test
