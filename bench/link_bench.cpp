// The driver on the line: what waiting costs, how close a paced exchange comes to the pure line
// time, and how many transactions a pseudo-terminal carries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/api.h"
#include "line_bench.h"

namespace {

using vemo::bench::Bench;
using vemo::bench::recorded_bytes;
using vemo::bench::seconds;

// The unit acknowledges, then never sends its reply (or stops one byte short of it): the driver
// waits the full 12 s.  Only the calling thread's processor time counts: the virtual unit runs
// on a thread of its own in this process.  `large`: an APDU whose 298-byte reply stops one byte
// short, so more bytes are queued than the line's wake count (VMIN) can count.
void BM_WaitForSilentReply(benchmark::State& state, const char* fault, bool large) {
    Bench b(false);
    unsigned char data[300];
    const unsigned char apdu[] = {0x00, 0xB0, 0x00, 0x00, 0x00};
    std::string control = std::string("fault ") + fault;
    if (large) control += " data " + std::string(2 * 290, 'A');
    for (auto _ : state) {
        b.sim->control(control);
        const double cpu0 = seconds(CLOCK_THREAD_CPUTIME_ID);
        const double wall0 = seconds(CLOCK_MONOTONIC);
        int n = 0;
        const int rc =
            large ? Vemo_CpuT0Apdu(b.handle, 0, 0, sizeof apdu, apdu, data, &n, b.record.data())
                  : Vemo_Reset(b.handle, 0, 0, '3', data, b.record.data());
        const double wall = seconds(CLOCK_MONOTONIC) - wall0;
        const double cpu = seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        if (rc != -107) state.SkipWithError("expected the reply time-out");
        state.counters["wall_s"] = wall;
        state.counters["cpu_ms"] = cpu * 1e3;
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    }
}
BENCHMARK_CAPTURE(BM_WaitForSilentReply, no_reply, "no-reply", false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WaitForSilentReply, stalled_body, "short-body", false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WaitForSilentReply, stalled_large_body, "short-body", true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A reset with its version text against a unit pacing every byte at 9600 bit/s.
void BM_PacedReset9600(benchmark::State& state) {
    Bench b(true);
    unsigned char data[48];
    double total = 0, line = 0;
    for (auto _ : state) {
        std::memset(b.record.data(), 0, 64);
        const double t0 = seconds(CLOCK_MONOTONIC);
        const int rc = Vemo_Reset(b.handle, 0, 0, '3', data, b.record.data());
        total += seconds(CLOCK_MONOTONIC) - t0;
        if (rc != 0) state.SkipWithError("reset failed");
        // Frame, ACK, ENQ and reply, ten bits each.
        line += recorded_bytes(b.record.data()) * 10.0 / 9600.0;
    }
    state.counters["line_ms"] = 1e3 * line / state.iterations();
    state.counters["time_over_line_time"] = total / line;
}
BENCHMARK(BM_PacedReset9600)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnpacedTransactions(benchmark::State& state) {
    Bench b(false);
    unsigned char data[32];
    for (auto _ : state)
        if (Vemo_CheckCardPosition(b.handle, 0, 0, data, b.record.data()) != 0)
            state.SkipWithError("query failed");
    state.counters["transactions_per_s"] =
        benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnpacedTransactions)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// ---- The comparison: a reader that spins ------------------------------------------------------
// Not the driver: the fastest a host can be, a loop that asks the queue count (FIONREAD) without
// ever sleeping, written here to measure the driver against.  It runs the same status query
// (Cm "1", Pm "0") on the same line: frame, ACK, ENQ, reply.
struct SpinningReader {
    int fd = -1;
    explicit SpinningReader(const std::string& path, unsigned baud) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        const speed_t speed = baud == 115200 ? B115200 : B9600;
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        tcsetattr(fd, TCSANOW, &tio);
    }
    ~SpinningReader() { ::close(fd); }
    int queued() const {
        int n = 0;
        ioctl(fd, FIONREAD, &n);
        return n;
    }
    bool spin_for(int count) const {
        const double end = seconds(CLOCK_MONOTONIC) + 1.0;
        for (unsigned spins = 1; queued() < count; ++spins)
            if (spins % 4096 == 0 && seconds(CLOCK_MONOTONIC) > end) return false;
        return true;
    }
    bool status_query() {
        static const std::uint8_t frame[] = {
            0x02, 0x00, 0x02, '1', '0', 0x03, 0x02 ^ 0x02 ^ '1' ^ '0' ^ 0x03};
        std::uint8_t buf[64];
        if (::write(fd, frame, sizeof frame) != sizeof frame || !spin_for(1)) return false;
        if (::read(fd, buf, 1) != 1 || buf[0] != 0x06) return false;
        const std::uint8_t enq = 0x05;
        if (::write(fd, &enq, 1) != 1 || !spin_for(4) || ::read(fd, buf, 3) != 3) return false;
        const int len = buf[1] << 8 | buf[2];
        if (len + 2 > 60 || !spin_for(len + 2)) return false;
        return ::read(fd, buf + 3, static_cast<std::size_t>(len + 2)) == len + 2;
    }
};

// A status query at 115200 bit/s against a unit pacing every byte: the driver and the spinning
// reader take turns on the same line in one run, so both meet the same machine.  Time and the
// calling thread's processor time per query, each, and the driver's over the spinner's.
void BM_StatusQueryBesideSpinner115200(benchmark::State& state) {
    Bench b(true, 115200);
    Vemo_CommClose(b.handle);
    b.handle = nullptr;
    const std::string port = b.sim->port();
    constexpr int kQueries = 20;  // per turn, after one untimed query that settles the line
    unsigned char data[32];
    double driver_s = 0, driver_cpu = 0, spinner_s = 0, spinner_cpu = 0, line_s = 0;
    long queries = 0;
    for (auto _ : state) {
        // The driver's turn.
        VemoHandle h = Vemo_CommOpenWithBaud(port.c_str(), 115200);
        if (Vemo_CheckCardPosition(h, 0, 0, data, b.record.data()) != 0)
            state.SkipWithError("driver query failed");
        for (int i = 0; i < kQueries; ++i) {
            const double c0 = seconds(CLOCK_THREAD_CPUTIME_ID), t0 = seconds(CLOCK_MONOTONIC);
            const int rc = Vemo_CheckCardPosition(h, 0, 0, data, b.record.data());
            driver_s += seconds(CLOCK_MONOTONIC) - t0;
            driver_cpu += seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
            if (rc != 0) state.SkipWithError("driver query failed");
            line_s += recorded_bytes(b.record.data()) * 10.0 / 115200.0;
        }
        Vemo_CommClose(h);
        // The spinning reader's turn, on the same line.
        SpinningReader spin(port, 115200);
        if (!spin.status_query()) state.SkipWithError("spinning reader's query failed");
        for (int i = 0; i < kQueries; ++i) {
            const double c0 = seconds(CLOCK_THREAD_CPUTIME_ID), t0 = seconds(CLOCK_MONOTONIC);
            const bool ok = spin.status_query();
            spinner_s += seconds(CLOCK_MONOTONIC) - t0;
            spinner_cpu += seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
            if (!ok) state.SkipWithError("spinning reader's query failed");
        }
        queries += kQueries;
    }
    const double n = static_cast<double>(queries);
    state.counters["line_us"] = 1e6 * line_s / n;
    state.counters["driver_us"] = 1e6 * driver_s / n;
    state.counters["spinner_us"] = 1e6 * spinner_s / n;
    state.counters["time_driver_over_spinner"] = driver_s / spinner_s;
    state.counters["driver_over_line"] = driver_s / line_s;
    state.counters["spinner_over_line"] = spinner_s / line_s;
    state.counters["driver_cpu_us"] = 1e6 * driver_cpu / n;
    state.counters["spinner_cpu_us"] = 1e6 * spinner_cpu / n;
    state.counters["cpu_driver_over_spinner"] = driver_cpu / spinner_cpu;
}
BENCHMARK(BM_StatusQueryBesideSpinner115200)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
