// The movement endurance test: cards from the card box are moved through the ticked positions
// cycle after cycle (with card-number reads at the read positions if asked), and per step the
// commands sent, those that succeeded and the success rate are counted.  Run by a worker of the
// movement test page and by `vemo move-test`.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "endurance_test.h"
#include "test_report.h"

namespace vemo::demo {

// The six movement options, in the page's order.
enum class MoveOption {
    Magnetic = 0,    // move to the magnetic read position
    Ic = 1,          // move to the IC card position
    CardNumber = 2,  // read the card number at the read positions
    Holding = 3,     // move to the front holding position
    NonHolding = 4,  // move to the front non-holding position (the operator takes the card)
    Retrieve = 5,    // move into the retrieve box
};
inline constexpr int kMoveOptions = 6;

struct StepCounts {
    long sends = 0;
    long successes = 0;
    double rate() const {
        return sends > 0 ? static_cast<double>(successes) * 100.0 / static_cast<double>(sends) : 0;
    }
    std::string rate_text() const;  // "%4.2f"
};

struct MoveCounts {
    // Per option: the counted commands (the card-number reads under CardNumber).
    std::array<StepCounts, kMoveOptions> steps;
    long diff = 0;     // "Diff Count": nothing counts it
    long unknown = 0;  // "Unknown Count": nothing counts it
    long cycles = 0;   // cycles begun by the current test
    long set_count = 0;
    int on_the_line = -1;  // the option whose counted command is being sent, -1 none

    // The success rate of `option` over the commands that have come back.
    double settled_rate(int option) const;
};

struct MoveTestSettings {
    std::array<std::atomic<bool>, kMoveOptions> options{};
    std::atomic<int> interval_ms{300};

    MoveTestSettings();
    bool ticked(MoveOption o) const { return options[static_cast<int>(o)]; }
    // Ticks or unticks `o`; ticking one of the two front positions unticks the other.
    void tick(MoveOption o, bool on);
};

class MoveTestReport : public TestReport {
  public:
    // After every position query: its three bytes, or nullptr when it failed.
    virtual void position(const std::uint8_t* data) { (void)data; }
    // The card number read, or an empty text.
    virtual void card_number(const std::string& number) { (void)number; }
};

// The digits of a card number as the unit returns them: two per byte, until a byte whose low
// half is D (its high digit is the last) or whose high half is D (the number ends before it).
std::string packed_card_number(const std::uint8_t* data, std::size_t n);

class MoveTest : public EnduranceTest {
  public:
    enum Step {
        kPosition,
        kMagnetic,
        kIc,
        kNumberRf,
        kNumberContact,
        kHolding,
        kNonHolding,
        kRetrieve,
        kSteps
    };

    explicit MoveTest(CommandLock& lock);

    MoveTestSettings settings;

    MoveCounts counts() const;
    // Every counter back to 0.
    void clear_counts();

    struct Refusal {
        TestIcon icon;
        Text title;
        Text text;
    };
    // Why a test of `set_count` cycles with the ticked options cannot start, nullopt when it can.
    std::optional<Refusal> refuse(long set_count) const;
    void begin(long set_count);
    TestEnd run(const Link& link, MoveTestReport& report);

    std::vector<StepLog::Summary> summary() const;

  private:
    struct Run;
    mutable std::mutex m_;
    MoveCounts counts_;
};

}  // namespace vemo::demo
