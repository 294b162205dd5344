// The serial port: the POSIX layer under every exchange with the unit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"

namespace vemo::link {

// Port time-outs, milliseconds, applied to every read and write of a block.
struct PortTimeouts {
    std::uint32_t read_interval = 2000;
    std::uint32_t read_total_per_byte = 400;
    std::uint32_t read_total_constant = 400;
    std::uint32_t write_total_per_byte = 40;
    std::uint32_t write_total_constant = 400;
};

// The waits' time unit: the line's character times are fractions of a millisecond.
using Micros = std::chrono::microseconds;

// How a wait for bytes ended.
enum class WaitResult {
    Arrived,   // the bytes are queued
    TimedOut,  // the limit passed first
    Gone,      // the device went away (hang-up, error, end of file): no byte will come
};

class SerialPort {
  public:
    // Opens `path` exclusively (O_NOCTTY, TIOCEXCL and a non-blocking flock, so another process is
    // refused too) and sets it raw 8N1 at `baud` without flow control, then purges both queues.
    // NULL when `baud` is not a supported speed (nothing is opened then) or the device refuses;
    // `why` receives the reason, one of the VEMO_OPEN_* codes.
    static std::unique_ptr<SerialPort> open(const std::string& path, unsigned baud, int& why);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Closes the descriptor; false when the system refused.
    bool close();

    int write_byte(std::uint8_t byte);                         // 0 or -104
    int write_block(const std::uint8_t* data, std::size_t n);  // 0 or -104 (also when short)
    int read_block(std::uint8_t* data, std::size_t n);         // 0 or -103 (also when short)
    std::size_t bytes_waiting() const;
    void purge_input();
    void purge_output();

    // Waits until at least `count` bytes are queued.  TimedOut when, read once more after the
    // wait, more than `limit` has elapsed, even if the bytes came at the last moment.
    // Never spins and wakes on arrival: poll() for the first byte, a sleep through most of the
    // bytes still coming at the line speed, then poll() with the line's VMIN set to the bytes
    // still missing, so the line discipline wakes it as the last byte comes.  VMIN counts at
    // most 255 queued bytes: beyond that the queued bytes are taken into the port's own buffer
    // (read_block() gives them first), so a reply that stalls is waited for in poll() too.
    // Gone at once when the device has gone away (a USB adapter pulled out, the other end of a
    // pseudo-terminal closed), and at once for every later wait, read and write on this port.
    // `flowing`: the wait begins in the middle of a frame the unit is sending, so its bytes
    // are on their way even if none is queued yet.
    WaitResult wait_for(std::size_t count, Micros limit, bool flowing = false);

    // Reads and drops the next `count` bytes as they come at the line speed (the rest of a
    // reply whose head announced its length), for at most `limit`; returns once they are
    // read, the limit has passed or the device is gone.
    void discard(std::size_t count, Micros limit);

    // Lets the line fall quiet after an exchange gave up on a reply the unit may still be
    // sending, of a length not known: discards input until none has come for a few character
    // times (at least 50 ms), so the rest is not taken for the next command's answer.  Returns
    // after at most the line time of `longest_frame` bytes beyond the first quiet interval, even
    // if the unit keeps sending.  Never spins: poll() wakes on each arrival.  The first quiet
    // interval lasts until the last block written has had time to go out at the line speed, so
    // the unit's answer to it is drained too.
    void settle(std::size_t longest_frame);

    // Time until the last block written has left the line at the line speed (the unit has all
    // of it only then); 0 once it has.
    Micros until_written_out() const;
    bool written_out() const { return tick_us() >= written_out_us_; }

    // Time left until the unit cannot have answered the last block written: the time for the
    // block to go out at the line speed, then one quiet interval.  A byte that comes earlier
    // and has more behind it is the tail of something sent before.
    Micros answer_window() const;

    // Within this time the next byte of bytes the unit is sending comes: two character times,
    // at least 5 ms.  None by then: the unit has stopped.
    Micros next_byte_time() const;

    // The device went away; only closing and opening again recovers.
    bool gone() const { return gone_; }

  private:
    SerialPort(int fd, unsigned baud) : fd_(fd), baud_(baud) {}
    bool wait_writable(Micros limit) const;
    bool wait_readable(Micros limit) const;
    // poll() for `events`: true when they are reported; a hang-up or error marks the port gone.
    bool poll_for(short events, Micros timeout) const;
    // The number of queued bytes that wakes a poll() for input (the line's VMIN, 1..255).
    void set_wake_count(std::size_t count) const;
    // Time of one character on the line (start, 8 data and stop bits), microseconds.
    std::uint64_t char_us() const { return 10'000'000ull / (baud_ ? baud_ : 9600); }
    // No byte for this long: the unit has stopped sending.
    Micros quiet_time() const;
    // The time the line takes for `n` bytes.
    Micros line_time(std::size_t n) const { return Micros(n * char_us()); }
    // Moves what the system has queued into `held_`.
    void take_queued();

    int fd_ = -1;
    unsigned baud_ = 9600;
    PortTimeouts timeouts_;
    mutable bool gone_ = false;
    mutable std::size_t wake_count_ = 1;
    // When the last block written will have left the line at the line speed (a tick_us()
    // value); every exchange writes its frame before it reads.
    std::uint64_t written_out_us_ = tick_us();
    // Bytes taken from the system's queue by a wait and not read yet: they come before
    // whatever the system still holds.
    std::vector<std::uint8_t> held_;
};

// Line speeds the port accepts.
bool is_supported_baud(unsigned baud);

}  // namespace vemo::link
