// Reply handling shared by the memory-card families (SLE44xx, AT88SC, AT24Cxx/AT45DB041).
// These commands hand back a fixed number of bytes, not "all the reply data": the count the
// caller asked for, or the chip's fixed block size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../link/transaction.h"

namespace vemo::cards {

// Reply buffers of the memory-card commands: whole reply frames, STX to BCC.
inline constexpr std::size_t kCardDataReply = 300;  // commands that return card data
inline constexpr std::size_t kShortReply = 32;      // the others

// Copies `count` bytes from the start of the reply data into `out`.  A reply that carried fewer
// bytes leaves the rest of the `count` bytes zero: never bytes from outside the reply.  Nothing
// outside out[0..count) is written; the start of `out` is not cleared first.
inline link::PositiveHandler copy_fixed(std::uint8_t* out, std::size_t count) {
    return [out, count](const link::ReplyView& r) {
        const std::size_t have = r.size < count ? r.size : count;
        if (have) std::memcpy(out, r.data, have);
        if (count > have) std::memset(out + have, 0, count - have);
        return 0;
    };
}

// Stores reply data byte i into the one-byte output outs[i] (zero when the reply is shorter).
// The outputs may point into one array; each is written once, in order.
template <std::size_t N>
link::PositiveHandler store_each(const std::array<std::uint8_t*, N>& outs) {
    return [outs](const link::ReplyView& r) {
        for (std::size_t i = 0; i < N; ++i)
            *outs[i] = i < r.size ? r.data[i] : 0;
        return 0;
    };
}

// Request data helpers.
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

// A pointer through which `n` bytes are read or written must be given.
inline bool given(const void* p, std::size_t n) {
    return n == 0 || p != nullptr;
}

}  // namespace vemo::cards
