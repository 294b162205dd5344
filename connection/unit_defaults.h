// What the programs agree on about finding a unit: the speeds it supports, where a running
// virtual unit announces its port, and the speeds a presence probe tries.
#pragma once

#include <cstdlib>
#include <string>

namespace vemo::tools {

// The line speeds the unit supports, in bit/s.
inline constexpr unsigned kLineSpeeds[7] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

constexpr bool is_line_speed(long baud) {
    for (unsigned s : kLineSpeeds)
        if (static_cast<long>(s) == baud) return true;
    return false;
}

// "2400 4800 9600 ...", for messages.
inline std::string line_speeds_text() {
    std::string out;
    for (unsigned s : kLineSpeeds)
        (out += out.empty() ? "" : " ") += std::to_string(s);
    return out;
}

// The speeds auto-detection tries, in this order.
inline constexpr unsigned kProbeSpeeds[5] = {9600, 19200, 38400, 57600, 115200};
// The desktop program offers these in its settings: each must be a speed the unit takes.
static_assert([] {
    for (unsigned s : kProbeSpeeds)
        if (!is_line_speed(s)) return false;
    return true;
}());

// Folder of the virtual unit's link and control socket: $XDG_RUNTIME_DIR, else /tmp.
inline std::string runtime_dir() {
    const char* d = std::getenv("XDG_RUNTIME_DIR");
    return d && *d ? d : "/tmp";
}

// The link at which a running vemo-sim announces its port.
inline std::string announced_link_path() {
    return runtime_dir() + "/vemo-sim.tty";
}

}  // namespace vemo::tools
