#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "../api.h"
#include "clock.h"

namespace vemo::link {
namespace {

speed_t speed_constant(unsigned baud) {
    switch (baud) {
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B0;
    }
}

void sleep_us(std::uint64_t us) {
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The calling thread's timer slack made as small as the system allows while a wait runs, so a
// sleep timed to a byte's arrival ends on time (the default lets it overrun by 50 µs); the
// caller's own slack comes back afterwards.
class PreciseSleeps {
  public:
    PreciseSleeps() : saved_(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
        if (saved_ > 1) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    }
    ~PreciseSleeps() {
        if (saved_ > 1) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(saved_), 0, 0, 0);
    }
    PreciseSleeps(const PreciseSleeps&) = delete;
    PreciseSleeps& operator=(const PreciseSleeps&) = delete;

  private:
    int saved_;
};

// Raw 8N1, no flow control.  The descriptor is non-blocking, so reads return at once (our waits
// do the timing); VMIN is the number of queued bytes that wakes a poll() for input.
bool set_line_mode(int fd, unsigned baud) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = speed_constant(baud);
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Raise DTR and RTS as a terminal would; a pseudo-terminal has no modem lines and refuses with
// ENOTTY or EINVAL, which is not an error.
bool raise_modem_lines(int fd) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd, TIOCMBIS, &lines) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

}  // namespace

bool is_supported_baud(unsigned baud) {
    return speed_constant(baud) != B0;
}

std::unique_ptr<SerialPort> SerialPort::open(const std::string& path, unsigned baud, int& why) {
    if (!is_supported_baud(baud)) {
        why = VEMO_OPEN_BAD_SPEED;
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        why = e == EACCES || e == EPERM                  ? VEMO_OPEN_NO_PERMISSION
              : e == ENOENT || e == ENODEV || e == ENXIO ? VEMO_OPEN_NO_DEVICE
              : e == EBUSY                               ? VEMO_OPEN_BUSY
                                                         : VEMO_OPEN_OTHER;
        return nullptr;
    }
    why = !isatty(fd)                         ? VEMO_OPEN_NOT_SERIAL
          : flock(fd, LOCK_EX | LOCK_NB) != 0 ? VEMO_OPEN_BUSY
          : ioctl(fd, TIOCEXCL) != 0          ? VEMO_OPEN_OTHER
          : !set_line_mode(fd, baud)          ? VEMO_OPEN_SETTINGS
          : !raise_modem_lines(fd)            ? VEMO_OPEN_SETTINGS
                                              : VEMO_OPEN_NO_FAILURE;
    if (why != VEMO_OPEN_NO_FAILURE) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<SerialPort> port(new SerialPort(fd, baud));
    port->purge_input();
    port->purge_output();
    return port;
}

SerialPort::~SerialPort() {
    close();
}

bool SerialPort::close() {
    if (fd_ < 0) return true;
    ioctl(fd_, TIOCNXCL);
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 || errno == EINTR;
}

bool SerialPort::poll_for(short events, Micros timeout) const {
    if (gone_ || fd_ < 0) return false;
    pollfd p{fd_, events, 0};
    const auto us = std::max<std::int64_t>(0, timeout.count());
    const timespec ts{static_cast<time_t>(us / 1'000'000),
                      static_cast<long>(us % 1'000'000) * 1000};
    const int rc = ppoll(&p, 1, &ts, nullptr);
    if (rc < 0) {
        if (errno != EINTR && errno != EAGAIN) gone_ = true;
        return false;
    }
    // A device that went away reports a hang-up or an error at once, and for ever after.
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        gone_ = true;
        return false;
    }
    return (p.revents & events) != 0;
}

void SerialPort::set_wake_count(std::size_t count) const {
    count = std::clamp<std::size_t>(count, 1, 255);
    if (count == wake_count_) return;
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) return;
    tio.c_cc[VMIN] = static_cast<cc_t>(count);
    if (tcsetattr(fd_, TCSANOW, &tio) == 0) wake_count_ = count;
}

bool SerialPort::wait_writable(Micros limit) const {
    return poll_for(POLLOUT, limit);
}

