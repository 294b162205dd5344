// A stand-in for the person at the gate: inserts cards while entry is enabled and takes the
// card the unit gives back, each after a delay, so tests and demonstrations run unattended.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "unit.h"

namespace vemo::sim {

class OperatorStandIn {
  public:
    bool enabled = false;
    std::chrono::milliseconds insert_delay{300};
    std::chrono::milliseconds take_delay{300};
    std::deque<std::shared_ptr<Card>> hand;  // the cards to insert, in turn; taken cards go last

    // Acts when something is due; returns when it wants to look again.
    std::optional<Clock::time_point> tick(Unit& unit, Clock::time_point now);
    json describe() const;

  private:
    std::optional<Clock::time_point> insert_due_;
    std::optional<Clock::time_point> take_due_;
};

}  // namespace vemo::sim
