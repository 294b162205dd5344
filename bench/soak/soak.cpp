// Soak: N transactions of a realistic mix against a vemo-sim process, with line faults injected at
// a rate.  Checks that each fault gives its code and that the transaction after it succeeds; counts
// results by fault; reports the process's resident memory and open descriptors at the start and the
// end.  Not a test: run it by hand (bench/README.md).
//   vemo_soak [--transactions N] [--fault-rate P] [--baud B] [--slow-faults] [--pace] [--sim PATH]
//             [--only FAULT]...   (only the faults named, by their first word: "--only stray-byte")
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/api.h"

// Drives the driver's API against a simulator child and compares each call's return code with the
// one expected. The child creates the serial link that the driver opens, while a separate Unix
// socket carries the commands that arm faults. The card must be at the chip and powered before the
// reference results are taken, and those must exist before the random loop starts. In the loop a
// faulted transaction is followed by a clean one, which shows whether the line recovered. The
// tallies gathered on the way decide the exit status.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The vemo-sim child and its control socket.
class SimProcess {
  public:
    // Leaves the object in a state that ok() can judge instead of throwing when the spawn or the
    // connection fails. The process id in the directory name keeps runs at the same time apart.
    SimProcess(const std::string& program, unsigned baud, bool pace) {
        dir_ = fs::temp_directory_path() / ("vemo-soak-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        link_ = (dir_ / "sim.tty").string();
        const std::string sock = (dir_ / "sim.sock").string();
        const std::string b = std::to_string(baud);
        std::vector<std::string> args = {program,    "--quiet", "--baud", b,    "--link",    link_,
                                         "--socket", sock,      "--box",  "10", "bank-debit"};
        if (pace) args.push_back("--pace");
        std::vector<char*> argv;
        // The pointers refer to the strings inside args, so args must be complete by now and must
        // outlive the spawn. A later push_back could move the strings and leave argv dangling.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Only input and output go to /dev/null; standard error stays inherited, so the child's
        // complaints still reach the terminal.
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        // A pid_ of 0 marks a failed spawn. The destructor tests for it because kill with pid 0
        // would signal this program's own process group.
        if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&fa);
        // The socket's file is the sign that the child is ready. The wait ends after 200 rounds of
        // 20 ms, about 4 s, and then the connect below fails and ok() turns false.
        for (int i = 0; i < 200 && !fs::exists(sock); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fd_ = -1;
    }
    // The child is reaped before the directory goes, since its link and socket live there. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    ~SimProcess() {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool ok() const { return pid_ > 0 && fd_ >= 0; }
    const std::string& port() const { return link_; }

    // One control line; its answer (up to the blank line that ends it).
    std::string control(const std::string& line) {
        const std::string text = line + "\n";
        if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
        std::string answer;
        char c;
        // Reading byte by byte stops exactly at the blank line, so nothing of a later answer is
        // swallowed. The call blocks until then; a closed socket or an error ends it with what has
        // arrived so far.
        while (read(fd_, &c, 1) == 1) {
            answer += c;
            if (answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "\n\n") == 0) break;
        }
        return answer;
    }

  private:
    fs::path dir_;
    std::string link_;
    pid_t pid_ = 0;
    int fd_ = -1;
};

// Measures this process, thus the driver and the bench, not the simulator. The second field of
// statm counts pages: with 4096-byte pages, 1000 resident pages give 4000 KiB. An unreadable file
// gives 0.
long resident_kib() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long open_descriptors() {
    long n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n - 1;  // the iterator's own
}

// Weights are relative, but they add up to 100 here, so each reads as a percentage of the
// transactions.
struct Operation {
    const char* name;
    int weight;
    std::function<int(VemoHandle)> run;
};

// What a host does most: status queries, then the chip's APDUs, activations, the stripe.
std::vector<Operation> mix() {
    // SELECT by name: a 5-byte header whose last byte, 0x0E, is the length of the 14-character
    // name, then the name and a zero Le, 20 bytes in all. It is static so that the lambda below
    // can use it without a capture.
    static const unsigned char select_pse[] = {0x00, 0xA4, 0x04, 0x00, 0x0E, '1', 'P',
                                               'A',  'Y',  '.',  'S',  'Y',  'S', '.',
                                               'D',  'D',  'F',  '0',  '1',  0x00};
    return {
        {"card position", 30,
         [](VemoHandle h) {
             unsigned char d[32];
             return Vemo_CheckCardPosition(h, 0, 0, d, nullptr);
         }},
        {"sensor states", 15,
         [](VemoHandle h) {
             unsigned char d[32];
             return Vemo_CheckSensorStates(h, 0, 0, d, nullptr);
         }},
        {"machine id", 5,
         [](VemoHandle h) {
             unsigned char d[32];
             return Vemo_GetMachineID(h, 0, 0, d, nullptr);
         }},
        {"IC APDU", 30,
         [](VemoHandle h) {
             unsigned char r[300];
             int n = 0;
             return Vemo_CpuT0Apdu(h, 0, 0, sizeof select_pse, select_pse, r, &n, nullptr);
         }},
        {"IC activate", 10,
         [](VemoHandle h) {
             unsigned char type = 0, atr[254], len = 0;
             return Vemo_CpuCardActivate(h, 0, 0, &type, atr, &len, nullptr);
         }},
        {"stripe read", 10,
         [](VemoHandle h) {
             unsigned char d[300];
             int n = 0;
             return Vemo_ReadMagcardDecode(h, 0, 0, '6', &n, d, nullptr);
         }},
    };
}

