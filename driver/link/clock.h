// Monotonic millisecond tick used by every wait of the driver.
#pragma once

#include <cstdint>
#include <ctime>

namespace vemo::link {

// Milliseconds of the monotonic clock, wrapping at 2^32; elapsed times are unsigned differences,
// so the wrap is harmless.
inline std::uint32_t tick_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

// Microseconds of the monotonic clock, for what must be timed finer than a millisecond.
inline std::uint64_t tick_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

inline std::uint32_t elapsed_since(std::uint32_t start) {
    return tick_ms() - start;
}

}  // namespace vemo::link
