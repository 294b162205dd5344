// Command frames: STX [ADDR] LENH LENL Cm Pm data ETX BCC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemo::link {

inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t ACK = 0x06;

// Largest reply frame any command accepts.
inline constexpr std::size_t kLargestReplyFrame = 3000;

// XOR of the bytes, starting from 0.
std::uint8_t block_check(const std::uint8_t* bytes, std::size_t n);

// The device address byte for MacAddr: "0" + address.
inline std::uint8_t address_byte(std::uint8_t mac_addr) {
    return static_cast<std::uint8_t>('0' + mac_addr);
}

// A command's text: Cm, Pm and the request data.
struct Request {
    std::uint8_t cm = 0;
    std::uint8_t pm = 0;
    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> build_frame(const Request& request, bool addressed,
                                      std::uint8_t mac_addr);

}  // namespace vemo::link
