#include "record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vemo::sim::replay {
namespace {

constexpr std::uint8_t kStx = 0x02, kEnq = 0x05;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A character as a message shows it: itself when printable, its code otherwise.
std::string shown(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", u);
    return std::string("the byte ") + code;
}

std::string at_column(std::size_t index) {
    return "column " + std::to_string(index + 1) + ": ";
}

// "02 00 05": bytes without the tag that says who sent them.
bool bare_bytes(std::string_view s) {
    std::size_t i = 0, pairs = 0;
    while (i + 1 < s.size() && hex_digit(s[i]) >= 0 && hex_digit(s[i + 1]) >= 0) {
        ++pairs;
        i += 2;
        if (i == s.size()) break;
        if (s[i] != ' ') return false;
        ++i;
    }
    return pairs >= 2 && i == s.size();
}

// Where a record line starts inside the text `s` ("done.TX: 02 ..."), npos when it does not.
std::size_t inner_record_line(std::string_view s) {
    for (std::size_t at = 1; (at = s.find("X: ", at)) != std::string_view::npos; ++at)
        if ((s[at - 1] == 'T' || s[at - 1] == 'R') && at + 3 < s.size() &&
            hex_digit(s[at + 3]) >= 0)
            return at - 1;
    return std::string_view::npos;
}

// The bytes of the record line `s` ("TX: 02 00 ..."); nullopt with `why` set.
std::optional<Bytes> line_bytes(std::string_view s, std::string& why) {
    const std::string tag(s.substr(0, 3));
    if (s.size() < 4 || s[3] != ' ') {
        why = tag + " must be followed by a blank and the bytes";
        return std::nullopt;
    }
    Bytes out;
    for (std::size_t i = 4; i < s.size();) {
        const int high = hex_digit(s[i]);
        if (high < 0) {
            why = at_column(i) + (s[i] == ' ' ? std::string("two blanks in a row")
                                              : shown(s[i]) + " is not a hexadecimal digit");
            return std::nullopt;
        }
        if (i + 1 == s.size() || s[i + 1] == ' ') {
            why = at_column(i) + "a byte of one hexadecimal digit";
            return std::nullopt;
        }
        const int low = hex_digit(s[i + 1]);
        if (low < 0) {
            why = at_column(i + 1) + shown(s[i + 1]) + " is not a hexadecimal digit";
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
        i += 2;
        if (i == s.size()) break;
        if (s[i] != ' ') {
            why = at_column(i) + "a byte of more than two hexadecimal digits";
            return std::nullopt;
        }
        ++i;
    }
    if (out.empty()) why = "a " + tag + " line without bytes";
    return out.empty() ? std::nullopt : std::optional<Bytes>(std::move(out));
}

// Why the host cannot see the reply of `reply` as it did in the field, when its bytes are not a
// whole reply frame: the record keeps only what the host read, and nothing else is sent.
std::optional<std::string> cut_reply_note(const RecordLine& enq, const RecordLine& reply) {
    const Bytes& b = reply.bytes;
    const std::string line = "line " + std::to_string(reply.line) + ": ";
    // The host reads the head of a reply only once four bytes are there.
    if (b.size() < 4)
        return line + "only " + std::to_string(b.size()) +
               " bytes of the reply are in the record and the host reads none before four have "
               "come: it ends with its reply time-out here";
    const std::size_t head = enq.bytes.size() == 2 ? 4 : 3;
    if (b[0] != kStx) return std::nullopt;  // refused by the host from its head, as in the field
    const std::size_t whole = head + (std::size_t{b[head - 2]} << 8 | b[head - 1]) + 2;
    if (b.size() >= whole) return std::nullopt;
    return line + "the reply is cut off after " + std::to_string(b.size()) + " of its " +
           std::to_string(whole) +
           " bytes (the host read no further); only these are sent, so unless the host refuses "
           "the announced length at once it ends with its reply time-out here";
}

bool is_enq(const RecordLine& l) {
    return l.side == RecordLine::Side::Host && !l.bytes.empty() && l.bytes[0] == kEnq &&
           l.bytes.size() <= 2;
}

}  // namespace

std::optional<Record> parse_record(std::string_view text, RecordError& error) {
    const auto fail = [&](std::size_t line, std::string message) {
        error = RecordError{line, std::move(message)};
        return std::nullopt;
    };
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
    Record record;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t nl = text.find('\n');
        const bool ended = nl != std::string_view::npos;
        std::string_view s = text.substr(0, nl);
        text.remove_prefix(ended ? nl + 1 : text.size());
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        if (s.size() > kMaxRecordLine)
            return fail(number, "longer than " + std::to_string(kMaxRecordLine) +
                                    " characters, more than any communication record holds");
        if (s.find_first_not_of(" \t") == std::string_view::npos) continue;
        const bool tagged = s.size() >= 3 && is_letter(s[0]) && is_letter(s[1]) && s[2] == ':';
        const bool host = s.substr(0, 3) == "TX:", unit = s.substr(0, 3) == "RX:";
        if (tagged && !host && !unit)
            return fail(number, "unknown prefix '" + std::string(s.substr(0, 3)) +
                                    "' (record lines start with TX: or RX:)");
        if (!tagged) {
            if (bare_bytes(s)) return fail(number, "bytes without TX: or RX: in front of them");
            if (const std::size_t at = inner_record_line(s); at != std::string_view::npos)
                return fail(number, at_column(at) + "a record line that does not begin its line");
            ++record.other_lines;
            continue;
        }
        if (!ended) return fail(number, "the line is cut off (no line end): the record ends early");
        std::string why;
        auto bytes = line_bytes(s, why);
        if (!bytes) return fail(number, why);
        if (unit && record.lines.empty())
            return fail(
                number,
                "an RX: line before any TX: line (a record starts with what the host sent)");
        record.lines.push_back(
            {host ? RecordLine::Side::Host : RecordLine::Side::Unit, std::move(*bytes), number});
        if (host) ++record.host_lines;
    }
    if (record.host_lines == 0)
        return fail(std::max<std::size_t>(number, 1),
                    "the file ends without a TX: line: there is no frame to replay");
    for (std::size_t i = 1; i < record.lines.size(); ++i)
        if (record.lines[i].side == RecordLine::Side::Unit && is_enq(record.lines[i - 1]))
            if (auto note = cut_reply_note(record.lines[i - 1], record.lines[i]))
                record.notes.push_back(std::move(*note));
    return record;
}

std::optional<Record> read_record_file(const std::string& path, RecordError& error) {
    const auto fail = [&](std::size_t line, const std::string& why) {
        error = RecordError{line, why};
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(0, "cannot read " + path + ": " + std::strerror(errno));
    struct stat st {};
    std::string why;
    if (fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    std::string content;
    char buf[65536];
    while (why.empty() && content.size() <= kMaxRecordFile) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::strerror(errno);
        if (n <= 0) break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!why.empty()) return fail(0, "cannot read " + path + ": " + why);
    if (content.size() > kMaxRecordFile) {
        const auto lines = std::count(content.begin(), content.begin() + kMaxRecordFile, '\n');
        return fail(static_cast<std::size_t>(lines) + 1,
                    "the record goes on past " + std::to_string(kMaxRecordFile / (1024 * 1024)) +
                        " MiB, more than a record is read");
    }
    return parse_record(content, error);
}

}  // namespace vemo::sim::replay
