#include "simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "../cards/hex.h"

namespace vemo::sim {
namespace {

std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string join(const std::vector<std::string>& w, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < w.size(); ++i)
        out += (i > from ? " " : "") + w[i];
    return out;
}

bool to_number(const std::string& s, long& out) {
    const auto v = parse_control_number(s);
    if (v) out = *v;
    return v.has_value();
}

const char kHelp[] =
    "state                          the unit's state as JSON\n"
    "cards                          card files that can be used\n"
    "load PATH                      load one more card file\n"
    "insert ID                      offer a card at the gate (taken in while entry is enabled)\n"
    "take                           take the card waiting at the gate\n"
    "box fill N ID | box add ID... | box empty | box capacity N | box few N\n"
    "retrieve empty | retrieve capacity N\n"
    "operator on [INSERT_MS [TAKE_MS]] | operator off | operator hand ID... | operator clear\n"
    "fault KIND [VALUE] [xN|always] | fault clear | fault list\n"
    "      kinds: silence bad-handshake bad-stx short-body bad-bcc bad-etx stray-byte late\n"
    "             no-reply other-command negative oversize status data(HEX|-)\n"
    "jam on|off                     block the channel\n"
    "voltage N VALUE|clear          force sensor voltage N (0..9) to a converter value\n"
    "speed BAUD | address N|none | pace on|off\n"
    "machine-id HEX | version reader|dispenser TEXT\n"
    "save [ID] [PATH]               write a card (default: the one in the channel) to its file\n";

}  // namespace

