// What the line benchmarks share: a virtual unit on a pseudo-terminal with the driver's port open
// on it, the clocks they read, and the bytes a record shows on the line.
#pragma once

#include <time.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "driver/api.h"
#include "sim/core/simulator.h"

namespace vemo::bench {

struct Bench {
    explicit Bench(bool pace, unsigned baud = 9600) {
        vemo::sim::Simulator::Options o;
        o.pace = pace;
        o.unit.baud = baud;
        sim = std::make_unique<vemo::sim::Simulator>(o);
        handle = Vemo_CommOpenWithBaud(sim->port().c_str(), baud);
    }
    ~Bench() {
        if (handle) Vemo_CommClose(handle);
    }
    std::unique_ptr<vemo::sim::Simulator> sim;
    VemoHandle handle = nullptr;
    std::vector<char> record = std::vector<char>(VEMO_RECORD_MAX);
};

inline double seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Bytes on the line in a record: every "XX " of its TX and RX lines.
inline std::size_t recorded_bytes(const char* record) {
    std::size_t n = 0;
    for (const char* p = record; *p; ++p)
        if (p[0] != ' ' && p[1] != ' ' && p[1] && p[2] == ' ' && (p == record || p[-1] == ' ')) ++n;
    return n;
}

// Seconds a byte takes on the line: start, 8 data and stop bits.
inline double byte_seconds(unsigned baud) {
    return 10.0 / baud;
}

}  // namespace vemo::bench
