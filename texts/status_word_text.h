// The meaning of a card's status word (SW1 SW2, ISO 7816-4), shown under every response the
// card pages display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "language.h"

namespace vemo::texts {

// "90 00: Normal processing" / "90 00: 正常处理"; SW2 counts are written out ("61 10: 16 more
// bytes available").  A word outside the standard's groups is "Unknown status word".
std::string status_word_text(std::uint8_t sw1, std::uint8_t sw2, Lang lang);

// The status word of a response of `size` bytes (the last two), or the text for a response too
// short to hold one.
std::string response_status_text(const std::uint8_t* response, std::size_t size, Lang lang);

}  // namespace vemo::texts
