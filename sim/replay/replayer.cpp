#include "replayer.h"

#include <algorithm>

#include "../cards/hex.h"

namespace vemo::sim::replay {
namespace {

// More than any host sends before it waits for an answer: a host that goes on sending without a
// pause has left the record.
constexpr std::size_t kLongestTransmission = 8192;

std::string hex_or_nothing(const Bytes& bytes) {
    return bytes.empty() ? "(nothing)" : hex_text(bytes);
}

std::string byte_text(std::uint8_t b) {
    return hex_text(&b, 1);
}

}  // namespace

std::optional<Timing> parse_timing(std::string_view word) {
    if (word == "immediate") return Timing::Immediate;
    if (word == "line") return Timing::Line;
    return std::nullopt;
}

std::optional<OnMismatch> parse_on_mismatch(std::string_view word) {
    if (word == "stop") return OnMismatch::Stop;
    if (word == "model") return OnMismatch::Model;
    return std::nullopt;
}

Replayer::Replayer(Settings settings, Line& line, DeviceSide& model, const Unit& unit)
    : settings_(std::move(settings)),
      record_(settings_.record),
      line_(line),
      model_(model),
      unit_(unit) {}

const RecordLine* Replayer::expected() const {
    return next_ < record_->lines.size() ? &record_->lines[next_] : nullptr;
}

unsigned Replayer::baud() const {
    const unsigned host = line_.host_baud();
    return host ? host : unit_.config.baud;
}

void Replayer::send(const Bytes& bytes) {
    line_.write(bytes, settings_.timing == Timing::Line ? baud() : 0);
}

void Replayer::on_bytes(const std::uint8_t* bytes, std::size_t n, Clock::time_point now) {
    if (state_ == State::Model) {
        model_.on_bytes(bytes, n, now);
        return;
    }
    if (state_ == State::Stopped) return;
    if (now > input_done_) input_done_ = now;
    input_done_ += char_time(baud()) * static_cast<long>(n);
    for (std::size_t i = 0; i < n; ++i) {
        pending_.push_back(bytes[i]);
        last_byte_ = now;
        const RecordLine* want = expected();
        if (want && pending_.size() <= want->bytes.size() &&
            std::equal(pending_.begin(), pending_.end(), want->bytes.begin())) {
            if (pending_.size() == want->bytes.size()) matched();
            continue;
        }
        // Off the record: the rest of the host's transmission is taken in for the report, which
        // comes when the host pauses.
        if (pending_.size() < kLongestTransmission) continue;
        mismatch();
        if (state_ == State::Model) model_.on_bytes(bytes + i + 1, n - i - 1, now);
        return;
    }
}

std::optional<Clock::time_point> Replayer::due() const {
    if (state_ == State::Model) return model_.due();
    if (state_ == State::Playing && !pending_.empty()) return last_byte_ + kGap;
    return std::nullopt;
}

void Replayer::on_time(Clock::time_point now) {
    if (state_ == State::Model) {
        model_.on_time(now);
        return;
    }
    if (state_ == State::Playing && !pending_.empty() && now - last_byte_ >= kGap) mismatch();
}

void Replayer::matched() {
    pending_.clear();
    ++host_frames_;
    const auto& lines = record_->lines;
    const std::size_t answer = ++next_;
    while (next_ < lines.size() && lines[next_].side == RecordLine::Side::Unit)
        ++next_;
    // Told before the host can have the answer, so whoever waits for it knows by then.
    if (played_out() && settings_.notify)
        settings_.notify(Settings::Event::Played, "replay: all " +
                                                      std::to_string(record_->host_lines) +
                                                      " frames of " + settings_.name + " played");
    if (settings_.timing == Timing::Line) sleep_until(input_done_);
    for (std::size_t i = answer; i < next_; ++i)
        send(lines[i].bytes);
}

void Replayer::mismatch() {
    const Bytes host = std::move(pending_);
    pending_.clear();
    const std::string frame = "frame " + std::to_string(host_frames_ + 1);
    std::string report;
    if (const RecordLine* want = expected()) {
        const Bytes& rec = want->bytes;
        const auto diff = std::mismatch(rec.begin(), rec.end(), host.begin(), host.end());
        const std::size_t at = static_cast<std::size_t>(diff.first - rec.begin());
        const std::string recorded = diff.first == rec.end() ? "the recorded frame ends before it"
                                                             : "recorded " + byte_text(*diff.first);
        const std::string sent =
            diff.second == host.end() ? "the host sent no more" : "host " + byte_text(*diff.second);
        report = "replay: " + frame + " differs from line " + std::to_string(want->line) + " of " +
                 settings_.name + "\n  recorded:  " + hex_text(rec) +
                 "\n  host sent: " + hex_or_nothing(host) +
                 "\n  first differing byte: " + std::to_string(at + 1) + " (" + recorded + ", " +
                 sent + ")";
    } else {
        report = "replay: " + frame + " goes beyond the end of " + settings_.name +
                 ", which holds " + std::to_string(record_->host_lines) +
                 " frames of the host\n  host sent: " + hex_or_nothing(host);
    }
    if (settings_.on_mismatch == OnMismatch::Model) {
        state_ = State::Model;
        report += "\n  from here on the unit's own model answers";
    } else {
        state_ = State::Stopped;
        report += "\n  the replay stops: the unit answers nothing more";
    }
    if (settings_.notify) settings_.notify(Settings::Event::Mismatch, report);
    if (state_ == State::Model) model_.on_bytes(host.data(), host.size(), last_byte_);
}

std::string Replayer::progress() const {
    std::string out = std::to_string(host_frames_) + " of " + std::to_string(record_->host_lines) +
                      " frames of " + settings_.name + " played";
    if (const RecordLine* want = expected(); want && state_ == State::Playing)
        out += "; the next is at line " + std::to_string(want->line);
    if (state_ == State::Stopped) out += "; stopped at a mismatch";
    if (state_ == State::Model) out += "; the unit's model answers since a mismatch";
    return out;
}

}  // namespace vemo::sim::replay
