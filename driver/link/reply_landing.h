// How a positive reply lands in the caller's outputs: what is copied where, how much, and what
// is cleared.  Every command export picks one of these; none writes outputs of its own.
//
// Common to all of them:
// - Outputs are written only here, on a positive reply whose echo matched, except the
//   "cleared once any reply arrived" hook below, which runs before the reply is examined.
// - A reply that lacks bytes an output needs, or carries more than an output's stated size,
//   is refused with -109 (VEMO_ERR_BAD_LENGTH) and nothing is written, unless the rule says the
//   missing bytes are set to 0 instead (the fixed-count rules of the memory cards).
// - Nothing is ever written past an output's stated size, whatever the unit sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "../api.h"
#include "transaction.h"

namespace vemo::link {

// No limit on an output: the command's reply buffer bounds what can arrive.
inline constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();

// All reply data: the first four bytes of `out` cleared, then the data copied.  More data than
// `limit` (the output's stated size) is -109 with nothing written; `length`, when given,
// receives the number of bytes copied.
inline PositiveHandler copy_reply_data(std::uint8_t* out, std::size_t limit = kAnySize,
                                       int* length = nullptr) {
    return [out, limit, length](const ReplyView& r) {
        if (r.size > limit) return VEMO_ERR_BAD_LENGTH;
        std::memset(out, 0, 4);
        if (r.size) std::memcpy(out, r.data, r.size);
        if (length) *length = static_cast<int>(r.size);
        return 0;
    };
}

// All reply data as it came, `out` not cleared first; more than `limit` bytes is -109.
inline PositiveHandler copy_reply_data_uncleared(std::uint8_t* out, std::size_t limit) {
    return [out, limit](const ReplyView& r) {
        if (r.size > limit) return VEMO_ERR_BAD_LENGTH;
        if (r.size) std::memcpy(out, r.data, r.size);
        return 0;
    };
}

// The reply data after the unit's leading byte: first four bytes of `out` cleared, the rest
// copied, `length` the count.  A reply without the leading byte is -109.
inline PositiveHandler copy_after_leading_byte(std::uint8_t* out, int* length) {
    return [out, length](const ReplyView& r) {
        if (r.size < 1) return VEMO_ERR_BAD_LENGTH;
        std::memset(out, 0, 4);
        if (r.size > 1) std::memcpy(out, r.data + 1, r.size - 1);
        *length = static_cast<int>(r.size - 1);
        return 0;
    };
}

// Exactly `n` leading reply data bytes to `out`; a shorter reply is -109.
inline PositiveHandler copy_reply_prefix(std::uint8_t* out, std::size_t n) {
    return [out, n](const ReplyView& r) {
        if (r.size < n) return VEMO_ERR_BAD_LENGTH;
        std::memcpy(out, r.data, n);
        return 0;
    };
}

// A fixed count: `count` bytes from the start of the reply data into `out`.  A reply that
// carried fewer leaves the rest of the `count` bytes zero, never bytes from outside the reply.
// Nothing outside out[0..count) is written; `out` is not cleared first.
inline PositiveHandler copy_fixed(std::uint8_t* out, std::size_t count) {
    return [out, count](const ReplyView& r) {
        const std::size_t have = r.size < count ? r.size : count;
        if (have) std::memcpy(out, r.data, have);
        if (count > have) std::memset(out + have, 0, count - have);
        return 0;
    };
}

// Reply data byte i into the one-byte output outs[i] (0 when the reply is shorter).  The
// outputs may point into one array; each is written once, in order.
template <std::size_t N>
PositiveHandler store_each(const std::array<std::uint8_t*, N>& outs) {
    return [outs](const ReplyView& r) {
        for (std::size_t i = 0; i < N; ++i)
            *outs[i] = i < r.size ? r.data[i] : 0;
        return 0;
    };
}

// The first reply data byte into `out`; an empty reply is -109.
inline PositiveHandler store_first(std::uint8_t* out) {
    return [out](const ReplyView& r) {
        if (r.size < 1) return VEMO_ERR_BAD_LENGTH;
        *out = r.data[0];
        return 0;
    };
}

// All reply data but the last byte to `out` (at most `limit` bytes, its first four cleared),
// the last byte to `count`.  An empty reply, or one with more than `limit` bytes before the
// count, is -109.
inline PositiveHandler copy_data_then_count(std::uint8_t* out, std::size_t limit,
                                            std::uint8_t* count) {
    return [out, limit, count](const ReplyView& r) {
        if (r.size < 1 || r.size - 1 > limit) return VEMO_ERR_BAD_LENGTH;
        std::memset(out, 0, 4);
        if (r.size > 1) std::memcpy(out, r.data, r.size - 1);
        *count = r.data[r.size - 1];
        return 0;
    };
}

// A count N, a type byte, then N - 1 bytes (the contact activation: N, protocol type, answer to
// reset).  N of 0, or more bytes announced than the reply holds, is -109 with nothing written.
// N is one byte, so at most 254 bytes go to `bytes`.
inline PositiveHandler count_type_and_bytes(std::uint8_t* type, std::uint8_t* bytes,
                                            std::uint8_t* byte_count) {
    return [=](const ReplyView& r) {
        if (r.size < 2) return VEMO_ERR_BAD_LENGTH;
        const std::size_t n = r.data[0];
        if (n == 0 || n - 1 > r.size - 2) return VEMO_ERR_BAD_LENGTH;
        *type = r.data[1];
        *byte_count = static_cast<std::uint8_t>(n - 1);
        if (n > 1) std::memcpy(bytes, r.data + 2, n - 1);
        return 0;
    };
}

// A 16-bit length L, high byte first, then L bytes (the contact APDU response): first four
// bytes of `out` cleared, L bytes copied, `length` = L.  L beyond what the reply holds is -109
// with nothing written.
inline PositiveHandler length_prefixed(std::uint8_t* out, int* length) {
    return [=](const ReplyView& r) {
        if (r.size < 2) return VEMO_ERR_BAD_LENGTH;
        const std::size_t len = std::size_t{r.data[0]} << 8 | r.data[1];
        if (len > r.size - 2) return VEMO_ERR_BAD_LENGTH;
        std::memset(out, 0, 4);
        *length = static_cast<int>(len);
        if (len) std::memcpy(out, r.data + 2, len);
        return 0;
    };
}

// Run once any complete reply arrived, before its echo and status are examined: the first four
// bytes of `out` cleared, so a negative reply or an echo of another command leaves them zero.
inline ReceivedHook clear_head(std::uint8_t* out) {
    return [out] { std::memset(out, 0, 4); };
}

}  // namespace vemo::link
