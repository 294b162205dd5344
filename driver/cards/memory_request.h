// What the memory-card families (SLE44xx, AT88SC, AT24Cxx/AT45DB041) share on the way out: their
// reply buffer sizes and the address and block layouts of their requests.  Their replies land
// by the fixed-count rules of link/reply_landing.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../link/reply_landing.h"
#include "../link/transaction.h"

namespace vemo::cards {

// Reply buffers of the memory-card commands: whole reply frames, STX to BCC.
inline constexpr std::size_t kCardDataReply = 300;  // commands that return card data
inline constexpr std::size_t kShortReply = 32;      // the others

using Data = std::vector<std::uint8_t>;

// A 16-bit card address, high byte first.
inline void append_address(Data& out, int address) {
    out.push_back(static_cast<std::uint8_t>((address >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(address & 0xFF));
}

// Address (two bytes, high first) and length, then `n` bytes of `data`.
inline link::RequestData long_block(int address, unsigned char length,
                                    const unsigned char* data = nullptr, std::size_t n = 0) {
    Data head;
    append_address(head, address);
    head.push_back(length);
    return link::with_bytes(std::move(head), data, n);
}

inline bool address16(int address) {
    return address >= 0 && address <= 0xFFFF;
}

}  // namespace vemo::cards