bool SerialPort::wait_readable(Micros limit) const {
    set_wake_count(1);
    return poll_for(POLLIN, limit);
}

namespace {
// Errors that mean the device is no longer there.
bool device_lost(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}
}  // namespace

int SerialPort::write_byte(std::uint8_t byte) {
    // The count written is not compared: only a failing call is an error.
    if (fd_ < 0 || gone_) return VEMO_ERR_WRITE;
    written_out_us_ = tick_us() + char_us();
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n < 0 && device_lost(errno)) gone_ = true;
    if (n < 0 && errno == EAGAIN &&
        wait_writable(std::chrono::milliseconds(timeouts_.write_total_constant)))
        return ::write(fd_, &byte, 1) < 0 ? VEMO_ERR_WRITE : 0;
    return n < 0 ? VEMO_ERR_WRITE : 0;
}

int SerialPort::write_block(const std::uint8_t* data, std::size_t n) {
    if (fd_ < 0 || gone_) return VEMO_ERR_WRITE;
    // Set before writing, so it is always the latest block's, also when the write fails.
    written_out_us_ = tick_us() + n * char_us();
    const std::uint32_t limit = timeouts_.write_total_constant +
                                timeouts_.write_total_per_byte * static_cast<std::uint32_t>(n);
    const std::uint32_t start = tick_ms();
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd_, data + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) {
            if (device_lost(errno)) gone_ = true;
            return VEMO_ERR_WRITE;
        }
        const std::uint32_t elapsed = elapsed_since(start);
        if (elapsed >= limit || !wait_writable(std::chrono::milliseconds(limit - elapsed)))
            return VEMO_ERR_WRITE;
    }
    return 0;
}

int SerialPort::read_block(std::uint8_t* data, std::size_t n) {
    if (fd_ < 0 || gone_) return VEMO_ERR_READ;
    const std::uint32_t limit = timeouts_.read_total_constant +
                                timeouts_.read_total_per_byte * static_cast<std::uint32_t>(n);
    const std::uint32_t start = tick_ms();
    std::size_t done = std::min(n, held_.size());
    if (done) {
        std::copy_n(held_.begin(), done, data);
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(done));
    }
    while (done < n) {
        const ssize_t r = ::read(fd_, data + done, n - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        // End of file on a terminal (VMIN is never 0 here) means the other end has gone.
        if (r == 0 || (r < 0 && device_lost(errno))) {
            gone_ = true;
            return VEMO_ERR_READ;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR) return VEMO_ERR_READ;
        const std::uint32_t elapsed = elapsed_since(start);
        if (elapsed >= limit) return VEMO_ERR_READ;
        const std::uint32_t wait = std::min(limit - elapsed, timeouts_.read_interval);
        if (!wait_readable(std::chrono::milliseconds(wait))) return VEMO_ERR_READ;
    }
    return 0;
}

std::size_t SerialPort::bytes_waiting() const {
    int n = 0;
    if (fd_ < 0 || ioctl(fd_, FIONREAD, &n) != 0 || n < 0) n = 0;
    return held_.size() + static_cast<std::size_t>(n);
}

void SerialPort::take_queued() {
    std::uint8_t part[256];
    ssize_t r;
    while ((r = ::read(fd_, part, sizeof part)) > 0)
        held_.insert(held_.end(), part, part + r);
    if (r == 0 || (r < 0 && device_lost(errno))) gone_ = true;
}

