// Mapping of the port names callers use to device paths.
#pragma once

#include <optional>
#include <string>

namespace vemo::link {

// Capacity of the device-path buffer, terminating NUL included.
inline constexpr std::size_t kDevicePathCapacity = 100;

// An absolute path is used as given; COM1..COM256 (any case) name /dev/ttyS0../dev/ttyS255; any
// other name means /dev/NAME.  Empty, NULL or too long for the device-path buffer: nullopt.
std::optional<std::string> device_path_for(const char* name);

}  // namespace vemo::link