struct FaultCase {
    std::string control;  // the words after "fault"
    int expected;         // the code it must give; kUnchanged: the operation's own result
};
// Must differ from every real code in the table, because main compares against it to decide
// whether to use the operation's own result.
constexpr int kUnchanged = 1 << 20;

std::vector<FaultCase> faults(bool slow) {
    // The first word of each entry is what --only matches; a number after it is the fault's
    // argument. The last two entries expect the driver to absorb the disturbance and return its
    // usual result.
    std::vector<FaultCase> f = {
        {"silence", VEMO_ERR_ACK_TIMEOUT},
        {"bad-handshake", VEMO_ERR_BAD_HEAD},
        {"bad-stx", VEMO_ERR_BAD_HEAD},
        {"bad-bcc", VEMO_ERR_BAD_BCC},
        {"other-command", VEMO_ERR_OTHER_COMMAND},
        {"negative 4", 4},
        {"oversize 400", VEMO_ERR_BAD_LENGTH},
        {"stray-byte", kUnchanged},
        {"late 300", kUnchanged},
    };
    if (slow) {
        f.push_back({"short-body", VEMO_ERR_REPLY_TIMEOUT});
        f.push_back({"no-reply", VEMO_ERR_REPLY_TIMEOUT});
    }
    return f;
}

// For each fault, right_code and the counts in wrong add up to count. The field next_ok is filled
// in by the transaction that follows the fault.
struct Tally {
    long count = 0, right_code = 0, next_ok = 0;
    std::map<int, long> wrong;  // code seen instead -> how often
};

}  // namespace

