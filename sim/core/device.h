// The unit's side of the exchange: frames in, ACK, ENQ, reply out; EOT; faults on request.
#pragma once

#include <optional>
#include <vector>

#include "faults.h"
#include "line.h"
#include "unit.h"

namespace vsim {

class DeviceSide {
  public:
    DeviceSide(Unit& unit, FaultQueue& faults, Line& line);

    void set_pacing(bool on) { pacing_ = on; }
    bool pacing() const { return pacing_; }
    // Call after the unit's address changed.
    void address_changed();

    // Bytes the host sent, read at `now`.
    void on_bytes(const std::uint8_t* bytes, std::size_t n, Clock::time_point now);

    // What the host sent, for tests that check frames byte for byte.
    Bytes received;
    std::vector<Bytes> frames;

  private:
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
};

}  // namespace vsim
