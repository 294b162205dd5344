// The unit of a communication record: each transmission of the host is compared with the next
// "TX: " line, and on a match the "RX: " lines after it go back, byte for byte, whatever they
// hold (an ACK or another byte, a reply with a wrong BCC, a cut-off reply, nothing at all).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../core/device.h"
#include "../core/line.h"
#include "../core/unit.h"
#include "record_file.h"

namespace vemo::sim::replay {

// When the recorded bytes go back: as soon as the host has sent its frame, or at the line speed
// (the host's frame given the time it takes on a real line, then each byte one character time
// after the last).
enum class Timing { Immediate, Line };
// What the unit does after a host frame the record does not hold: answers nothing more, or
// answers from its own model from there on.
enum class OnMismatch { Stop, Model };

std::optional<Timing> parse_timing(std::string_view word);           // "immediate", "line"
std::optional<OnMismatch> parse_on_mismatch(std::string_view word);  // "stop", "model"

struct Settings {
    std::shared_ptr<const Record> record;
    std::string name;  // of the record, in the reports
    Timing timing = Timing::Immediate;
    OnMismatch on_mismatch = OnMismatch::Stop;
    // Told on the unit's thread, with the unit's lock held: a mismatch (its report), and the
    // record played to its end.
    enum class Event { Mismatch, Played };
    std::function<void(Event, const std::string& text)> notify;
};

class Replayer {
  public:
    // A host transmission ends when no byte has come for this long.
    static constexpr auto kGap = std::chrono::milliseconds(50);

    // `model` answers after a mismatch when the settings say so; `unit` gives the line speed
    // when the line cannot tell the host's.
    Replayer(Settings settings, Line& line, DeviceSide& model, const Unit& unit);

    void on_bytes(const std::uint8_t* bytes, std::size_t n, Clock::time_point now);
    // When the host's transmission under way counts as ended (or the model's next deadline).
    std::optional<Clock::time_point> due() const;
    void on_time(Clock::time_point now);

    // "12 of 40 frames of FILE played", and where the record goes on.
    std::string progress() const;
    bool played_out() const { return next_ == record_->lines.size(); }
    bool stopped() const { return state_ == State::Stopped; }

  private:
    enum class State { Playing, Stopped, Model };

    const RecordLine* expected() const;
    void matched();
    void mismatch();
    void send(const Bytes& bytes);
    unsigned baud() const;

    Settings settings_;
    std::shared_ptr<const Record> record_;
    Line& line_;
    DeviceSide& model_;
    const Unit& unit_;
    State state_ = State::Playing;
    std::size_t next_ = 0;         // the next line of the record: a "TX: " line or the end
    std::size_t host_frames_ = 0;  // host frames matched
    Bytes pending_;                // what the host has sent of its frame so far
    Clock::time_point last_byte_{};
    Clock::time_point input_done_{};  // when the host's bytes would have arrived on a real line
};

}  // namespace vemo::sim::replay