Simulator::Simulator(Options options) : options_(std::move(options)), unit_(options_.unit) {
    unit_.make_card = [this](const std::string& id, std::string& why) {
        return library_.make(id, why);
    };
    const std::string dir = options_.cards_dir.empty() ? default_cards_dir() : options_.cards_dir;
    const auto errors = library_.load_dir(dir);
    if (!errors.empty()) error_ = errors.front();
    std::string why;
    line_ = options_.device.empty() ? Line::open_pty(why)
                                    : Line::open_device(options_.device, unit_.config.baud, why);
    if (!line_) {
        error_ = why;
        return;
    }
    device_ = std::make_unique<DeviceSide>(unit_, faults_, *line_);
    device_->set_pacing(options_.pace);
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
            if (auto next = operator_.tick(unit_, Clock::now())) {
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

std::string Simulator::control_help() {
    return kHelp;
}

std::shared_ptr<Card> Simulator::make_card(const std::string& id, std::string& error) {
    return library_.make(id, error);
}

std::string Simulator::control(const std::string& line) {
    const auto words = split(line);
    if (words.empty()) return "ok";
    std::string answer;
    {
        std::lock_guard lock(m_);
        answer = run_control(words);
    }
    wake();  // the operator may have something to do now
    return answer;
}

std::string Simulator::run_control(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    const std::size_t n = w.size();
    std::string why;
    long num = 0;
    if (verb == "help") return kHelp + unit_.module_help();
    if (verb == "state") {
        json s = unit_.state();
        s["operator"] = operator_.describe();
        s["faults"] = faults_.describe();
        s["pace"] = device_ && device_->pacing();
        s["port"] = port();
        return s.dump(2);
    }
    if (verb == "cards") return join(library_.ids(), 0);
    if (verb == "load" && n == 2) return library_.load_file(w[1], why) ? "ok" : "error: " + why;
    if (verb == "insert" && n == 2) {
        auto card = make_card(w[1], why);
        if (!card) return "error: " + why;
        return unit_.insert(card, why) ? "ok" : "error: " + why;
    }
    if (verb == "take" && n == 1) {
        auto card = unit_.take(why);
        return card ? "ok: took " + card->id : "error: " + why;
    }
    if (verb == "box" && n >= 2) {
        if (w[1] == "empty" && n == 2) {
            unit_.card_box.clear();
            return "ok";
        }
        if ((w[1] == "capacity" || w[1] == "few") && n == 3 && to_number(w[2], num) && num >= 0) {
            (w[1] == "capacity" ? unit_.config.card_box_capacity : unit_.config.card_box_few) =
                static_cast<std::size_t>(num);
            return "ok";
        }
        std::vector<std::string> ids;
        if (w[1] == "fill" && n == 4 && to_number(w[2], num) && num >= 0)
            ids.assign(static_cast<std::size_t>(num), w[3]);
        else if (w[1] == "add" && n >= 3)
            ids.assign(w.begin() + 2, w.end());
        else
            return "error: box fill N ID | box add ID... | box empty | box capacity N | box few N";
        for (const auto& id : ids) {
            if (unit_.card_box.size() >= unit_.config.card_box_capacity)
                return "error: the card box is full";
            auto card = make_card(id, why);
            if (!card) return "error: " + why;
            unit_.card_box.push_back(card);
        }
        return "ok: " + std::to_string(unit_.card_box.size()) + " cards in the box";
    }
    if (verb == "retrieve" && n >= 2) {
        if (w[1] == "empty" && n == 2) {
            unit_.retrieve_box.clear();
            return "ok";
        }
        if (w[1] == "capacity" && n == 3 && to_number(w[2], num) && num >= 0) {
            unit_.config.retrieve_capacity = static_cast<std::size_t>(num);
            return "ok";
        }
        return "error: retrieve empty | retrieve capacity N";
    }
    if (verb == "operator" && n >= 2) {
        if (w[1] == "on") {
            long insert_ms = operator_.insert_delay.count(), take_ms = operator_.take_delay.count();
            if ((n > 2 && !to_number(w[2], insert_ms)) || (n > 3 && !to_number(w[3], take_ms)))
                return "error: operator on [INSERT_MS [TAKE_MS]]";
            operator_.insert_delay = std::chrono::milliseconds(insert_ms);
            operator_.take_delay = std::chrono::milliseconds(take_ms);
            operator_.enabled = true;
            return "ok";
        }
        if (w[1] == "off") {
            operator_.enabled = false;
            return "ok";
        }
        if (w[1] == "clear") {
            operator_.hand.clear();
            return "ok";
        }
        if (w[1] == "hand" && n >= 3) {
            for (std::size_t i = 2; i < n; ++i) {
                auto card = make_card(w[i], why);
                if (!card) return "error: " + why;
                operator_.hand.push_back(card);
            }
            return "ok";
        }
        return "error: operator on|off|clear|hand ID...";
    }
    if (verb == "fault" && n >= 2) {
        if (w[1] == "clear") {
            faults_.clear();
            return "ok";
        }
        if (w[1] == "list") return faults_.describe();
        auto fault = parse_fault(std::span(w).subspan(1), why);
        if (!fault) return "error: " + why;
        faults_.push(*fault);
        return "ok";
    }
    if (verb == "jam" && n == 2 && (w[1] == "on" || w[1] == "off")) {
        unit_.jammed = w[1] == "on";
        return "ok";
    }
    if (verb == "voltage" && n == 3 && to_number(w[1], num) && num >= 0 && num < 10) {
        long value = 0;
        if (w[2] == "clear")
            unit_.voltage_override[num].reset();
        else if (to_number(w[2], value) && value >= 0 && value <= 0xFFFF)
            unit_.voltage_override[num] = static_cast<std::uint16_t>(value);
        else
            return "error: voltage N VALUE|clear";
        return "ok";
    }
    if (verb == "speed" && n == 2 && to_number(w[1], num)) {
        static const long kSpeeds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
        if (std::find(std::begin(kSpeeds), std::end(kSpeeds), num) == std::end(kSpeeds))
            return "error: speed must be one of 2400 4800 9600 19200 38400 57600 115200";
        unit_.config.baud = static_cast<unsigned>(num);
        line_->set_device_baud(unit_.config.baud);
        return "ok";
    }
    if (verb == "address" && n == 2) {
        if (w[1] == "none")
            unit_.config.address.reset();
        else if (to_number(w[1], num) && num >= 0 && num <= 8)
            unit_.config.address = static_cast<std::uint8_t>(num);
        else
            return "error: address 0..8 or none";
        device_->address_changed();
        return "ok";
    }
    if (verb == "pace" && n == 2 && (w[1] == "on" || w[1] == "off")) {
        device_->set_pacing(w[1] == "on");
        return "ok";
    }
    if (verb == "machine-id" && n == 2) {
        const auto id = parse_hex_bytes(w[1]);
        if (!id || id->size() != unit_.config.machine_id.size())
            return "error: machine-id needs 14 hex digits";
        std::copy(id->begin(), id->end(), unit_.config.machine_id.begin());
        return "ok";
    }
    if (verb == "version" && n >= 3 && (w[1] == "reader" || w[1] == "dispenser")) {
        const std::string text = join(w, 2);
        if (text.size() > 22) return "error: a version text has at most 22 characters";
        (w[1] == "reader" ? unit_.config.reader_version : unit_.config.dispenser_version) = text;
        return "ok";
    }
    if (verb == "save" && n <= 3) {
        Card* card = unit_.card.get();
        if (n >= 2) {
            card = nullptr;
            auto match = [&](const std::shared_ptr<Card>& c) {
                if (!card && c && c->id == w[1]) card = c.get();
            };
            unit_.for_each_card(match);
            for (const auto& c : operator_.hand)
                match(c);
        }
        if (!card) return "error: no such card in the unit";
        return save_card(*card, n == 3 ? w[2] : "", why) ? "ok" : "error: " + why;
    }
    std::string out;
    if (unit_.module_control(w, out)) return out;
    return "error: unknown control '" + join(w, 0) + "' (try help)";
}

}  // namespace vemo::sim
