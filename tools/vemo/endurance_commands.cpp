// The endurance tests for scripts and test rigs: the magnetic read test and the movement test,
// on the same test logic as the desktop program's pages.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <set>
#include <thread>

#include "cli.h"
#include "procedures/move_test.h"
#include "procedures/read_test.h"

namespace vemo::cli {
namespace {

using namespace vemo::demo;
constexpr texts::Lang kEn = texts::Lang::English;

// Set by the SIGINT handler, read by the stop watcher's thread: a lock-free atomic is safe in
// both places.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
extern "C" void on_interrupt(int) {
    interrupted = true;
}

// Ctrl-C stops the test the way the Stop button does: the test ends its cycle and runs its end.
class InterruptStop {
  public:
    explicit InterruptStop(EnduranceTest& test) : test_(test) {
        interrupted = false;
        previous_ = std::signal(SIGINT, on_interrupt);
        watcher_ = std::thread([this] {
            while (!done_) {
                if (interrupted) test_.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~InterruptStop() {
        done_ = true;
        watcher_.join();
        std::signal(SIGINT, previous_);
    }
    bool fired() const { return interrupted; }

  private:
    EnduranceTest& test_;
    std::atomic<bool> done_{false};
    void (*previous_)(int) = nullptr;
    std::thread watcher_;
};

// `text` with each CR LF replaced by `with`.  Built by appending: GCC 12 warns (-Wrestrict, a
// known false positive) about std::string::replace inlined here.
std::string with_line_ends(const std::string& text, const char* with) {
    std::string s;
    s.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t i; (i = text.find("\r\n", from)) != std::string::npos; from = i + 2)
        s.append(text, from, i - from).append(with);
    return s.append(text, from, std::string::npos);
}

std::string plain(const std::string& text) {
    return with_line_ends(text, " ");
}

// What the tests show, on the terminal: boxes as lines, records with --trace, and a progress
// line that is rewritten at most five times a second when the output is a terminal.
template <class Base>
class TerminalReport : public Base {
  public:
    TerminalReport(const Context& c, std::function<std::string()> line)
        : c_(c), line_(std::move(line)), tty_(isatty(STDOUT_FILENO) != 0) {}
    void status(const Text&) override {}
    void record(const std::string& text) override {
        if (!c_.trace) return;
        clear_line();
        std::cout << with_line_ends(text, "\n");
    }
    void box(TestIcon icon, const Text& title, const Text& text) override {
        clear_line();
        if (icon == TestIcon::Information)
            std::cout << plain(text.in(kEn)) << std::endl;
        else
            (icon == TestIcon::Error ? std::cerr : std::cout)
                << title.in(kEn) << ": " << plain(text.in(kEn)) << std::endl;
    }
    void progress() override {
        if (!tty_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        const std::string s = line_();
        std::cout << "\r" << s << std::string(shown_ > s.size() ? shown_ - s.size() : 0, ' ')
                  << std::flush;
        shown_ = s.size();
    }
    void clear_line() {
        if (!shown_) return;
        std::cout << "\r" << std::string(shown_, ' ') << "\r" << std::flush;
        shown_ = 0;
    }

  private:
    const Context& c_;
    std::function<std::string()> line_;
    bool tty_;
    std::chrono::steady_clock::time_point last_{};
    std::size_t shown_ = 0;
};

std::string times_text(const StepLog& log, int step) {
    const StepLog::StepTimes t = log.times(step);
    char b[96];
    std::snprintf(b, sizeof b, "median %.2f ms, p95 %.2f ms (%llu calls)", t.median_ms, t.p95_ms,
                  static_cast<unsigned long long>(t.calls));
    return b;
}

long count_arg(const std::string& word) {
    const auto v = parse_number(word);
    if (!v || *v > 99999) throw UsageError{"COUNT must be a number up to 99999"};
    return *v;
}

// Options after the two words: --csv FILE, --interval MS and (for `tracks`) --tracks T.
struct Options {
    std::string csv;
    int interval_ms;
    int tracks = 6;
};
Options options(const Args& a, std::size_t from, int interval_ms, bool tracks,
                const std::string& usage) {
    Options o{{}, interval_ms};
    for (std::size_t i = from; i < a.size(); ++i) {
        const bool more = i + 1 < a.size();
        if (a[i] == "--csv" && more) {
            o.csv = a[++i];
        } else if (a[i] == "--interval" && more) {
            o.interval_ms = static_cast<int>(number(a[++i], 0, 9999));
        } else if (tracks && a[i] == "--tracks" && more) {
            std::set<int> t;
            for (char ch : a[++i]) {
                if (ch >= '1' && ch <= '3')
                    t.insert(ch - '0');
                else if (ch != ',')
                    throw UsageError{"--tracks takes 1, 2, 3, 1,2, 1,3, 2,3 or 1,2,3"};
            }
            static const std::set<int> kLists[7] = {{1},    {2},    {3},      {1, 2},
                                                    {1, 3}, {2, 3}, {1, 2, 3}};
            o.tracks = -1;
            for (int k = 0; k < 7; ++k)
                if (kLists[k] == t) o.tracks = k;
            if (o.tracks < 0) throw UsageError{"--tracks takes 1, 2, 3, 1,2, 1,3, 2,3 or 1,2,3"};
        } else {
            throw UsageError{"usage: " + usage};
        }
    }
    return o;
}

int finish(TestEnd end, bool interrupted_by_user, const EnduranceTest& test,
           const std::vector<StepLog::Summary>& summary, const std::string& csv) {
    int status = end == TestEnd::Failed ? 1 : interrupted_by_user ? 130 : 0;
    if (!csv.empty()) {
        std::string why;
        if (test.log().export_csv(csv, summary, &why))
            std::cout << "results written to " << csv << "\n";
        else {
            std::cerr << "vemo: cannot write the results: " << why << "\n";
            if (status == 0) status = 1;
        }
    }
    return status;
}

const char* end_words(TestEnd end) {
    return end == TestEnd::Completed ? "completed" : end == TestEnd::Failed ? "failed" : "stopped";
}

const char kMagUsage[] =
    "MODE COUNT [--tracks T] [--interval MS] [--csv FILE]   (MODE feed, dispense, feed-eject, "
    "dispense-eject or 0..3)";

int mag_test(Context& c, const Args& a) {
    if (a.size() < 2) throw UsageError{std::string("usage: mag-test ") + kMagUsage};
    static const std::vector<std::string> kModes = {"feed", "dispense", "feed-eject",
                                                    "dispense-eject"};
    int mode = -1;
    for (int m = 0; m < 4; ++m)
        if (a[0] == kModes[m] || a[0] == std::to_string(m)) mode = m;
    if (mode < 0) throw UsageError{"MODE is feed, dispense, feed-eject, dispense-eject or 0..3"};
    const long target = count_arg(a[1]);
    const Options o = options(a, 2, 100, true, std::string("mag-test ") + kMagUsage);
    if (const auto why = ReadTest::refuse(target)) throw UsageError{plain(why->in(kEn))};
    // The words are right: a check ends here, before the test (and its results file) exists.
    c.checked();
    CommandLock lock;
    ReadTest test(lock);
    test.settings.interval_ms = o.interval_ms;
    test.settings.track_index = o.tracks;
    test.settings.record = c.trace;
    test.log().set_language(kEn);
    TerminalReport<ReadTestReport> report(c, [&test] {
        const ReadCounts n = test.counts();
        std::string s = "reads " + std::to_string(n.counted);
        for (int t = 0; t < 3; ++t)
            s += "  track " + std::to_string(t + 1) + ": " + std::to_string(n.tracks[t].errors()) +
                 "/" + std::to_string(n.tracks[t].reads) + " " + n.tracks[t].rate_text() + " %";
        return s;
    });
    test.begin(static_cast<ReadMode>(mode), target);
    TestEnd end;
    bool by_user;
    {
        InterruptStop guard(test);
        end = test.run({c.handle, c.use_addr, c.mac_addr}, report);
        by_user = guard.fired();
    }
    report.clear_line();
    const ReadCounts n = test.counts();
    std::printf("mag-test %s: %ld reads of %ld\n", end_words(end), n.counted, n.target);
    for (int t = 0; t < 3; ++t) {
        const TrackCounts& k = n.tracks[t];
        std::printf(
            "  track %d: reads %ld, errors %ld, error rate %s %%, SS %ld, ES %ld, P %ld, LRC %ld, "
            "blank %ld\n",
            t + 1, k.reads, k.errors(), k.rate_text().c_str(), k.ss, k.es, k.p, k.lrc, k.blank);
    }
    std::printf("  read command: %s\n", times_text(test.log(), ReadTest::kRead).c_str());
    return finish(end, by_user, test, test.summary(), o.csv);
}

const char kMoveUsage[] =
    "STEPS COUNT [--interval MS] [--csv FILE]   (STEPS a list of mag, ic, number, hold, gate, "
    "retrieve or 1..6, such as 1,4 or mag,hold)";

int move_test(Context& c, const Args& a) {
    if (a.size() < 2) throw UsageError{std::string("usage: move-test ") + kMoveUsage};
    static const std::vector<std::string> kNames = {"mag",  "ic",   "number",
                                                    "hold", "gate", "retrieve"};
    CommandLock lock;
    MoveTest test(lock);
    for (auto& o : test.settings.options)
        o = false;
    std::string list = a[0] + ",";
    for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos;
         at = comma + 1) {
        const std::string w = list.substr(at, comma - at);
        if (w.empty()) continue;
        int option = -1;
        for (int k = 0; k < kMoveOptions; ++k)
            if (w == kNames[k] || w == std::to_string(k + 1)) option = k;
        if (option < 0) throw UsageError{"unknown step '" + w + "'; steps: " + kMoveUsage};
        test.settings.options[option] = true;
    }
    if (test.settings.ticked(MoveOption::NonHolding) && test.settings.ticked(MoveOption::Retrieve))
        throw UsageError{"gate (5) and retrieve (6) exclude each other"};
    const long count = count_arg(a[1]);
    const Options o = options(a, 2, 300, false, std::string("move-test ") + kMoveUsage);
    if (const auto why = test.refuse(count)) throw UsageError{plain(why->text.in(kEn))};
    c.checked();
    test.settings.interval_ms = o.interval_ms;
    test.log().set_language(kEn);
    TerminalReport<MoveTestReport> report(c, [&test] {
        const MoveCounts n = test.counts();
        std::string s = "cycle " + std::to_string(n.cycles);
        for (const StepCounts& k : n.steps)
            if (k.sends) s += "  " + std::to_string(k.successes) + "/" + std::to_string(k.sends);
        return s;
    });
    test.begin(count);
    TestEnd end;
    bool by_user;
    {
        InterruptStop guard(test);
        end = test.run({c.handle, c.use_addr, c.mac_addr}, report);
        by_user = guard.fired();
    }
    report.clear_line();
    const MoveCounts n = test.counts();
    std::printf("move-test %s: %ld cycles of %ld\n", end_words(end), n.cycles, n.set_count);
    static const char* const kTitles[kMoveOptions] = {"magnetic position",    "IC position",
                                                      "card number",          "holding position",
                                                      "non-holding position", "retrieve box"};
    static const int kLogSteps[kMoveOptions] = {MoveTest::kMagnetic,   MoveTest::kIc,
                                                MoveTest::kNumberRf,   MoveTest::kHolding,
                                                MoveTest::kNonHolding, MoveTest::kRetrieve};
    for (int k = 0; k < kMoveOptions; ++k) {
        const StepCounts& s = n.steps[k];
        if (!test.settings.ticked(static_cast<MoveOption>(k))) continue;
        std::printf("  %s: sends %ld, successes %ld, success rate %s %%", kTitles[k], s.sends,
                    s.successes, s.rate_text().c_str());
        if (k == static_cast<int>(MoveOption::CardNumber))
            std::printf("; rf %s; contact %s\n",
                        times_text(test.log(), MoveTest::kNumberRf).c_str(),
                        times_text(test.log(), MoveTest::kNumberContact).c_str());
        else
            std::printf("; %s\n", times_text(test.log(), kLogSteps[k]).c_str());
    }
    std::printf("  diff count %ld, unknown count %ld\n", n.diff, n.unknown);
    return finish(end, by_user, test, test.summary(), o.csv);
}

CommandRegistrar registrar({
    {"mag-test", kMagUsage,
     "the magnetic read test: cards fed at the gate or from the card box, read COUNT times; "
     "per-track counters; status 1 when it ends on a failure",
     mag_test},
    {"move-test", kMoveUsage,
     "the movement endurance test: COUNT cycles through the chosen positions; per-step "
     "counters; status 1 when it ends on a failure",
     move_test},
});

}  // namespace
}  // namespace vemo::cli
