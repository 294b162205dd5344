// Communication records read back: the "TX: "/"RX: " lines the driver writes into a command's
// record, the same lines as vemo-3 saves its record display (CR LF) and as `vemo --trace` prints
// them among its own output (LF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemo::sim::replay {

using Bytes = std::vector<std::uint8_t>;

// The longest line read: a command's whole record never holds more (the driver's record limit).
inline constexpr std::size_t kMaxRecordLine = 16384;
// The largest record read: hours of an endurance test's trace.
inline constexpr std::size_t kMaxRecordFile = 16 * 1024 * 1024;

// One recorded transmission: what the host sent ("TX: ") or what it received ("RX: ").
struct RecordLine {
    enum class Side { Host, Unit };
    Side side;
    Bytes bytes;
    std::size_t line;  // in the file, from 1
};

struct Record {
    std::vector<RecordLine> lines;  // the first is the host's
    std::size_t host_lines = 0;     // the "TX: " lines: the frames the host must send
    std::size_t other_lines = 0;    // text of the program that printed the record, passed over
    // Lines the replay cannot give back as the host saw them in the field, each "line N: why".
    std::vector<std::string> notes;
};

struct RecordError {
    std::size_t line = 0;
    std::string message;
    std::string text() const {
        return line ? "line " + std::to_string(line) + ": " + message : message;
    }
};

// Reads the lines of `text`.  A line starting with "TX:" or "RX:" must be the tag, a blank and
// at least one byte written as two hexadecimal digits and a blank (the last blank may be
// missing), and must end with its line end; a line with another two-letter tag, bytes without a
// tag, or a record line that begins inside a line is refused.  Other lines (a program's own output
// around the record) and empty lines are passed over.  Refused too: a record without a "TX: " line
// or that starts with an "RX: " line, and a line longer than kMaxRecordLine.
std::optional<Record> parse_record(std::string_view text, RecordError& error);

// The record in the regular file `path`; a file larger than kMaxRecordFile is refused at the line
// where it passes the limit.  `error.line` is 0 when the file could not be read at all.
std::optional<Record> read_record_file(const std::string& path, RecordError& error);

}  // namespace vemo::sim::replay
