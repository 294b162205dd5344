// vemo-3's start beside an empty Qt Widgets window of the same size, measured in one run: how
// long from the spawn of the process until the window is on screen and its event loop first
// runs idle, then how long each tab takes to show the first time (its page is built then), and
// how much processor time the program uses while it sits idle.
//
// Each iteration starts this program four times as a child, in turns (the order rotating):
// with vemo-3's main window ("--child window START_NS FD"), with an empty QMainWindow of
// 1280 x 720 ("--child empty ..."), with a QMainWindow of that size holding nothing but a tab
// widget with vemo-3's six tab captions and one label with its title ("--child tabbed ...":
// what the first text and tabs cost, whatever the program), and with vemo-3's window with every
// page built before it shows ("--child eager ...": the start as it was before pages were built
// on first showing), all on the offscreen platform.
// "Idle" is the first queued call to run after the window's first exposure has been painted.
// A tab's showing runs from the switch to the first queued call after the window has been
// painted again.  The child writes its figures on the pipe `FD`.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "demo/pages/contact_page.h"
#include "demo/pages/contactless_page.h"
#include "demo/shell/lazy_tabs.h"
#include "demo/shell/main_window.h"
#include "demo/shell/shell_texts.h"

extern char** environ;

namespace {

constexpr int kSettleMs = 500;
constexpr int kIdleMs = 1000;
constexpr int kTabs = 6;
constexpr int kSubTabs = vemo::demo::ContactlessPage::SubTabCount;
constexpr int kContactlessTab = 4;

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double ms_since(long long ns) {
    return static_cast<double>(now_ns() - ns) / 1e6;
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Tells when a top-level window has been painted: its first exposure, or a repaint asked for
// by the widgets, handled to the end.
class ChildApp : public QApplication {
  public:
    using QApplication::QApplication;
    std::function<void()> on_painted;

    bool notify(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool paint = (type == QEvent::Expose && receiver->isWindowType()) ||
                           (type == QEvent::UpdateRequest && receiver->isWidgetType() &&
                            static_cast<QWidget*>(receiver)->isWindow());
        const bool handled = QApplication::notify(receiver, event);
        if (paint && on_painted) {
            // Once: the next step is a queued call, after what the paint left to do.
            auto next = std::move(on_painted);
            on_painted = nullptr;
            QMetaObject::invokeMethod(this, std::move(next), Qt::QueuedConnection);
        }
        return handled;
    }
};

enum class Kind { Window, Empty, Tabbed, Eager };

// The window child prints "START_MS IDLE_CPU_MS" and the showings in the order shown; the
// others "START_MS".
int child(Kind kind, long long spawned_ns, int out_fd) {
    int argc = 1;
    char name[] = "vemo-3";
    char* argv[] = {name, nullptr};
    ChildApp app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vemo-3-startup-bench"));
    double started_ms = 0, cpu_at_idle = 0;
    std::vector<double> shows;  // the tabs' first showings, in the order shown
    std::unique_ptr<vemo::demo::MainWindow> window;
    std::unique_ptr<QMainWindow> other;

    // Shows the tabs one after the other, each timed from its switch to the window painted and
    // idle again (the contactless sub-tabs while their tab is in front, the movement test's tab
    // last); then settles and measures the idle second.
    std::vector<std::function<void()>> switches;
    auto main_tab = [&](int tab) { return [&, tab] { window->tabs()->setCurrentIndex(tab); }; };
    auto sub_tab = [&](int tab) {
        return [&, tab] {
            auto* c = qobject_cast<vemo::demo::ContactlessPage*>(window->page(kContactlessTab));
            c->sub_tabs()->setCurrentIndex(tab);
        };
    };
    for (int tab = 1; tab <= kContactlessTab; ++tab)
        switches.push_back(main_tab(tab));
    for (int sub = 1; sub < kSubTabs; ++sub)
        switches.push_back(sub_tab(sub));
    for (int tab = kContactlessTab + 1; tab < kTabs; ++tab)
        switches.push_back(main_tab(tab));
    std::function<void(std::size_t)> show_tab = [&](std::size_t step) {
        if (step == switches.size()) {
            QTimer::singleShot(kSettleMs, &app, [&] {
                cpu_at_idle = cpu_seconds();
                QTimer::singleShot(kIdleMs, &app, &QApplication::quit);
            });
            return;
        }
        const long long t0 = now_ns();
        app.on_painted = [&, t0, step] {
            shows.push_back(ms_since(t0));
            show_tab(step + 1);
        };
        switches[step]();
    };
    app.on_painted = [&] {
        started_ms = ms_since(spawned_ns);
        if (kind == Kind::Window)
            show_tab(0);
        else
            QApplication::quit();
    };
    if (kind == Kind::Window || kind == Kind::Eager) {
        window = std::make_unique<vemo::demo::MainWindow>();
        if (kind == Kind::Eager) {
            // Every page and contact sub-page built before the window shows, as before pages
            // were built on first showing (the contactless sub-pages were built on first showing
            // already).
            auto* tabs = qobject_cast<vemo::demo::LazyTabs*>(window->tabs());
            for (int tab = 0; tab < tabs->count(); ++tab)
                tabs->page_of(tab);
            vemo::demo::LazyTabs* contact = window->contact_page()->sub_tabs();
            for (int tab = 0; tab < contact->count(); ++tab)
                contact->page_of(tab);
        }
        window->show();
    } else {
        other = std::make_unique<QMainWindow>();
        other->resize(1280, 720);
        if (kind == Kind::Tabbed) {
            // A window of tabs and a caption in the program's own texts, nothing else.
            using vemo::demo::text::kTabs;
            auto* tabs = new QTabWidget;
            for (const auto& caption : kTabs)
                tabs->addTab(new QWidget, QString::fromUtf8(caption.zh));
            auto* label = new QLabel(QString::fromUtf8(vemo::demo::text::kCaption.zh));
            (new QVBoxLayout(tabs->widget(0)))->addWidget(label);
            other->setCentralWidget(tabs);
        }
        other->show();
    }
    app.exec();
    std::string line = std::to_string(started_ms);
    if (kind == Kind::Window) {
        line += " " + std::to_string((cpu_seconds() - cpu_at_idle) * 1000.0);
        for (double s : shows)
            line += " " + std::to_string(s);
    }
    line += "\n";
    if (write(out_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
    return 0;
}

std::string self_path() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// Starts the child of `kind` and returns its figures; empty when it reported nothing.
std::vector<double> run_child(const std::string& exe, const char* kind) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const std::string fd = std::to_string(fds[1]);
    const std::string start = std::to_string(now_ns());
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("--child"),
                    const_cast<char*>(kind),        const_cast<char*>(start.c_str()),
                    const_cast<char*>(fd.c_str()),  nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ);
    close(fds[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while (spawned == 0 && (n = read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    if (spawned != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<double> figures;
    const char* p = text.c_str();
    char* end = nullptr;
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
        figures.push_back(v);
        p = end;
    }
    return figures;
}

struct Range {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double min() const { return *std::min_element(values.begin(), values.end()); }
    double max() const { return *std::max_element(values.begin(), values.end()); }
    double median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

void BM_Vemo3StartBesideEmptyWindow(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string exe = self_path();
    Range start, empty, tabbed, eager, idle_cpu, subtabs;
    Range tabs[kTabs];
    const char* const kinds[] = {"window", "empty", "tabbed", "eager"};
    constexpr int kKinds = 4;
    int first = 0;
    for (auto _ : state) {
        // The children in turns, each iteration starting with the next.
        std::vector<double> figures[kKinds];
        for (int k = 0; k < kKinds; ++k) {
            const int kind = (first + k) % kKinds;
            figures[kind] = run_child(exe, kinds[kind]);
        }
        first = (first + 1) % kKinds;
        const std::vector<double>& w = figures[0];
        if (w.size() != 2 + kTabs - 1 + kSubTabs - 1 || figures[1].empty() || figures[2].empty() ||
            figures[3].empty()) {
            state.SkipWithError("a child reported nothing");
            return;
        }
        state.SetIterationTime(w[0] / 1000.0);
        start.add(w[0]);
        empty.add(figures[1][0]);
        tabbed.add(figures[2][0]);
        eager.add(figures[3][0]);
        idle_cpu.add(w[1]);
        // In the order shown: tabs 1 to 4, the contactless sub-tabs, then tab 5.
        const double* shown = &w[2];
        for (int t = 1; t <= kContactlessTab; ++t)
            tabs[t].add(*shown++);
        for (int sub = 1; sub < kSubTabs; ++sub)
            subtabs.add(*shown++);
        for (int t = kContactlessTab + 1; t < kTabs; ++t)
            tabs[t].add(*shown++);
    }
    // Medians and ranges: a shared machine's load moves single starts a lot.
    state.counters["start_median_ms"] = start.median();
    state.counters["start_min_ms"] = start.min();
    state.counters["start_max_ms"] = start.max();
    state.counters["empty_median_ms"] = empty.median();
    state.counters["empty_min_ms"] = empty.min();
    state.counters["empty_max_ms"] = empty.max();
    state.counters["over_empty"] = start.median() / empty.median();
    state.counters["tabbed_median_ms"] = tabbed.median();
    state.counters["tabbed_over_empty"] = tabbed.median() / empty.median();
    state.counters["eager_median_ms"] = eager.median();
    state.counters["eager_over_empty"] = eager.median() / empty.median();
    for (int t = 1; t < kTabs; ++t) {
        const std::string name = "tab" + std::to_string(t);
        state.counters[name + "_median_ms"] = tabs[t].median();
        state.counters[name + "_max_ms"] = tabs[t].max();
    }
    state.counters["subtab_median_ms"] = subtabs.median();
    state.counters["subtab_max_ms"] = subtabs.max();
    // Processor time used in the idle second, as a share of one core.
    state.counters["idle_cpu_pct"] = idle_cpu.median() / kIdleMs * 100.0;
}
BENCHMARK(BM_Vemo3StartBesideEmptyWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        const Kind kind = std::strcmp(argv[2], "window") == 0   ? Kind::Window
                          : std::strcmp(argv[2], "tabbed") == 0 ? Kind::Tabbed
                          : std::strcmp(argv[2], "eager") == 0  ? Kind::Eager
                                                                : Kind::Empty;
        return child(kind, std::atoll(argv[3]), std::atoi(argv[4]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
