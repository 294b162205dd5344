// What an endurance test did, step by step: every library call as a row (time, cycle, step,
// library call, result code, its text, elapsed milliseconds) and each step's command times.
// Rows go to an unnamed temporary file as they happen, so a test of any length keeps its memory
// flat; the results are exported as CSV (UTF-8, CR LF line ends) with a summary row per counter.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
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
    // One library call of step `step` in cycle `cycle`.
    void add(int step, long cycle, const char* call, int result, std::chrono::microseconds elapsed);
    // Forgets every row and every time (Clear Count).
    void clear();

    std::uint64_t rows() const;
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
    // percentile to `path`: first into a temporary file beside it, then renamed over it, so the
    // file is either complete or untouched.  False with `error` set on failure.
    bool export_csv(const std::string& path, const std::vector<Summary>& summary,
                    std::string* error) const;

    // A CSV field: quoted when it holds a comma, a quote or a line end.
    static std::string field(const std::string& text);

  private:
    std::vector<std::string> steps_;
    mutable std::mutex m_;
    std::FILE* spool_ = nullptr;
    std::uint64_t rows_ = 0;
    std::vector<Latency> times_;
    vemo::texts::Lang lang_ = vemo::texts::Lang::English;
};

}  // namespace vemo::demo
