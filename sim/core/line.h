// The unit's end of the serial line: a pseudo-terminal (the usual case) or a real serial device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "wire.h"

namespace vemo::sim {

class Line {
  public:
    // A new pseudo-terminal; the host opens `host_path()`.
    static std::unique_ptr<Line> open_pty(std::string& error);
    // A real serial device at `baud`.
    static std::unique_ptr<Line> open_device(const std::string& path, unsigned baud,
                                             std::string& error);
    ~Line();

    int fd() const { return fd_; }
    const std::string& host_path() const { return host_path_; }
    // The speed the host set on its end; 0 when the line cannot tell (a real device, whose speed
    // is our own).
    unsigned host_baud() const;
    // Sets the speed of a real device (a pseudo-terminal's speed is the host's choice).
    void set_device_baud(unsigned baud);

    std::size_t read(std::uint8_t* buf, std::size_t cap);
    // Writes the bytes; with `pace_baud` non-zero, each byte leaves when its last bit would have
    // left a real line at that speed.
    void write(const Bytes& bytes, unsigned pace_baud);

  private:
    Line() = default;
    int fd_ = -1;
    int slave_keep_ = -1;  // keeps the pseudo-terminal alive while no host has it open
    bool is_pty_ = false;
    std::string host_path_;
};

// Time of one character (start, 8 data, stop bits) at `baud`.
inline std::chrono::nanoseconds char_time(unsigned baud) {
    return std::chrono::nanoseconds(10'000'000'000ull / (baud ? baud : 9600));
}

// Sleeps until `t` on the monotonic clock, precisely.
void sleep_until(Clock::time_point t);

}  // namespace vemo::sim
