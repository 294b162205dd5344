// What the terminal says of itself in every transaction, named once for the data object lists
// (tlv.cpp) and the field-55 data (flow.cpp).
#pragma once

#include "tlv.h"

namespace vemo::fincard::terminal {

// 95: terminal verification results.
inline constexpr u8 kVerificationResults[5] = {0x80, 0x00, 0x04, 0xE8, 0x00};
// 5F2A and 9F1A: currency 156 (yuan) and country 156 (China), in BCD.
inline constexpr u8 kCurrencyCode[2] = {0x01, 0x56};
inline constexpr u8 kCountryCode[2] = {0x01, 0x56};
// 5F2D: language preference "zh".
inline constexpr u8 kLanguage[2] = {'z', 'h'};
// 9F33: terminal capabilities.  The card is told 20 A1 00: the engine performs no offline data
// authentication, so it claims no security capability and the card does not ask for any.  The
// field-55 data carries 20 A1 E8 instead, the capabilities of the terminal as the issuer's host
// knows it (offline static and dynamic data authentication, card capture, combined
// authentication), which the host checks the cryptogram against.
inline constexpr u8 kCapabilitiesToCard[3] = {0x20, 0xA1, 0x00};
inline constexpr u8 kCapabilitiesToHost[3] = {0x20, 0xA1, 0xE8};
// 9F34: cardholder verification results (no CVM performed).
inline constexpr u8 kCvmResults[3] = {0x3F, 0x00, 0x00};

}  // namespace vemo::fincard::terminal
