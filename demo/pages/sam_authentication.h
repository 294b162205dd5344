// The terminal's authentication to a social-security card with the security module (SAM) in the
// selected SIM slot: activate the card, select its application, take its challenge, let the
// module derive the card's process key and encrypt the challenge, and present the cryptogram
// with EXTERNAL AUTHENTICATE.  Each step runs only when the one before ended in 90 00.
//
// The key-derivation data belong to the deployment of the modules; this program uses
//   card ID    the last eight historical bytes of the card's answer-to-reset,
//   area code  "310100", letters "SH".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/shell/connection.h"

namespace vemo::demo {

inline constexpr char kSamAreaCode[] = "310100";
inline constexpr char kSamLetters[] = "SH";

enum class AuthStep {
    Activate,      // CPU card activation
    SelectApp,     // SELECT of the social-security application
    Challenge,     // SIM activation and GET CHALLENGE
    DeriveKey,     // module: SELECT DF01 and key derivation
    Encrypt,       // module: encryption of the challenge
    Authenticate,  // EXTERNAL AUTHENTICATE
};

struct AuthOutcome {
    int rc = 0;           // a library call's failure (then `step` is the one it ended)
    bool passed = false;  // every step answered 90 00
    AuthStep step = AuthStep::Activate;  // the step that ended the sequence
    std::string record;                  // the communication records of every call, in order
};

// Runs the sequence on `link`; `record_limit` bounds the joined records (NUL excluded).
AuthOutcome run_sam_authentication(const Link& link, std::size_t record_limit);

// The historical bytes of an answer-to-reset (ISO 7816-3); nullopt when it is cut short.
std::optional<std::vector<std::uint8_t>> atr_historical_bytes(const std::uint8_t* atr,
                                                              std::size_t size);

}  // namespace vemo::demo
