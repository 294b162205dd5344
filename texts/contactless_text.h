// Texts of the contactless cards shared by the operators' program and the command line: the
// ISO 15693 card error texts and the system information of a 15693 tag.
#pragma once

#include <cstdint>
#include <string>

#include "language.h"

namespace vemo::texts {

// The text of an ISO 15693 card error code (the part of a result above VEMO_ISO15693_ERROR_BASE).
std::string iso15693_error_text(std::uint8_t code, Lang lang);

// The message for a result of the ISO 15693 family: from VEMO_ISO15693_ERROR_BASE (256) on a card
// error, else the common result texts.
std::string iso15693_result_text(int result, Lang lang);

// The 15 bytes of a tag's system information: flags, UID, DSFID, AFI and the three further bytes,
// one per line ("\r\n").
std::string iso15693_info_text(const std::uint8_t* info, Lang lang);

}  // namespace vemo::texts