void SerialPort::purge_input() {
    held_.clear();
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void SerialPort::purge_output() {
    if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

namespace {
#ifdef VEMO_FUZZ_SHORT_WAITS
// The fuzz build: every failing input would wait out the floors; the code stays the same.
constexpr Micros kQuietFloor{0}, kNextByteFloor{0};
#else
// The quiet floor stays well above the delivery pauses of a busy computer (a USB adapter's
// latency timer, a pseudo-terminal peer that is not scheduled), which are no end of a reply.
constexpr Micros kQuietFloor = std::chrono::milliseconds(50);
// Bytes sent back to back reach a busy computer up to a few milliseconds apart.
constexpr Micros kNextByteFloor = std::chrono::milliseconds(5);
#endif
}  // namespace

Micros SerialPort::quiet_time() const {
    constexpr std::size_t kQuietChars = 4;
    return std::max(kQuietFloor, line_time(kQuietChars));
}

Micros SerialPort::next_byte_time() const {
    constexpr std::size_t kNextByteChars = 2;
    return std::max(kNextByteFloor, line_time(kNextByteChars));
}

Micros SerialPort::until_written_out() const {
    const std::uint64_t now = tick_us();
    return Micros(now >= written_out_us_ ? 0 : written_out_us_ - now);
}

Micros SerialPort::answer_window() const {
    return until_written_out() + quiet_time();
}

void SerialPort::settle(std::size_t longest_frame) {
    const std::uint64_t start = tick_us();
    // The first interval also covers the last block written going out: the unit's answer to it
    // is drained too.
    Micros quiet = answer_window();
    // A unit that keeps sending for longer than its longest reply takes is not a reply.
    const Micros cap = quiet + line_time(longest_frame);
    for (;;) {
        purge_input();
        const Micros elapsed(tick_us() - start);
        if (elapsed >= cap) return;
        // Quiet for the whole interval (or the device gone): the rest of the reply is over.
        if (!wait_readable(std::min(quiet, cap - elapsed))) return;
        quiet = quiet_time();
    }
}

void SerialPort::discard(std::size_t count, Micros limit) {
    const std::uint64_t start = tick_us();
    // Parts the line's VMIN can count, so each is waited for in one sleep and one wake.
    std::uint8_t part[255];
    while (count > 0) {
        const Micros elapsed(tick_us() - start);
        if (elapsed > limit) return;
        const std::size_t n = std::min(count, sizeof part);
        if (wait_for(n, limit - elapsed, true) != WaitResult::Arrived) return;
        if (read_block(part, n) != 0) return;
        count -= n;
    }
}

WaitResult SerialPort::wait_for(std::size_t count, Micros limit, bool flowing) {
    const std::uint64_t start = tick_us();
    const std::uint64_t limit_us =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, limit.count()));
    const std::uint64_t char_time = char_us();
    constexpr std::size_t kLargestWakeCount = 255;  // what VMIN can count
    // So few bytes that waking once for all of them beats waking for the first and sleeping.
    constexpr std::size_t kSmallCount = 4;
    std::size_t last_have = 0;
    for (;;) {
        if (gone_ || fd_ < 0) return WaitResult::Gone;
        const std::size_t have = bytes_waiting();
        if (have >= count) break;
        const std::uint64_t elapsed = tick_us() - start;
        if (elapsed > limit_us) break;
        // Just past the limit, so the loop sees the limit exceeded.
        const std::uint64_t remaining_us = limit_us - elapsed + 1;
        // Bytes are on their way: more came since the last look, or the wait began in the
        // middle of a frame the unit is sending.
        const bool moving = have > last_have || (flowing && last_have == 0 && have == 0);
        last_have = have;
        const std::uint64_t rest_us = (count - have) * char_time;
        if (moving && rest_us > char_time) {
            // The bytes are coming at the line speed: sleep through them until shortly before
            // the last one is due, instead of waking for each one; poll() below then wakes as
            // it comes.
            const PreciseSleeps precise;
            sleep_us(std::min(rest_us - char_time / 2 - char_time / 4, remaining_us));
            continue;
        }
        // VMIN counts only what the system holds: with as many queued as it can count, they
        // move to the port's own buffer, so VMIN can count the bytes still missing.
        if (have - held_.size() >= kLargestWakeCount) {
            take_queued();
            continue;
        }
        // poll() wakes on the first byte (then the sleep above takes over), or only when all
        // `count` are queued (the line's VMIN), on a hang-up, or at the limit: no time is lost
        // past the arrival, and a silent or stalled unit costs nothing.
        set_wake_count(have == 0 && count > kSmallCount
                           ? 1
                           : std::min(count - held_.size(), kLargestWakeCount));
        poll_for(POLLIN, Micros(remaining_us));
    }
    if (gone_) return WaitResult::Gone;
    return tick_us() - start <= limit_us ? WaitResult::Arrived : WaitResult::TimedOut;
}

}  // namespace vemo::link
