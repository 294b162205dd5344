// The magnetic read test: cards fed at the gate or dispensed from the card box are read over and
// over (in four modes), and per track the reads, each error type and the blank tracks are
// counted.  Run by a worker of the magnetic card page and by `vemo mag-test`.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "endurance_test.h"
#include "test_report.h"

namespace vemo::demo {

enum class ReadMode {
    FeedContinuous = 0,
    DispenseContinuous = 1,
    FeedEject = 2,
    DispenseEject = 3
};

// The test's modes as the page lists them.
inline constexpr Pair kReadModes[4] = {
    {"进卡->连续读卡", "Feed->Read continuously"},
    {"发卡->连续读卡", "Dispense->Read continuously"},
    {"进卡->读卡->弹卡", "Feed->Read->Eject"},
    {"发卡->读卡->弹卡", "Dispense->Read->Eject"},
};

struct TrackCounts {
    long reads = 0, ss = 0, es = 0, p = 0, lrc = 0, blank = 0;
    // Blank tracks are no errors.
    long errors() const { return ss + es + p + lrc; }
    double rate() const { return reads > 0 ? static_cast<double>(errors()) * 100.0 / reads : 0; }
    // "%4.2f" of the rate.
    std::string rate_text() const;
};

struct ReadCounts {
    std::array<TrackCounts, 3> tracks;
    long counted = 0;  // reads of this test
    long target = 0;   // 0 after Clear Count: the test runs until stopped
};

// What the worker reads whenever it needs it, so the operator's changes apply at once.
struct ReadTestSettings {
    std::atomic<int> interval_ms{100};
    std::atomic<int> track_index{6};  // the test's track list: -1 nothing chosen, 0..6
    std::atomic<bool> binary{false};
    std::atomic<bool> detect_magcard{false};  // entry of magnetic cards only
    std::atomic<bool> record{false};          // append the test's records
};

// The three track displays after a read; an empty text leaves a display empty.
using TrackTexts = std::array<Text, 3>;

class ReadTestReport : public TestReport {
  public:
    virtual void tracks(const TrackTexts& texts) { (void)texts; }
};

// The message for a track list index that cannot be read, nullopt for 0..6.
std::optional<Text> track_choice_error(int index);

// The displays for the track data of a read of `selection` ("0".."6"): a read track shows its
// field (ASCII: the characters; binary: the bits, least significant first), a damaged or blank
// track its status text (`manual`: the manual read's texts), any other status nothing.
TrackTexts track_texts(unsigned char selection, const std::uint8_t* data, std::size_t len,
                       bool binary, bool manual);

class ReadTest : public EnduranceTest {
  public:
    enum Step { kPosition, kMove, kEntry, kRead, kSteps };

    explicit ReadTest(CommandLock& lock);

    ReadTestSettings settings;

    ReadCounts counts() const;
    // Counted reads, the target and the 18 track counters back to 0 (a running test then runs
    // until stopped).
    void clear_counts();

    // Why a test with `target` reads cannot start, nullopt when it can.
    static std::optional<Text> refuse(long target);
    // Sets the running flag, the mode and the target; counted reads start at 0.
    void begin(ReadMode mode, long target);
    // The worker: the preparation, the cycles and the end sequence, on the calling thread.
    TestEnd run(const Link& link, ReadTestReport& report);

    // The counters as summary rows of the exported results.
    std::vector<StepLog::Summary> summary() const;

  private:
    struct Run;
    // The cycle of the rows: the read being made, counted from the test's start whatever Clear
    // Count does to the counters.
    long cycle() const;
    mutable std::mutex m_;
    ReadCounts counts_;
    long reads_ = 0;  // reads of this test
    ReadMode mode_ = ReadMode::FeedContinuous;
};

}  // namespace vemo::demo
