// The endurance tests' logic (what the magnetic card page and the movement test page run) against
// an unpaced virtual unit: 10 000 movement cycles and 10 000 reads, their rate, and the process's
// resident memory before, a tenth of the way in, and after, to show that a long test keeps its
// memory flat (the step rows go to a temporary file, the command times to fixed histograms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "driver/api.h"
#include "procedures/move_test.h"
#include "procedures/read_test.h"
#include "sim/core/simulator.h"

namespace {

using namespace vemo::demo;

constexpr long kRuns = 10000;

// Resident memory of this process in MiB (VmRSS).
double rss_mib() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// What a page would show, dropped; the memory a page's record view keeps is bounded apart.
template <class Base>
struct Quiet : Base {
    void status(const Text&) override {}
    void record(const std::string& text) override { bytes += text.size(); }
    void box(TestIcon, const Text&, const Text&) override {}
    std::size_t bytes = 0;
};

struct MoveReport : Quiet<MoveTestReport> {
    MoveTest* test = nullptr;
    double* rss_tenth = nullptr;
    void progress() override {
        if (*rss_tenth == 0 && test->counts().cycles >= kRuns / 10) *rss_tenth = rss_mib();
    }
};

struct ReadReport : Quiet<ReadTestReport> {
    ReadTest* test = nullptr;
    double* rss_tenth = nullptr;
    void progress() override {
        if (*rss_tenth == 0 && test->counts().counted >= kRuns / 10) *rss_tenth = rss_mib();
    }
};

void report(benchmark::State& state, long done, double seconds, double before, double tenth,
            double after, const StepLog& log, int step) {
    state.counters["per_s"] = static_cast<double>(done) / seconds;
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_tenth_MiB"] = tenth;
    state.counters["rss_after_MiB"] = after;
    state.counters["rss_growth_MiB"] = after - tenth;
    state.counters["calls"] = static_cast<double>(log.calls());
    state.counters["median_ms"] = log.times(step).median_ms;
    state.counters["p95_ms"] = log.times(step).p95_ms;
}

// Default options (the magnetic read position and the holding position): one card back and
// forth, no waits for the operator.
void BM_MovementCycles(benchmark::State& state) {
    for (auto _ : state) {
        vemo::sim::Simulator sim;
        sim.control("box fill 5 white-card");
        VemoHandle h = Vemo_CommOpenWithBaud(sim.port().c_str(), 9600);
        if (!h) {
            state.SkipWithError("cannot open the virtual unit");
            return;
        }
        CommandLock lock;
        MoveTest test(lock);
        test.settings.interval_ms = 0;
        double tenth = 0;
        MoveReport r;
        r.test = &test;
        r.rss_tenth = &tenth;
        const double before = rss_mib();
        test.begin(kRuns);
        const auto t0 = std::chrono::steady_clock::now();
        const TestEnd end = test.run({h, 0, 0}, r);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double after = rss_mib();
        Vemo_CommClose(h);
        if (end != TestEnd::Completed || test.counts().cycles != kRuns) {
            state.SkipWithError("the test did not run to its count");
            return;
        }
        report(state, test.counts().cycles, s, before, tenth, after, test.log(),
               MoveTest::kHolding);
    }
}
BENCHMARK(BM_MovementCycles)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Dispense, then read the same card continuously, all three tracks, with the records taken.
void BM_MagneticReads(benchmark::State& state) {
    for (auto _ : state) {
        vemo::sim::Simulator sim;
        sim.control("box fill 5 bank-debit");
        VemoHandle h = Vemo_CommOpenWithBaud(sim.port().c_str(), 9600);
        if (!h) {
            state.SkipWithError("cannot open the virtual unit");
            return;
        }
        CommandLock lock;
        ReadTest test(lock);
        test.settings.interval_ms = 0;
        test.settings.record = true;
        double tenth = 0;
        ReadReport r;
        r.test = &test;
        r.rss_tenth = &tenth;
        const double before = rss_mib();
        test.begin(ReadMode::DispenseContinuous, kRuns);
        const auto t0 = std::chrono::steady_clock::now();
        const TestEnd end = test.run({h, 0, 0}, r);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double after = rss_mib();
        Vemo_CommClose(h);
        if (end != TestEnd::Completed || test.counts().counted != kRuns) {
            state.SkipWithError("the test did not run to its count");
            return;
        }
        report(state, test.counts().counted, s, before, tenth, after, test.log(), ReadTest::kRead);
    }
}
BENCHMARK(BM_MagneticReads)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