int main(int argc, char** argv) {
    long transactions = 100000;
    double rate = 0.01;
    unsigned baud = 115200;
    bool slow = false;
    bool pace = false;
    std::string sim_program = VEMO_SIM_PROGRAM;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that takes a value matches only if another word follows, so a trailing
        // "--baud" falls through to the usage message and exit status 2.
        if (a == "--transactions" && i + 1 < argc)
            transactions = std::atol(argv[++i]);
        else if (a == "--fault-rate" && i + 1 < argc)
            rate = std::atof(argv[++i]);
        else if (a == "--baud" && i + 1 < argc)
            baud = static_cast<unsigned>(std::atol(argv[++i]));
        else if (a == "--slow-faults")
            slow = true;
        else if (a == "--pace")
            pace = true;
        else if (a == "--sim" && i + 1 < argc)
            sim_program = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only.push_back(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: vemo_soak [--transactions N] [--fault-rate P] [--baud B] "
                         "[--slow-faults] [--pace] [--sim PATH] [--only FAULT]...\n");
            return 2;
        }
    }
    SimProcess sim(sim_program, baud, pace);
    if (!sim.ok()) {
        std::fprintf(stderr, "vemo_soak: cannot start %s\n", sim_program.c_str());
        return 1;
    }
    VemoHandle h = Vemo_CommOpenWithBaud(sim.port().c_str(), baud);
    // The chain below stops at its first failure, so a null handle is not used for the card calls.
    unsigned char type = 0, atr[254], atr_len = 0;
    // A card from the box to the chip, powered.
    if (!h || Vemo_MoveCard(h, 0, 0, '1', nullptr) != 0 ||
        Vemo_CpuCardActivate(h, 0, 0, &type, atr, &atr_len, nullptr) != 0) {
        std::fprintf(stderr, "vemo_soak: the unit does not answer on %s\n", sim.port().c_str());
        return 1;
    }
    const auto ops = mix();
    auto cases = faults(slow);
    if (!only.empty())
        std::erase_if(cases, [&](const FaultCase& f) {
            // "negative 4" becomes "negative"; for "silence" find gives npos, and substr then
            // keeps the whole word.
            const std::string kind = f.control.substr(0, f.control.find(' '));
            return std::find(only.begin(), only.end(), kind) == only.end();
        });
    // Also guards pick_fault below, whose upper bound of size() - 1 would wrap round for an empty
    // list.
    if (cases.empty()) {
        std::fprintf(stderr, "vemo_soak: no fault of the mix is named by --only\n");
        return 2;
    }
    // Each operation's own result on the healthy line: what a transaction must give.
    std::vector<int> healthy;
    // Filled in the order of ops, so healthy[o] belongs to ops[o]. A nonzero code is accepted as
    // the reference too.
    for (const auto& op : ops)
        healthy.push_back(op.run(h));
    std::discrete_distribution<std::size_t> pick_op = [&] {
        std::vector<int> w;
        for (const auto& op : ops)
            w.push_back(op.weight);
        return std::discrete_distribution<std::size_t>(w.begin(), w.end());
    }();
    // The fixed seed repeats the same sequence of operations and faults for the same options and
    // standard library.
    std::mt19937_64 rng(20261230);
    std::bernoulli_distribution faulty(rate);
    std::uniform_int_distribution<std::size_t> pick_fault(0, cases.size() - 1);

    // Taken after the port is open and each operation has run once, so first-use allocations do
    // not count as growth.
    const long rss_start = resident_kib(), fds_start = open_descriptors();
    const auto t0 = std::chrono::steady_clock::now();
    std::map<std::string, Tally> by_fault;
    std::map<std::string, long> unfaulted_failures;
    long unfaulted = 0;
    std::string after_fault;  // the fault the previous transaction had, if any
    std::string last_fault;
    // Resident memory at a tenth and at half of the run too: growth that goes on shows there.
    long rss_tenth = 0, rss_half = 0;
    for (long i = 0; i < transactions; ++i) {
        if (i == transactions / 10) rss_tenth = resident_kib();
        if (i == transactions / 2) rss_half = resident_kib();
        const std::size_t o = pick_op(rng);
        // No draw is made right after a fault, so faults never come back to back. The share is
        // therefore slightly under the rate: 0.01 gives about 0.01 / 1.01, or 990 in 100000.
        const bool inject = after_fault.empty() && faulty(rng);
        if (inject) {
            const FaultCase& f = cases[pick_fault(rng)];
            // Waits for the simulator's answer, so the command has been taken before the operation
            // puts anything on the line.
            sim.control("fault " + f.control);
            const int rc = ops[o].run(h);
            const int expected = f.expected == kUnchanged ? healthy[o] : f.expected;
            Tally& t = by_fault[f.control];
            ++t.count;
            if (rc == expected)
                ++t.right_code;
            else
                ++t.wrong[rc];
            after_fault = f.control;
            last_fault = f.control;
            continue;
        }
        const int rc = ops[o].run(h);
        ++unfaulted;
        if (rc != healthy[o])
            ++unfaulted_failures[std::string(ops[o].name) + " " + std::to_string(rc)];
        // A wrong result here counts twice: as an unfaulted failure above and as a missing next_ok
        // for the fault before it.
        if (!after_fault.empty() && rc == healthy[o]) ++by_fault[after_fault].next_ok;
        after_fault.clear();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Measured before the port is closed, so that the same descriptors are open as at the start.
    const long rss_end = resident_kib(), fds_end = open_descriptors();
    Vemo_CommClose(h);

    long injected = 0;
    bool all_right = true;
    std::printf("%ld transactions in %.1f s at %u bit/s (%s), fault rate %.2f %%\n", transactions,
                seconds, baud, pace ? "paced at the line speed" : "unpaced", rate * 100);
    std::printf("%-14s %7s %11s %11s  %s\n", "fault", "count", "right code", "next ok",
                "wrong codes");
    for (const auto& [name, t] : by_fault) {
        injected += t.count;
        std::string wrong;
        for (const auto& [code, n] : t.wrong)
            wrong += std::to_string(code) + " x" + std::to_string(n) + " ";
        std::printf("%-14s %7ld %11ld %11ld  %s\n", name.c_str(), t.count, t.right_code, t.next_ok,
                    wrong.c_str());
        all_right = all_right && t.right_code == t.count && t.next_ok == t.count;
    }
    std::printf("unfaulted transactions: %ld, not as on the healthy line: %zu kinds\n", unfaulted,
                unfaulted_failures.size());
    for (const auto& [what, n] : unfaulted_failures)
        std::printf("  %s x%ld\n", what.c_str(), n);
    std::printf("faults injected: %ld\n", injected);
    std::printf(
        "resident memory: %ld KiB at start, %ld KiB at 10 %%, %ld KiB at 50 %%, %ld KiB at "
        "end\n",
        rss_start, rss_tenth, rss_half, rss_end);
    std::printf("open descriptors: %ld at start, %ld at end\n", fds_start, fds_end);
    // Memory growth is only printed, for the reader to judge; the verdict rests on codes, recovery
    // and descriptors.
    const bool ok = all_right && unfaulted_failures.empty() && fds_end == fds_start;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
