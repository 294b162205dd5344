// Texts of the host's PC/SC readers, shared by the operators' program and the command line: what a
// user can do about a failed PC/SC call, and the protocol of a connection.
#pragma once

#include <string>

#include "language.h"

namespace vemo::texts {

// What a failed PC/SC call most likely means for the user.
enum class PcscHint {
    None,
    NoLibrary,     // libpcsclite is not installed
    NoService,     // pcscd is not running
    NoReader,      // pcscd knows no reader
    ReaderGone,    // the chosen reader is no longer there
    NoCard,        // the reader holds no card
    CardRemoved,   // the card left the reader during the session
    NoAnswer,      // an exchange failed: the card or reader stopped answering
    CardReset,     // another program reset the card
    NotConnected,  // no card session is open
    NotAnswering   // pcscd took a call and gives no answer (stopped or hung)
};

// The hint's sentence; empty for None.
const char* pcsc_hint_text(PcscHint hint, Lang lang);

// "T=0", "T=1", or "protocol 0x..." for another one (the PC/SC protocol value).
std::string pcsc_protocol_text(unsigned long protocol);

}  // namespace vemo::texts
