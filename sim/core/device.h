// The unit's side of the exchange: frames in, ACK, ENQ, reply out; EOT; faults on request.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "faults.h"
#include "line.h"
#include "unit.h"

namespace vemo::sim {

// What the host sent, for tests that check frames byte for byte: the most recent bytes and
// command frames, the oldest dropped beyond that, so a unit that runs for days keeps no more.
class Capture {
  public:
    static constexpr std::size_t kBytes = 64 * 1024, kFrames = 4096;

    void add_bytes(const std::uint8_t* bytes, std::size_t n);
    void add_frame(Bytes frame);
    Bytes bytes() const { return Bytes(bytes_.begin(), bytes_.end()); }
    std::vector<Bytes> frames() const { return {frames_.begin(), frames_.end()}; }
    void clear();

  private:
    std::deque<std::uint8_t> bytes_;
    std::deque<Bytes> frames_;
};

class DeviceSide {
  public:
    DeviceSide(Unit& unit, FaultQueue& faults, Line& line);

    void set_pacing(bool on) { pacing_ = on; }
    bool pacing() const { return pacing_; }
    // Call after the unit's address changed.
    void address_changed();

    // Bytes the host sent, read at `now`.
    void on_bytes(const std::uint8_t* bytes, std::size_t n, Clock::time_point now);
    // When a late reply is due (the owner's loop waits no longer than that), and sending it once
    // it is.  The unit is busy until then: what the host sends meanwhile is taken in after it.
    std::optional<Clock::time_point> due() const;
    void on_time(Clock::time_point now);

    Capture capture;

  private:
    void take_in(const std::uint8_t* bytes, std::size_t n, Clock::time_point now);
    void send_reply(const Bytes& bytes, unsigned switch_baud);
    void on_frame(const CommandFrame& f);
    void on_enq();
    void on_eot();
    void send(const Bytes& bytes);
    // With pacing, waits until what the host sent would have finished arriving on a real line.
    void settle_input();
    std::optional<std::uint8_t> own_address() const;
    Bytes handshake(std::uint8_t first) const;
    Bytes encode(const Command& c, const Reply& r, const std::optional<Fault>& f) const;

    Unit& unit_;
    FaultQueue& faults_;
    Line& line_;
    HostReader reader_;
    bool pacing_ = false;
    Clock::time_point input_done_{};

    struct Pending {
        Bytes bytes;
        unsigned switch_baud = 0;
        std::optional<Fault> fault;
    };
    std::optional<Pending> pending_;

    struct Late {
        Clock::time_point due;
        Bytes bytes;
        unsigned switch_baud = 0;
        Bytes held;  // what the host sent while the unit was busy
        Clock::time_point held_at{};
    };
    std::optional<Late> late_;
};

}  // namespace vemo::sim
