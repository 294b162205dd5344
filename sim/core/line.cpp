#include "line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vemo::sim {
namespace {

unsigned baud_of(speed_t s) {
    switch (s) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

speed_t speed_of(unsigned baud) {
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
            return B9600;
    }
}

void make_raw(int fd, unsigned baud) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed_of(baud));
    cfsetospeed(&t, speed_of(baud));
    tcsetattr(fd, TCSANOW, &t);
}

// Writes what the other end can take.  A host that stops reading fills the pseudo-terminal's
// buffer; after half a second without room the rest is dropped, as a real line loses what nobody
// listens to, and the unit goes on.
void write_all(int fd, const std::uint8_t* p, std::size_t n) {
    int stalls = 0;
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            stalls = 0;
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, 100) == 0 && ++stalls >= 5) return;
        } else {
            return;  // the host went away
        }
    }
}

}  // namespace

void sleep_until(Clock::time_point t) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

std::unique_ptr<Line> Line::open_pty(std::string& error) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0) ::close(master);
        return nullptr;
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        error = "cannot name the pseudo-terminal";
        ::close(master);
        return nullptr;
    }
    std::unique_ptr<Line> line(new Line);
    line->fd_ = master;
    line->is_pty_ = true;
    line->host_path_ = name;
    // Holding the other end open keeps the master readable across host opens and closes; it is
    // never read.  It starts raw so nothing is echoed before the host sets its own mode.
    line->slave_keep_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line->slave_keep_ >= 0) make_raw(line->slave_keep_, 9600);
    return line;
}

std::unique_ptr<Line> Line::open_device(const std::string& path, unsigned baud,
                                        std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    make_raw(fd, baud);
    std::unique_ptr<Line> line(new Line);
    line->fd_ = fd;
    line->host_path_ = path;
    return line;
}

Line::~Line() {
    if (slave_keep_ >= 0) ::close(slave_keep_);
    if (fd_ >= 0) ::close(fd_);
}

unsigned Line::host_baud() const {
    if (!is_pty_) return 0;
    // On a pseudo-terminal the master reports the termios its other end was given.
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return 0;
    return baud_of(cfgetospeed(&t));
}

void Line::set_device_baud(unsigned baud) {
    if (!is_pty_) make_raw(fd_, baud);
}

std::size_t Line::read(std::uint8_t* buf, std::size_t cap) {
    const ssize_t n = ::read(fd_, buf, cap);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void Line::write(const Bytes& bytes, unsigned pace_baud) {
    if (pace_baud == 0 || !is_pty_) {
        write_all(fd_, bytes.data(), bytes.size());
        return;
    }
    const auto start = Clock::now();
    const auto tick = char_time(pace_baud);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        sleep_until(start + tick * static_cast<long>(i + 1));
        write_all(fd_, &bytes[i], 1);
    }
}

}  // namespace vemo::sim
