#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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

// Raw 8N1, no flow control, reads return at once (our waits do the timing).
bool set_line_mode(int fd, unsigned baud) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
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

std::unique_ptr<SerialPort> SerialPort::open(const std::string& path, unsigned baud) {
    if (!is_supported_baud(baud)) return nullptr;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const bool usable = isatty(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                        ioctl(fd, TIOCEXCL) == 0 && set_line_mode(fd, baud) &&
                        raise_modem_lines(fd);
    if (!usable) {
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

bool SerialPort::wait_writable(std::uint32_t limit_ms) const {
    pollfd p{fd_, POLLOUT, 0};
    return poll(&p, 1, static_cast<int>(limit_ms)) > 0 && (p.revents & POLLOUT);
}

bool SerialPort::wait_readable(std::uint32_t limit_ms) const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(limit_ms)) > 0 && (p.revents & POLLIN);
}

int SerialPort::write_byte(std::uint8_t byte) {
    // The count written is not compared: only a failing call is an error.
    if (fd_ < 0) return VEMO_ERR_WRITE;
    const ssize_t n = ::write(fd_, &byte, 1);
    if (n < 0 && errno == EAGAIN && wait_writable(timeouts_.write_total_constant))
        return ::write(fd_, &byte, 1) < 0 ? VEMO_ERR_WRITE : 0;
    return n < 0 ? VEMO_ERR_WRITE : 0;
}

int SerialPort::write_block(const std::uint8_t* data, std::size_t n) {
    if (fd_ < 0) return VEMO_ERR_WRITE;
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
        if (w < 0 && errno != EAGAIN && errno != EINTR) return VEMO_ERR_WRITE;
        const std::uint32_t elapsed = elapsed_since(start);
        if (elapsed >= limit || !wait_writable(limit - elapsed)) return VEMO_ERR_WRITE;
    }
    return 0;
}

int SerialPort::read_block(std::uint8_t* data, std::size_t n) {
    if (fd_ < 0) return VEMO_ERR_READ;
    const std::uint32_t limit = timeouts_.read_total_constant +
                                timeouts_.read_total_per_byte * static_cast<std::uint32_t>(n);
    const std::uint32_t start = tick_ms();
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd_, data + done, n - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR) return VEMO_ERR_READ;
        const std::uint32_t elapsed = elapsed_since(start);
        if (elapsed >= limit) return VEMO_ERR_READ;
        const std::uint32_t wait = std::min(limit - elapsed, timeouts_.read_interval);
        if (!wait_readable(wait)) return VEMO_ERR_READ;
    }
    return 0;
}

std::size_t SerialPort::bytes_waiting() const {
    int n = 0;
    if (fd_ < 0 || ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<std::size_t>(n);
}

void SerialPort::purge_input() {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void SerialPort::purge_output() {
    if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

bool SerialPort::wait_for(std::size_t count, std::uint32_t limit_ms) const {
    const std::uint32_t start = tick_ms();
    // Time of one character on the line (start, 8 data and stop bits).
    const std::uint64_t char_us = 10'000'000ull / (baud_ ? baud_ : 9600);
    constexpr std::uint64_t kLongestStallSleepUs = 10'000;
    std::size_t last_have = 0;
    std::uint64_t stall_us = 0;
    for (;;) {
        const std::size_t have = bytes_waiting();
        if (have >= count) break;
        const std::uint32_t elapsed = elapsed_since(start);
        if (elapsed > limit_ms) break;
        // One millisecond past the limit, so the loop sees the limit exceeded.
        const std::uint32_t remaining_ms = limit_ms - elapsed + 1;
        if (have == 0 && fd_ >= 0) {
            pollfd p{fd_, POLLIN, 0};
            const int rc = poll(&p, 1, static_cast<int>(remaining_ms));
            // A hung-up or failed device answers poll at once; sleep instead of spinning.
            if (rc > 0 && !(p.revents & POLLIN)) sleep_us(std::uint64_t{remaining_ms} * 1000);
            continue;
        }
        // Some bytes but not enough (poll would return at once): sleep until shortly before the
        // last one should have come, then look again at a fraction of a character, so little
        // time is lost past its arrival.  While nothing more comes the sleeps double, so a unit
        // that stalls mid-reply costs no processor time.
        const std::size_t missing = count - have;
        std::uint64_t us = missing > 1 ? (missing - 1) * char_us + char_us / 2 : char_us / 8;
        if (have == last_have) {
            stall_us = stall_us ? std::min(stall_us * 2, kLongestStallSleepUs) : us;
            us = std::max(us, stall_us);
        } else {
            stall_us = 0;
        }
        last_have = have;
        us = std::clamp<std::uint64_t>(us, 20, std::uint64_t{remaining_ms} * 1000);
        sleep_us(us);
    }
    return elapsed_since(start) <= limit_ms;
}

}  // namespace vemo::link
