// The device side of the wire protocol: what the unit reads from the host and what it sends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vemo::sim {

using Clock = std::chrono::steady_clock;

namespace control_char {
inline constexpr std::uint8_t STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06,
                              NAK = 0x15;
}

using Bytes = std::vector<std::uint8_t>;

// A command frame as the unit received it.
struct CommandFrame {
    std::optional<std::uint8_t> address;  // the ADDR byte, when the unit expects one
    std::uint8_t cm = 0;
    std::uint8_t pm = 0;
    Bytes data;
    Bytes raw;  // every byte of the frame, STX to BCC
    bool bcc_ok = false;
};

// Reads the host's bytes one at a time.  A unit with an address expects STX ADDR LENH LENL ...
// and "EOT ADDR" / "ENQ ADDR"; a unit without one expects STX LENH LENL ... and lone EOT / ENQ.
// A frame broken off for longer than the inter-byte gap, or announcing more text than any
// command carries, is dropped and the reader looks for the next STX.
class HostReader {
  public:
    enum class Event { None, Frame, Enq, Eot, Noise };

    static constexpr std::size_t kLargestText = 2048;
    static constexpr auto kInterByteGap = std::chrono::milliseconds(50);

    void set_addressed(bool addressed) {
        addressed_ = addressed;
        reset();
    }
    Event feed(std::uint8_t byte, Clock::time_point now);
    void reset() { state_ = State::Idle; }

    const CommandFrame& frame() const { return frame_; }
    // The address byte that came with the last EOT or ENQ (addressed units).
    std::optional<std::uint8_t> handshake_address() const { return handshake_address_; }

  private:
    enum class State { Idle, HandshakeAddr, Addr, LenHigh, LenLow, Text, Etx, Bcc };
    State state_ = State::Idle;
    bool addressed_ = false;
    Event pending_handshake_ = Event::None;
    std::size_t len_ = 0;
    CommandFrame frame_;
    std::optional<std::uint8_t> handshake_address_;
    Clock::time_point last_byte_{};
};

// A reply frame: STX [ADDR] LENH LENL status Cm Pm data ETX BCC.
Bytes encode_reply(std::optional<std::uint8_t> address, std::uint8_t status, std::uint8_t cm,
                   std::uint8_t pm, const Bytes& data);
std::uint8_t xor_of(const std::uint8_t* bytes, std::size_t n);

}  // namespace vemo::sim
