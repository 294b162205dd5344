// Reading hexadecimal input fields two characters at a time.
#pragma once

#include <QString>
#include <cstdint>

namespace vemo::demo {

// The byte of a text of up to two hexadecimal digits.  Empty gives 0; a single hexadecimal
// digit is rewritten in place with a leading 0; the first two characters are made upper case
// in place; a first or second character that is not a hexadecimal digit gives 0.  Characters
// after the second are ignored.
std::uint8_t hex_pair_to_byte(QString& text);

}  // namespace vemo::demo
