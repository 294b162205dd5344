// The card movement commands as library calls, made from the entry mode or target position
// byte, for the pages' command buttons.
#pragma once

#include "demo/shell/shell.h"

namespace vemo::demo {

// Lets a card in at the gate in entry mode `mode` ('0' refuses cards).
LibraryCall enter_card(unsigned char mode);
// Moves the card to position `to` ('3' ejects it to the gate, '4' retrieves it).
LibraryCall move_card(unsigned char to);

}  // namespace vemo::demo
