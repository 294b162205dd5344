// Field traces replayed as a user does: `vemo --trace` against the model, then the same commands
// with `vemo --sim-replay`, and `vemo-sim --replay` as a program of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "temp_folder.h"
#include "tool_run.h"

#ifndef VEMO_SIM
#error "VEMO_SIM must name the vemo-sim binary"
#endif

namespace vemo::test {
namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Output {
    int status;
    std::string out, err;
};

// The tool with `args`, its standard output into the file `dir/NAME.out` (a trace, with
// --trace), its error output apart.
Output run_vemo(const TempFolder& dir, const std::string& name, const std::string& args) {
    const std::string out = dir / (name + ".out"), err = dir / (name + ".err");
    const int st =
        std::system((std::string(VEMO_TOOL) + " " + args + " >" + out + " 2>" + err).c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, file_text(out), file_text(err)};
}

// The chain of commands without the steps that speak to the embedded unit ("sim insert ID"): a
// field record holds none of them, and against a replay they would reach the unit's model.
std::string without_sim_steps(const std::string& chain) {
    std::string out;
    std::size_t at = 0;
    while (at <= chain.size()) {
        std::size_t end = chain.find(" then ", at);
        if (end == std::string::npos) end = chain.size();
        const std::string step = chain.substr(at, end - at);
        if (step.rfind("sim ", 0) != 0) out += (out.empty() ? "" : " then ") + step;
        at = end + 6;
    }
    return out;
}

// A trace without its record lines and without the "ok" of the embedded unit's control lines.
std::string results_of(const std::string& trace) {
    std::istringstream in(trace);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("TX: ", 0) != 0 && line.rfind("RX: ", 0) != 0 && line != "ok")
            out += line + "\n";
    return out;
}

struct Family {
    const char* name;
    const char* commands;
    int status;
};

class ReplayFamily : public ::testing::TestWithParam<Family> {};

// What the tool showed against the unit, it shows again against the unit's record.
TEST_P(ReplayFamily, TheToolGivesTheRecordedResultsAgain) {
    const Family& f = GetParam();
    const TempFolder dir(std::string("replay-") + f.name);
    const Output field = run_vemo(dir, "field", std::string("--sim --trace ") + f.commands);
    ASSERT_EQ(field.status, f.status) << field.out << field.err;
    ASSERT_NE(field.out.find("TX: "), std::string::npos) << field.out;

    const Output again = run_vemo(
        dir, "again", "--sim-replay " + (dir / "field.out") + " " + without_sim_steps(f.commands));
    EXPECT_EQ(again.status, field.status) << again.err;
    EXPECT_EQ(again.out, results_of(field.out));
    EXPECT_EQ(again.err, field.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, ReplayFamily,
    ::testing::Values(
        Family{"Machine", "version then status then eot", 0},
        Family{"WithAddress", "--addr 3 reset ic then status position", 0},
        Family{"Magstripe", "feed 1 then mag read then mag read --raw", 0},
        Family{"ContactCpu", "feed 2 then ic activate then ic apdu 0084000008 then ic off", 0},
        Family{"SecurityModule",
               "sim sam put 3 sam-psam then sam select 3 then sam activate then sam apdu "
               "00A4000002DF01",
               0},
        Family{"Sle4442", "enter 2 then sim insert sle4442 then mem sle4442 read 0 32", 0},
        Family{"At88sc102", "enter 2 then sim insert at88sc102 then mem at88sc102 read 0 16", 0},
        Family{"At24c02", "enter 2 then sim insert at24c02 then mem at24c02 read 0 32", 0},
        Family{"MifareS50", "enter 6 then sim insert mifare-s50 then rf detect then mifare dump",
               0},
        Family{"UltraLight", "enter 6 then sim insert ultralight then ul dump", 0},
        Family{"TypeA",
               "enter 6 then sim insert typea-cpu then typea activate then typea apdu 0084000008",
               0},
        Family{"TypeB",
               "enter 6 then sim insert typeb-cpu then typeb activate then typeb apdu 0084000008",
               0},
        Family{"Iso15693",
               "enter 6 then sim insert iso15693-tag then iso15693 info then iso15693 read 0 4", 0},
        Family{"IdCard", "enter 6 then sim insert id-card then id-card", 0},
        // Faults of the line in the field: the same failure, the same message.
        Family{"FieldBadBcc", "sim fault bad-bcc then status", 1},
        Family{"FieldNak", "sim fault bad-handshake then reset", 1},
        Family{"FieldRefusal", "feed 2 then sim fault negative 3 then ic activate", 1}),
    [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

TEST(ReplayTool, BadRecordsAreRefusedWithTheirLine) {
    const TempFolder dir("replay-bad");
    const std::string bad = dir / "bad.txt";
    write_text(bad, "reset: done\nTX: 02 00 02 30 32 03 01 \nRX: 6 \n");
    Output r = run_vemo(dir, "tool", "--sim-replay " + bad + " reset");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vemo: --sim-replay " + bad +
                         ": line 3: column 5: a byte of one hexadecimal digit\n");
    const int st = std::system((std::string(VEMO_SIM) + " --replay " + bad + " >" +
                                (dir / "sim.out") + " 2>" + (dir / "sim.err") + " </dev/null")
                                   .c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << st;
    EXPECT_EQ(
        file_text(dir / "sim.err"),
        "vemo-sim: --replay " + bad + ": line 3: column 5: a byte of one hexadecimal digit\n");
}

// vemo-sim playing a record to another program: a frame the record does not hold is reported
// and ends vemo-sim with status 1, which ends the host's wait at once.
TEST(ReplayTool, VemoSimReportsAFrameOffTheRecordAndStops) {
    const TempFolder dir("replay-sim");
    const Output field = run_vemo(dir, "field", "--sim --trace reset ic");
    ASSERT_EQ(field.status, 0) << field.err;
    const std::string trace = dir / "field.out", err = dir / "sim.err";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(e, 2);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        execl(VEMO_SIM, VEMO_SIM, "--quiet", "--link", (dir / "unit.tty").c_str(), "--socket",
              (dir / "unit.sock").c_str(), "--replay", trace.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string port;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        port += c;
    close(out[0]);
    ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;

    const Output host = run_vemo(dir, "host", "--port " + port + " reset ic then reset magnetic");
    EXPECT_EQ(host.status, 1);
    EXPECT_EQ(host.out, results_of(field.out)) << host.err;

    int status = -1;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(file_text(err), "vemo-sim: replay: frame 3 goes beyond the end of " + trace +
                                  ", which holds 2 frames of the host\n"
                                  "  host sent: 02 00 02 30 32 03 01\n"
                                  "  the replay stops: the unit answers nothing more\n");
}

}  // namespace
}  // namespace vemo::test
