// The unit's commands for the contactless cards that share command bytes: "H" serves the Type B
// CPU card, the ISO 15693 tag and the 125 kHz ID card, whichever is in the field.  One module
// owns "G" and "H" and hands each command to the handler of the card it finds.
#pragma once

#include "../cards/iso14443_cpu.h"
#include "../cards/iso15693_tag.h"
#include "unit.h"

namespace vemo::sim {

// ISO 14443 CPU card commands ("G" for Type A, "H" for Type B): activate, answer, PPS, APDU
// (Link byte, 2-byte length, command; the reply opens with the PCB of the card's I-block),
// deselect, halt.
Reply iso14443_command(Iso14443Cpu& chip, const Command& cmd);

// ISO 15693 requests: flags byte, [UID], parameters.  A tag's own error comes back as a negative
// reply carrying 01 and the tag's ISO 15693 error code.
Reply iso15693_command(Iso15693Tag& tag, const Command& cmd);

}  // namespace vemo::sim
