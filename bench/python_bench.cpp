// The Python package's cost per call: a status query through it beside the same query through
// the C library, taking turns on one paced line in one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/api.h"
#include "sim/core/simulator.h"

namespace {

double seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Bytes on the line in a record: its "XX" tokens after each "TX:" / "RX:".
std::size_t line_bytes(const char* record) {
    std::istringstream in(record);
    std::size_t n = 0;
    for (std::string word; in >> word;)
        n += word.size() == 2 && word != "TX" && word != "RX";
    return n;
}

// The Python side (bench/python/status_queries.py) as a child with a pipe each way.
class PythonSide {
  public:
    PythonSide(const std::string& port, unsigned baud, int count) {
        // Everything the child needs is made before the fork: the unit's thread runs meanwhile.
        std::vector<std::string> env = {std::string("PYTHONPATH=") + VEMO_PYTHON_PACKAGE_DIR,
                                        std::string("VEMO_LIBRARY_PATH=") + VEMO_LIBRARY_DIR};
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<std::string> args = {VEMO_PYTHON, VEMO_PYTHON_SCRIPT, port,
                                         std::to_string(baud), std::to_string(count)};
        std::vector<char*> envp, argv;
        for (auto& e : env)
            envp.push_back(e.data());
        for (auto& a : args)
            argv.push_back(a.data());
        envp.push_back(nullptr);
        argv.push_back(nullptr);
        int to[2], from[2];
        if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to[0], 0);
            dup2(from[1], 1);
            execve(VEMO_PYTHON, argv.data(), envp.data());
            _exit(127);
        }
        close(to[0]);
        close(from[1]);
        in_ = fdopen(to[1], "w");
        out_ = fdopen(from[0], "r");
    }
    ~PythonSide() {
        if (in_) std::fclose(in_);  // its end of input: the child ends
        if (out_) std::fclose(out_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // One turn: the sums of the queries' times and of the child's processor time, in seconds.
    bool turn(double& wall, double& cpu) {
        if (!in_ || !out_ || std::fputs("go\n", in_) < 0 || std::fflush(in_) != 0) return false;
        return std::fscanf(out_, "%lf %lf", &wall, &cpu) == 2;
    }

  private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

// Cm "1" Pm "0" at 115200 bit/s against a unit pacing every byte: ten turns of 20 queries each
// for C and for Python.  The Python package's overhead per call is its time less the C
// library's, over the line time (and the same for the calling thread's processor time).
void BM_StatusQueryPythonBesideC(benchmark::State& state) {
#ifndef VEMO_PYTHON
    state.SkipWithError("built without a python3 for the package's tests");
    for (auto _ : state) {
    }
#else
    constexpr unsigned kBaud = 115200;
    constexpr int kQueries = 20;
    vemo::sim::Simulator::Options o;
    o.pace = true;
    o.unit.baud = kBaud;
    vemo::sim::Simulator sim(o);
    PythonSide python(sim.port(), kBaud, kQueries);
    std::vector<char> record(VEMO_RECORD_MAX);
    unsigned char data[32];
    double c_s = 0, c_cpu = 0, py_s = 0, py_cpu = 0, line_s = 0;
    long queries = 0;
    for (auto _ : state) {
        VemoHandle h = Vemo_CommOpenWithBaud(sim.port().c_str(), kBaud);
        if (Vemo_CheckCardPosition(h, 0, 0, data, record.data()) != 0)
            state.SkipWithError("C query failed");
        for (int i = 0; i < kQueries; ++i) {
            const double c0 = seconds(CLOCK_THREAD_CPUTIME_ID), t0 = seconds(CLOCK_MONOTONIC);
            const int rc = Vemo_CheckCardPosition(h, 0, 0, data, record.data());
            c_s += seconds(CLOCK_MONOTONIC) - t0;
            c_cpu += seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
            if (rc != 0) state.SkipWithError("C query failed");
            line_s += line_bytes(record.data()) * 10.0 / kBaud;
        }
        Vemo_CommClose(h);
        double wall = 0, cpu = 0;
        if (!python.turn(wall, cpu)) {
            state.SkipWithError("the Python side did not answer");
            break;
        }
        py_s += wall;
        py_cpu += cpu;
        queries += kQueries;
    }
    const double n = static_cast<double>(queries);
    state.counters["line_us"] = 1e6 * line_s / n;
    state.counters["c_us"] = 1e6 * c_s / n;
    state.counters["python_us"] = 1e6 * py_s / n;
    state.counters["python_over_c"] = py_s / c_s;
    state.counters["overhead_us"] = 1e6 * (py_s - c_s) / n;
    state.counters["overhead_over_line"] = (py_s - c_s) / line_s;
    state.counters["c_cpu_us"] = 1e6 * c_cpu / n;
    state.counters["python_cpu_us"] = 1e6 * py_cpu / n;
    state.counters["cpu_overhead_over_line"] = (py_cpu - c_cpu) / line_s;
#endif
}
BENCHMARK(BM_StatusQueryPythonBesideC)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
