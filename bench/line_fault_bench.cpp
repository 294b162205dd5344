// What a line fault costs on a line paced at its speed: the failing call's time beyond the line
// time of every byte the fault put on the line, and whether the command after it is clean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "driver/api.h"
#include "line_bench.h"

namespace {

using vemo::bench::Bench;
using vemo::bench::byte_seconds;
using vemo::bench::recorded_bytes;
using vemo::bench::seconds;

struct FaultCase {
    std::string fault;           // the words after "fault"
    int result;                  // what the failing status query gives
    std::size_t unrecorded = 0;  // reply bytes on the line that the record does not show
};

// Each iteration: the fault, a status query that must fail with the case's code, then one
// healthy status query, which must succeed.  `beyond_line_ms`: the failing call's time minus the
// line time of its frame, the unit's answer and, for a refused reply, the whole reply.
void run_fault(benchmark::State& state, unsigned baud, const FaultCase& c) {
    Bench b(true, baud);
    unsigned char data[32];
    double beyond_sum = 0, beyond_max = -1e9, line_sum = 0;
    long clean = 0, runs = 0;
    for (auto _ : state) {
        b.sim->control("fault " + c.fault);
        const double t0 = seconds(CLOCK_MONOTONIC);
        const int rc = Vemo_CheckCardPosition(b.handle, 0, 0, data, b.record.data());
        const double call = seconds(CLOCK_MONOTONIC) - t0;
        if (rc != c.result) state.SkipWithError(("got " + std::to_string(rc)).c_str());
        const double line = (recorded_bytes(b.record.data()) + c.unrecorded) * byte_seconds(baud);
        beyond_sum += call - line;
        beyond_max = std::max(beyond_max, call - line);
        line_sum += line;
        clean += Vemo_CheckCardPosition(b.handle, 0, 0, data, b.record.data()) == 0;
        ++runs;
    }
    state.counters["line_ms"] = 1e3 * line_sum / runs;
    state.counters["beyond_line_ms"] = 1e3 * beyond_sum / runs;
    state.counters["beyond_line_ms_max"] = 1e3 * beyond_max;
    state.counters["next_clean"] = static_cast<double>(clean) / runs;
}

// A status query's reply with `data` bytes of data: STX, length, status, Cm, Pm, data, ETX, BCC.
std::size_t reply_frame(std::size_t data) {
    return data + 8;
}

// The unit refuses the frame with a non-acknowledge byte (0x15).
void BM_NakAnswered(benchmark::State& state) {
    run_fault(state, static_cast<unsigned>(state.range(0)), {"bad-handshake", -108});
}
BENCHMARK(BM_NakAnswered)
    ->Arg(2400)
    ->Arg(9600)
    ->Arg(115200)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 360-byte reply whose first byte is not STX: refused at its head while the rest still comes.
void BM_AbandonedReply(benchmark::State& state) {
    constexpr std::size_t kData = 352, kHead = 3;
    run_fault(state, static_cast<unsigned>(state.range(0)),
              {"bad-stx data " + std::string(2 * kData, '4'), -108, reply_frame(kData) - kHead});
}
BENCHMARK(BM_AbandonedReply)
    ->Arg(2400)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AbandonedReply)
    ->Arg(9600)
    ->Arg(115200)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A reply announcing more than the status query's 30-byte buffer takes: 400 bytes of text at
// 2400 bit/s (what the soak injects), 3000 at the higher speeds.
void BM_OversizeRefused(benchmark::State& state) {
    const auto text = static_cast<std::size_t>(state.range(1));
    constexpr std::size_t kHead = 3, kEnvelope = 5;
    run_fault(state, static_cast<unsigned>(state.range(0)),
              {"oversize " + std::to_string(text), -109, text + kEnvelope - kHead});
}
BENCHMARK(BM_OversizeRefused)
    ->Args({2400, 400})
    ->Args({9600, 3000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OversizeRefused)
    ->Args({115200, 3000})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The largest contact APDU (290 bytes) at 2400 bit/s, answered with a negative reply (code 4):
// the frame takes 1.2 s to go out, and the unit acknowledges once it has all of it.
void BM_LargestApduAcknowledged2400(benchmark::State& state) {
    Bench b(true, 2400);
    unsigned char apdu[290] = {0x00, 0xD6, 0x00, 0x00, 0xFF}, response[300];
    double line_sum = 0, call_sum = 0;
    for (auto _ : state) {
        b.sim->control("fault negative 4");
        int n = 0;
        const double t0 = seconds(CLOCK_MONOTONIC);
        const int rc =
            Vemo_CpuT0Apdu(b.handle, 0, 0, sizeof apdu, apdu, response, &n, b.record.data());
        const double call = seconds(CLOCK_MONOTONIC) - t0;
        call_sum += call;
        line_sum += recorded_bytes(b.record.data()) * byte_seconds(2400);
        if (rc != 4)
            state.SkipWithError(
                ("got " + std::to_string(rc) + " after " + std::to_string(call) + " s").c_str());
    }
    state.counters["line_ms"] = 1e3 * line_sum / state.iterations();
    state.counters["time_over_line_time"] = call_sum / line_sum;
}
BENCHMARK(BM_LargestApduAcknowledged2400)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
