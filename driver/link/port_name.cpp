#include "port_name.h"

#include <cctype>
#include <cstring>

namespace vemo::link {
namespace {

// "COM" followed by 1..256 without leading zeros, any case; returns the number or 0.
int com_number(const char* name) {
    if (std::strlen(name) < 4) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    const char* digits = name + 3;
    if (digits[0] == '0') return 0;
    int n = 0;
    for (const char* p = digits; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
        n = n * 10 + (*p - '0');
        if (n > 256) return 0;
    }
    return n;
}

}  // namespace

std::optional<std::string> device_path_for(const char* name) {
    if (name == nullptr || *name == '\0') return std::nullopt;
    std::string path;
    if (name[0] == '/') {
        path = name;
    } else if (int n = com_number(name); n > 0) {
        path = "/dev/ttyS" + std::to_string(n - 1);
    } else {
        path = std::string("/dev/") + name;
    }
    if (path.size() + 1 > kDevicePathCapacity) return std::nullopt;
    return path;
}

}  // namespace vemo::link
