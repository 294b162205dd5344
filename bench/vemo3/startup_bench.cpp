// vemo-3's start: how long from exec() until the window's event loop first runs idle, with every
// page in, and how much processor time the program then uses while it sits idle.
//
// Each iteration starts this program again as a child ("--child START_NS"): the child builds the
// main window as vemo-3 does, shows it, and when the event loop first has nothing left to do
// (a zero timer, which runs once the posted events are handled) it reports the time since the
// parent's spawn.  It then stays in the event loop: after half a second for the first paint to
// settle, it reports the processor time it used in the following second.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "demo/shell/main_window.h"

extern char** environ;

namespace {

constexpr int kSettleMs = 500;
constexpr int kIdleMs = 1000;

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The child: prints "START_MS IDLE_CPU_MS" on its stdout (fd given by the parent's pipe).
int child(long long spawned_ns, int out_fd) {
    int argc = 1;
    char name[] = "vemo-3";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vemo-3-startup-bench"));
    vemo::demo::MainWindow window;
    window.show();
    double started_ms = 0, cpu_at_idle = 0;
    QTimer::singleShot(0, [&] {
        started_ms = static_cast<double>(now_ns() - spawned_ns) / 1e6;
        QTimer::singleShot(kSettleMs, [&] {
            cpu_at_idle = cpu_seconds();
            QTimer::singleShot(kIdleMs, &app, &QApplication::quit);
        });
    });
    app.exec();
    const double idle_cpu_ms = (cpu_seconds() - cpu_at_idle) * 1000.0;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%.3f %.3f\n", started_ms, idle_cpu_ms);
    if (write(out_fd, line, static_cast<std::size_t>(n)) != n) return 1;
    return 0;
}

std::string self_path() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

void BM_Vemo3StartToIdle(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string exe = self_path();
    double idle_cpu_total = 0, worst_ms = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        const long long t0 = now_ns();
        const std::string start = std::to_string(t0);
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("--child"),
                        const_cast<char*>(start.c_str()), const_cast<char*>(fd.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("spawn");
            return;
        }
        close(fds[1]);
        char line[64] = {};
        std::size_t got = 0;
        ssize_t n;
        while (got < sizeof line - 1 && (n = read(fds[0], line + got, sizeof line - 1 - got)) > 0)
            got += static_cast<std::size_t>(n);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        double started_ms = 0, idle_cpu_ms = 0;
        if (std::sscanf(line, "%lf %lf", &started_ms, &idle_cpu_ms) != 2) {
            state.SkipWithError("the child reported nothing");
            return;
        }
        state.SetIterationTime(started_ms / 1000.0);
        idle_cpu_total += idle_cpu_ms;
        if (started_ms > worst_ms) worst_ms = started_ms;
    }
    state.counters["worst_start_ms"] = worst_ms;
    // Processor time used in the idle second, as a share of one core.
    state.counters["idle_cpu_pct"] =
        idle_cpu_total / static_cast<double>(state.iterations()) / kIdleMs * 100.0;
}
BENCHMARK(BM_Vemo3StartToIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return child(std::atoll(argv[2]), std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
