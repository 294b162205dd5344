// The driver on the line: what waiting costs, how close a paced exchange comes to the pure line
// time, and how many transactions a pseudo-terminal carries.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/api.h"
#include "sim/core/simulator.h"

namespace {

struct Bench {
    explicit Bench(bool pace) {
        vemo::sim::Simulator::Options o;
        o.pace = pace;
        sim = std::make_unique<vemo::sim::Simulator>(o);
        handle = Vemo_CommOpenWithBaud(sim->port().c_str(), 9600);
    }
    ~Bench() {
        if (handle) Vemo_CommClose(handle);
    }
    std::unique_ptr<vemo::sim::Simulator> sim;
    VemoHandle handle = nullptr;
    std::vector<char> record = std::vector<char>(VEMO_RECORD_MAX);
};

double seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Bytes on the line in a record: every "XX " of its TX and RX lines.
std::size_t recorded_bytes(const char* record) {
    std::size_t n = 0;
    for (const char* p = record; *p; ++p)
        if (p[0] != ' ' && p[1] != ' ' && p[1] && p[2] == ' ' && (p == record || p[-1] == ' ')) ++n;
    return n;
}

// The unit acknowledges, then never sends its reply (or stops one byte short of it): the driver
// waits the full 12 s.
void BM_WaitForSilentReply(benchmark::State& state, const char* fault) {
    Bench b(false);
    unsigned char data[48];
    for (auto _ : state) {
        b.sim->control(std::string("fault ") + fault);
        const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = seconds(CLOCK_MONOTONIC);
        const int rc = Vemo_Reset(b.handle, 0, 0, '3', data, b.record.data());
        const double wall = seconds(CLOCK_MONOTONIC) - wall0;
        const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        if (rc != -107) state.SkipWithError("expected the reply time-out");
        state.counters["wall_s"] = wall;
        state.counters["cpu_ms"] = cpu * 1e3;
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    }
}
BENCHMARK_CAPTURE(BM_WaitForSilentReply, no_reply, "no-reply")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WaitForSilentReply, stalled_body, "short-body")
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

}  // namespace

BENCHMARK_MAIN();
