#include "frame.h"

namespace vemo::link {

std::uint8_t block_check(const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i)
        x ^= bytes[i];
    return x;
}

std::vector<std::uint8_t> build_frame(const Request& request, bool addressed,
                                      std::uint8_t mac_addr) {
    const std::size_t len = 2 + request.data.size();
    std::vector<std::uint8_t> frame;
    frame.reserve(len + 6);
    frame.push_back(STX);
    if (addressed) frame.push_back(address_byte(mac_addr));
    frame.push_back(static_cast<std::uint8_t>((len >> 8) & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(len & 0xFF));
    frame.push_back(request.cm);
    frame.push_back(request.pm);
    frame.insert(frame.end(), request.data.begin(), request.data.end());
    frame.push_back(ETX);
    frame.push_back(block_check(frame.data(), frame.size()));
    return frame;
}

}  // namespace vemo::link
