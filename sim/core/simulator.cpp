#include "simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>

namespace vemo::sim {

Simulator::Simulator(Options options) : options_(std::move(options)), unit_(options_.unit) {
    unit_.make_card = [this](const std::string& id, std::string& why) {
        return library_.make(id, why);
    };
    unit_.run_locked = [this](const std::function<void()>& f) {
        std::lock_guard lock(m_);
        f();
    };
    const std::string dir = options_.cards_dir.empty() ? default_cards_dir() : options_.cards_dir;
    auto notices = library_.load_dir(dir);
    for (std::string& w : library_.take_warnings())
        notices.push_back(std::move(w));
    for (const std::string& n : notices)
        error_ += (error_.empty() ? "" : "\n") + n;
    std::string why;
    line_ = options_.device.empty() ? Line::open_pty(why)
                                    : Line::open_device(options_.device, unit_.config.baud, why);
    if (!line_) {
        error_ = why;
        return;
    }
    device_ = std::make_unique<DeviceSide>(unit_, faults_, *line_);
    device_->set_pacing(options_.pace);
    if (options_.replay)
        replayer_ = std::make_unique<replay::Replayer>(*options_.replay, *line_, *device_, unit_);
    if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
        error_ = "cannot create the wake-up pipe";
        line_.reset();
        return;
    }
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

Simulator::~Simulator() {
    if (running_) {
        running_ = false;
        wake();
        thread_.join();
    }
    for (int fd : wake_pipe_)
        if (fd >= 0) ::close(fd);
}

const std::string& Simulator::port() const {
    static const std::string none;
    return line_ ? line_->host_path() : none;
}

void Simulator::wake() {
    const char c = 1;
    (void)!::write(wake_pipe_[1], &c, 1);
}

void Simulator::run() {
    // Paced output needs wake-ups on time, not within the default 50 us slack.
    prctl(PR_SET_TIMERSLACK, 1UL);
    std::uint8_t buf[4096];
    while (running_) {
        int timeout_ms = -1;
        {
            std::lock_guard lock(m_);
            const auto now = Clock::now();
            if (replayer_)
                replayer_->on_time(now);
            else
                device_->on_time(now);
            auto next = operator_.tick(unit_, now);
            const auto due = replayer_ ? replayer_->due() : device_->due();
            if (due && (!next || *due < *next)) next = due;
            if (next) {
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
                timeout_ms = static_cast<int>(std::max<long>(0, ms.count()));
            }
        }
        pollfd fds[2] = {{line_->fd(), POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
        if (poll(fds, 2, timeout_ms) < 0) continue;
        if (fds[1].revents & POLLIN)
            while (::read(wake_pipe_[0], buf, sizeof buf) > 0) {
            }
        if (fds[0].revents & POLLIN) {
            const auto now = Clock::now();
            const std::size_t n = line_->read(buf, sizeof buf);
            std::lock_guard lock(m_);
            if (replayer_)
                replayer_->on_bytes(buf, n, now);
            else
                device_->on_bytes(buf, n, now);
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // A real device that went away: look again shortly instead of spinning.
            poll(nullptr, 0, 20);
        }
    }
}

Bytes Simulator::received() {
    std::lock_guard lock(m_);
    return device_ ? device_->capture.bytes() : Bytes{};
}

std::vector<Bytes> Simulator::frames() {
    std::lock_guard lock(m_);
    return device_ ? device_->capture.frames() : std::vector<Bytes>{};
}

void Simulator::clear_received() {
    std::lock_guard lock(m_);
    if (device_) device_->capture.clear();
}

std::string Simulator::replay_progress() {
    std::lock_guard lock(m_);
    return replayer_ ? replayer_->progress() : std::string();
}

bool Simulator::replay_played_out() {
    std::lock_guard lock(m_);
    return replayer_ && replayer_->played_out();
}

std::shared_ptr<Card> Simulator::make_card(const std::string& id, std::string& error) {
    return library_.make(id, error);
}

}  // namespace vemo::sim
