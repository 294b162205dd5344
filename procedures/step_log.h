// What an endurance test did, step by step: every library call as a row (time, cycle, step,
// library call, result code, its text, elapsed milliseconds, calls) and each step's command times.
// The polls of a wait for the operator are one row with their count and the wait's duration.
// Rows go to an unnamed temporary file as they happen, so a test of any length keeps its memory
// flat; the results are exported as CSV (UTF-8, CR LF line ends) with a summary row per counter.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "latency.h"
#include "texts/language.h"

namespace vemo::demo {

class StepLog {
  public:
    // `steps` names the steps a row can belong to (indices into it).
    explicit StepLog(std::vector<std::string> steps);
    ~StepLog();
    StepLog(const StepLog&) = delete;
    StepLog& operator=(const StepLog&) = delete;

    // Texts of the rows from now on are in `lang`.
    void set_language(vemo::texts::Lang lang);
    // One library call of step `step` in cycle `cycle`: a row of its own, or one more poll of the
    // wait that is open.
    void add(int step, long cycle, const char* call, int result, std::chrono::microseconds elapsed);
    // The calls between these two are the polls of one wait: a run of the same call with the same
    // result is one `wait` row (its first call's time and cycle, the number of calls, the time
    // from the first call's start to the last one's end); a call that differs starts a row of
    // its own.
    void begin_wait();
    void end_wait();
    // A test starts (`start` row) or its counters were cleared (`clear` row) in cycle `cycle`.
    // Clearing also forgets every step's times; the rows so far are kept.
    void test_started(long cycle);
    void counters_cleared(long cycle);

    // Rows of the results so far (step and wait rows) and the library calls they hold.
    std::uint64_t rows() const;
    std::uint64_t calls() const;
    struct StepTimes {
        std::uint64_t calls = 0;
        double median_ms = 0;
        double p95_ms = 0;
    };
    StepTimes times(int step) const;
    const std::vector<std::string>& steps() const { return steps_; }

    // A counter of the summary: its name and value, as written.
    struct Summary {
        std::string name;
        std::string value;
    };
    // Writes the header, every row, then the summary rows and each step's median and 95th
    // percentile to `path`.  A regular file (or a new one) is written as a temporary file beside
    // it, flushed and renamed over it, so the file is either complete or untouched; anything else
    // (a device, a pipe, /dev/stdout) is written directly.  Rows that could not be kept while the
    // test ran (a full disk) fail the export.  False with `error` set on failure.
    bool export_csv(const std::string& path, const std::vector<Summary>& summary,
                    std::string* error) const;

    // A CSV field: quoted when it holds a comma, a quote or a line end.
    static std::string field(const std::string& text);

  private:
    // A row that is still growing: the polls of a wait.
    struct Pending {
        int step;
        long cycle;
        std::string call;
        int result;
        std::string time;
        std::chrono::steady_clock::time_point began, ended;
        std::uint64_t calls;
    };
    std::string row_text(const Pending& p) const;
    void flush_pending();                // with m_ held
    void write(const std::string& row);  // with m_ held
    void mark(const char* kind, long cycle, const vemo::texts::Pair& text);

    std::vector<std::string> steps_;
    mutable std::mutex m_;
    std::FILE* spool_ = nullptr;
    int spool_errno_ = 0;  // why rows were lost, 0 while every row was kept
    bool waiting_ = false;
    std::optional<Pending> pending_;
    std::uint64_t rows_ = 0;
    std::uint64_t calls_ = 0;
    std::vector<Latency> times_;
    vemo::texts::Lang lang_ = vemo::texts::Lang::English;
};

// The calls made while it lives are the polls of one wait of `log`.
class LoggedWait {
  public:
    explicit LoggedWait(StepLog& log) : log_(log) { log_.begin_wait(); }
    ~LoggedWait() { log_.end_wait(); }
    LoggedWait(const LoggedWait&) = delete;
    LoggedWait& operator=(const LoggedWait&) = delete;

  private:
    StepLog& log_;
};

}  // namespace vemo::demo
