// How long vemo-3's window thread stalls while an endurance test runs at full speed and every
// command's record goes to the record view: the movement test (which records every command)
// and the read test with "Record Communication" ticked, both with an interval of 0 against the
// virtual unit on a pseudo-terminal, the window shown at 1280 x 720 on the test's tab.
//
// A timer due every millisecond runs on the window thread; the longest gap between two of its
// ticks, less the millisecond, is the longest time the window could not answer (over the whole
// run, and from the first refresh on, after the page has shown itself running), beside the
// most processor time the thread used within one gap and the longest time one refresh's records
// took to go into the record view.  Each iteration runs the test twice, each time with a new
// virtual unit and window, in turns (the order alternating): once with the records of a refresh
// appended as one edit (the window's way), once appended one by one, each with its own insert,
// layout and scroll (as before the batches; a reporter that hands the window one record at a
// time).
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "demo/pages/magnetic_page.h"
#include "demo/pages/movement_test_page.h"
#include "demo/shell/factory_marker.h"
#include "demo/shell/main_window.h"
#include "sim/core/simulator.h"

namespace {

using namespace vemo::demo;

constexpr int kRunMs = 2500;
constexpr int kProbeMs = 1;
constexpr double kFrameMs = 16.0;
// The first refresh: until then the window shows the page going into its running state.
constexpr int kStartingMs = 100;

// The window's own status line and record view; boxes are never opened.  With `batches` off,
// a refresh's records reach the record view one at a time.
class BenchReporter : public Reporter {
  public:
    explicit BenchReporter(MainWindow& w) : w_(w) {}
    void status(const QString& text) override { w_.window_reporter().status(text); }
    void record(const QString& text) override {
        ++records;
        w_.window_reporter().record(text);
    }
    void record_batch(const QStringList& texts) override {
        QElapsedTimer t;
        t.start();
        if (batches) {
            records += texts.size();
            w_.window_reporter().record_batch(texts);
        } else {
            Reporter::record_batch(texts);  // record() for each
        }
        longest_append_ms =
            std::max(longest_append_ms, static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    void box(BoxIcon, const QString&, const QString&) override {}

    bool batches = true;
    qsizetype records = 0;
    double longest_append_ms = 0;  // the longest time one refresh's records took to go in

  private:
    MainWindow& w_;
};

// The window thread's stalls while the event loop runs for `ms`: the longest gap between two
// ticks of the probe (less its interval), and the most processor time the thread used within
// one gap (a gap much longer than that is time the machine gave to other work).
struct Stalls {
    double longest_ms = 0;
    double longest_running_ms = 0;  // from the first refresh on
    double most_cpu_ms = 0;
    int over_frame = 0;  // stalls longer than one frame
};

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Stalls run_event_loop(int ms) {
    Stalls s;
    QElapsedTimer clock;
    clock.start();
    qint64 last_ns = clock.nsecsElapsed();
    double last_cpu = thread_cpu_ms();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = thread_cpu_ms();
        const double stall = static_cast<double>(now - last_ns) / 1e6 - kProbeMs;
        s.longest_ms = std::max(s.longest_ms, stall);
        if (now >= kStartingMs * 1000000LL)
            s.longest_running_ms = std::max(s.longest_running_ms, stall);
        s.most_cpu_ms = std::max(s.most_cpu_ms, cpu - last_cpu);
        if (stall > kFrameMs) ++s.over_frame;
        last_ns = now;
        last_cpu = cpu;
    });
    probe.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return s;
}

void wait_ms(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window, connected to the virtual unit, with its stand-in operator.
struct Bench {
    vemo::sim::Simulator sim;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<BenchReporter> reporter;
    std::string error;

    Bench() {
        if (!sim.ok()) {
            error = "virtual unit: " + sim.error();
            return;
        }
        w = std::make_unique<MainWindow>();
        reporter = std::make_unique<BenchReporter>(*w);
        w->install_reporter(reporter.get());
        w->resize(1280, 720);
        w->show();
        sim.control("address none");
        sim.control("operator on 0 0");
        PortChoice c;
        c.port = QString::fromStdString(sim.port());
        c.speed = 9600;
        w->connect_with(c);
        if (!w->runner().wait_idle(30000) || !w->connection().handle) error = "no connection";
    }
    ~Bench() {
        if (w && w->connection().handle) w->close_port();
    }
};

template <class P>
P* page_on(MainWindow& w, int tab) {
    w.tabs()->setCurrentIndex(tab);
    return qobject_cast<P*>(w.page(tab));
}

template <class T = QAbstractButton>
T* control_of(QWidget* page, const char* id) {
    return page->findChild<T*>(QString::fromLatin1(id));
}

// Starts the page's test, runs the event loop for kRunMs, stops the test and waits for its end;
// false when the test did not start or did not end.
template <class P>
bool run_test(P* page, const char* start_id, const char* stop_id, Stalls& stalls) {
    control_of(page, start_id)->click();
    if (!page->test_running()) return false;
    stalls = run_event_loop(kRunMs);
    control_of(page, stop_id)->click();
    QElapsedTimer t;
    t.start();
    while (page->test_running() && t.elapsed() < 20000)
        wait_ms(10);
    return !page->test_running();
}

struct Totals {
    double longest_ms = 0;
    double longest_running_ms = 0;
    double best_run_ms = 1e9;  // the smallest of the runs' longest stalls
    double most_cpu_ms = 0;
    double longest_append_ms = 0;
    int over_frame = 0;
    qsizetype records = 0;
    void add(const Stalls& s, const BenchReporter& r) {
        longest_append_ms = std::max(longest_append_ms, r.longest_append_ms);
        longest_ms = std::max(longest_ms, s.longest_ms);
        longest_running_ms = std::max(longest_running_ms, s.longest_running_ms);
        most_cpu_ms = std::max(most_cpu_ms, s.most_cpu_ms);
        best_run_ms = std::min(best_run_ms, s.longest_ms);
        over_frame += s.over_frame;
        records += r.records;
    }
};

void report(benchmark::State& state, const Totals& batched, const Totals& single) {
    const double runs = static_cast<double>(state.iterations());
    const double seconds = runs * kRunMs / 1000.0;
    state.counters["batch_max_ms"] = batched.longest_ms;
    state.counters["batch_run_min_ms"] = batched.best_run_ms;
    state.counters["batch_running_max_ms"] = batched.longest_running_ms;
    state.counters["batch_max_cpu_ms"] = batched.most_cpu_ms;
    state.counters["batch_append_max_ms"] = batched.longest_append_ms;
    state.counters["batch_over16_per_run"] = batched.over_frame / runs;
    state.counters["batch_records_per_s"] = static_cast<double>(batched.records) / seconds;
    state.counters["single_max_ms"] = single.longest_ms;
    state.counters["single_run_min_ms"] = single.best_run_ms;
    state.counters["single_running_max_ms"] = single.longest_running_ms;
    state.counters["single_max_cpu_ms"] = single.most_cpu_ms;
    state.counters["single_append_max_ms"] = single.longest_append_ms;
    state.counters["single_over16_per_run"] = single.over_frame / runs;
    state.counters["single_records_per_s"] = static_cast<double>(single.records) / seconds;
}

// Each run with a new virtual unit and a new window, connected, `setup` readying the page;
// the test is started and stopped by the buttons given.
template <class P>
void stall_benchmark(benchmark::State& state, int tab, const char* start_id, const char* stop_id,
                     void (*setup)(Bench&, P*)) {
    Totals batched, single;
    bool batches_first = true;
    for (auto _ : state) {
        for (bool batches : {batches_first, !batches_first}) {
            Bench b;
            if (!b.error.empty()) {
                state.SkipWithError(b.error.c_str());
                return;
            }
            P* page = page_on<P>(*b.w, tab);
            setup(b, page);
            b.reporter->batches = batches;
            Stalls s;
            if (!run_test(page, start_id, stop_id, s) || b.reporter->records == 0) {
                state.SkipWithError("the test did not run");
                return;
            }
            (batches ? batched : single).add(s, *b.reporter);
        }
        batches_first = !batches_first;
    }
    report(state, batched, single);
}

void setup_movement(Bench& b, MovementTestPage* page) {
    b.sim.control("box fill 5 white-card");
    control_of<QLineEdit>(page, "1021")->setText(QStringLiteral("0"));
    control_of<QLineEdit>(page, "1022")->setText(QStringLiteral("99999"));
}

void setup_read(Bench& b, MagneticPage* page) {
    b.sim.control("operator hand bank-debit");
    control_of<QLineEdit>(page, "1019")->setText(QStringLiteral("0"));
    control_of<QLineEdit>(page, "1022")->setText(QStringLiteral("99999"));
    control_of<QCheckBox>(page, "1397")->setChecked(true);
}

void BM_MovementTestWindowStall(benchmark::State& state) {
    stall_benchmark<MovementTestPage>(state, 5, "1003", "1004", &setup_movement);
}
BENCHMARK(BM_MovementTestWindowStall)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ReadTestWindowStall(benchmark::State& state) {
    stall_benchmark<MagneticPage>(state, 1, "1081", "1082", &setup_read);
}
BENCHMARK(BM_ReadTestWindowStall)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // The interval boxes take 0 on a factory computer only.
    qputenv(kFactoryMarkerVariable, QSysInfo::machineHostName().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
