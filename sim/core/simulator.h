// The virtual card reader: a unit model behind a line, run by its own thread, with a text
// control channel.  Embedded by vemo-sim, by `vemo --sim`, and by the tests.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../cards/card.h"
#include "../replay/replayer.h"
#include "device.h"
#include "faults.h"
#include "line.h"
#include "operator.h"
#include "unit.h"

namespace vemo::sim {

// Folder of the card files that come with the project.
std::string default_cards_dir();

struct SimulatorOptions {
    UnitConfig unit;
    bool pace = false;      // send (and take in) bytes at the line speed
    std::string cards_dir;  // card files; empty: the project's fixtures
    std::string device;     // a real serial device instead of a pseudo-terminal
    // A communication record the unit plays back instead of answering from its model.
    std::optional<replay::Settings> replay;
};

struct SimulatorControls;

class Simulator {
  public:
    using Options = SimulatorOptions;

    explicit Simulator(Options options);
    Simulator() : Simulator(Options{}) {}
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool ok() const { return line_ != nullptr; }
    // Why the unit did not start; when it did, what loading the card folder refused or warned
    // of, a line each.
    const std::string& error() const { return error_; }
    // The path the host opens.
    const std::string& port() const;

    // One control line ("insert bank-debit", "fault silence", "state" ...); returns the answer.
    // Thread-safe.  Answers start with "error:" when the line was refused.
    std::string control(const std::string& line);
    static std::string control_help();

    // Runs `f` on the unit with the simulator's lock held.
    template <class F>
    auto with_unit(F&& f) {
        std::lock_guard lock(m_);
        return f(unit_);
    }

    // Bytes and command frames the unit received (the most recent 64 KiB and 4096 frames), for
    // byte-exact tests.
    Bytes received();
    std::vector<Bytes> frames();
    void clear_received();

    CardLibrary& cards() { return library_; }

    // How far the record of a replay has been played; empty without one.
    std::string replay_progress();
    bool replay_played_out();

  private:
    friend struct SimulatorControls;  // the control verbs (control_verbs.cpp)

    void run();
    void wake();
    std::string run_control(const std::vector<std::string>& words);
    std::shared_ptr<Card> make_card(const std::string& id, std::string& error);

    std::mutex m_;
    Options options_;
    std::string error_;
    Unit unit_;
    FaultQueue faults_;
    CardLibrary library_;
    OperatorStandIn operator_;
    std::unique_ptr<Line> line_;
    std::unique_ptr<DeviceSide> device_;
    std::unique_ptr<replay::Replayer> replayer_;
    int wake_pipe_[2] = {-1, -1};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

}  // namespace vemo::sim
