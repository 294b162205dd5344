#include "vpcd_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vemo::sim {
namespace {

// How long vpcd may take over the rest of a message once it has begun one, and how long a
// connection attempt or an answer may take.
constexpr int kMessageTimeoutMs = 2000;
// How soon a link whose vpcd is not there tries again.
constexpr int kRetryMs = 250;

constexpr std::uint8_t kPowerOff = 0, kPowerOn = 1, kReset = 2, kGetAtr = 4;
// A command APDU holds at least CLA INS P1 P2.
constexpr std::size_t kApduHeader = 4;
// What a card answers to a command of the wrong length.
const VpcdCard::Bytes kWrongLength{0x67, 0x00};

bool is_control(const VpcdCard::Bytes& message) {
    return message.size() == 1 && (message[0] == kPowerOff || message[0] == kPowerOn ||
                                   message[0] == kReset || message[0] == kGetAtr);
}

void quick_ack(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

}  // namespace

VpcdLink::VpcdLink(VpcdCard& card) : card_(card) {
    if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
    thread_ = std::thread([this] { run(); });
}

VpcdLink::~VpcdLink() {
    {
        std::lock_guard lock(m_);
        stopping_ = true;
    }
    idle_.notify_all();
    wake();
    thread_.join();
    for (int fd : wake_pipe_)
        if (fd >= 0) ::close(fd);
}

void VpcdLink::set_endpoint(const std::string& host, unsigned port) {
    std::lock_guard lock(m_);
    host_ = host;
    port_ = port;
}

std::string VpcdLink::endpoint() const {
    std::lock_guard lock(m_);
    return host_ + ":" + std::to_string(port_);
}

void VpcdLink::offer(bool on) {
    {
        std::lock_guard lock(m_);
        if (offered_ == on) return;
        offered_ = on;
    }
    idle_.notify_all();
    wake();
}

void VpcdLink::wake() {
    const char c = 1;
    if (wake_pipe_[1] >= 0) (void)!::write(wake_pipe_[1], &c, 1);
}

void VpcdLink::run() {
    while (true) {
        {
            std::unique_lock lock(m_);
            idle_.wait(lock, [this] { return stopping_ || offered_; });
            if (stopping_) return;
        }
        // Drain wake-ups that came before this round.
        char buf[64];
        while (wake_pipe_[0] >= 0 && ::read(wake_pipe_[0], buf, sizeof buf) > 0) {
        }
        serve_once();
        if (!should_stop()) wait_for(-1, false, kRetryMs);
    }
}

bool VpcdLink::wait_for(int fd, bool write, int timeout_ms) {
    pollfd fds[2] = {{wake_pipe_[0], POLLIN, 0}, {fd, short(write ? POLLOUT : POLLIN), 0}};
    const int n = poll(fds, fd >= 0 ? 2 : 1, timeout_ms);
    if (n <= 0) return false;
    if (fds[0].revents & POLLIN) {
        char buf[64];
        while (::read(wake_pipe_[0], buf, sizeof buf) > 0) {
        }
        if (should_stop()) return false;
    }
    return fd >= 0 && (fds[1].revents & (write ? POLLOUT : POLLIN | POLLHUP | POLLERR));
}

int VpcdLink::connect_to_vpcd() {
    std::string host;
    unsigned port = 0;
    {
        std::lock_guard lock(m_);
        host = host_;
        port = port_;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            int error = errno;
            if (error == EINPROGRESS && wait_for(fd, true, kMessageTimeoutMs)) {
                socklen_t len = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            }
            if (error != 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    freeaddrinfo(list);
    if (fd >= 0) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

bool VpcdLink::read_exact(int fd, std::uint8_t* buf, std::size_t n, bool first) {
    std::size_t got = 0;
    while (got < n) {
        // vpcd sends a message's length and its body in separate segments, the body held back
        // (Nagle) until the length is acknowledged: acknowledging at once, not after the delayed
        // acknowledgement's 40 ms, lets the body come.  The kernel leaves quick-ack mode by
        // itself, so it is asked for again before every read.
        quick_ack(fd);
        // The next message may be long in coming; the rest of one that has begun may not.
        const int timeout = first && got == 0 ? -1 : kMessageTimeoutMs;
        if (!wait_for(fd, false, timeout)) return false;
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r == 0) return false;  // vpcd closed the connection
        if (r < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool VpcdLink::send_message(int fd, const VpcdCard::Bytes& body) {
    // A two-byte length cannot carry more; no card answer comes near it.
    if (body.size() > 0xFFFF) return false;
    VpcdCard::Bytes out{static_cast<std::uint8_t>(body.size() >> 8),
                        static_cast<std::uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    std::size_t sent = 0;
    while (sent < out.size()) {
        const ssize_t w = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (w < 0) {
            if ((errno == EAGAIN || errno == EINTR) && wait_for(fd, true, kMessageTimeoutMs))
                continue;
            return false;
        }
        sent += static_cast<std::size_t>(w);
    }
    return true;
}

bool VpcdLink::answer(int fd, const VpcdCard::Bytes& message) {
    // A card that cannot answer has left the reader: the connection ends, so vpcd fails the
    // exchange instead of passing on an empty answer.
    const auto reply = [&](const VpcdCard::Bytes& answer) {
        return !answer.empty() && send_message(fd, answer);
    };
    if (message.empty()) return true;
    // Any other message is a command APDU.  One too short to be one (vpcd passes on what the
    // host sends; a one-byte command is taken for a control code when it is one) gets the
    // answer a card gives it, so vpcd is neither left waiting nor the card dropped.
    if (!is_control(message))
        return message.size() < kApduHeader ? send_message(fd, kWrongLength)
                                            : reply(card_.transmit(message));
    switch (message[0]) {
        case kPowerOff:
            card_.power_off();
            return true;
        case kPowerOn:
            card_.power_on();
            return true;
        case kReset:
            card_.reset();
            return true;
        case kGetAtr:
            return reply(card_.atr());
    }
    return true;
}

void VpcdLink::serve_once() {
    const int fd = connect_to_vpcd();
    if (fd < 0) return;
    connected_ = true;
    std::vector<std::uint8_t> body;
    while (!should_stop()) {
        std::uint8_t head[2];
        if (!read_exact(fd, head, 2, true)) break;
        body.resize(std::size_t{head[0]} << 8 | head[1]);
        if (!body.empty() && !read_exact(fd, body.data(), body.size(), false)) break;
        if (should_stop()) break;
        if (!answer(fd, body)) break;
    }
    connected_ = false;
    ::close(fd);
}

}  // namespace vemo::sim
