// How the reply data of the contactless families land in the caller's buffers.  Every output
// has a size the header states; a reply that would not fit it, or that lacks bytes the output
// needs, is refused with -109 and nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../link/transaction.h"

namespace vemo::cards {

// Exactly `n` leading reply data bytes to `out`; a shorter reply is refused.
inline link::PositiveHandler copy_reply_prefix(std::uint8_t* out, std::size_t n) {
    return [out, n](const link::ReplyView& r) {
        if (r.size < n) return VEMO_ERR_BAD_LENGTH;
        std::memcpy(out, r.data, n);
        return 0;
    };
}

}  // namespace vemo::cards
