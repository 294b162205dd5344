// Messages for the driver's result codes and the unit's error codes.
#pragma once

#include <string>

#include "language.h"

namespace vemo::texts {

// The message for `code` in `lang`; codes without an entry get the "undefined" text with the
// code printed as a 32-bit hexadecimal number (so -1 shows as FFFFFFFF).
std::string result_text(int code, Lang lang);

}  // namespace vemo::texts
