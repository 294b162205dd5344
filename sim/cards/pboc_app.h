// The payment application of a PBOC debit or credit card: GET PROCESSING OPTIONS, GENERATE AC,
// GET DATA and the transaction log, on the DF of the application (apdu_engine.h).  The records,
// the FCI with its PDOL and the log file are the DF's own files; this application adds the
// commands and the card's transaction state.
//
// Card file section, on the application's DF:
//   "application": {
//     "kind": "pboc",
//     "aip": "18 00",                      application interchange profile: no bit for offline
//                                          data authentication or issuer authentication
//     "afl": "08 01 01 00 10 01 02 00",    application file locator (SFI x 8, first, last, count)
//     "ac_key": "16 bytes",                the card's application cryptogram key (two-key 3DES)
//     "atc": 0,                            application transaction counter (counts up, saved)
//     "last_online_atc": 0,                9F13, the counter of the last online transaction
//     "pin": "123456",                     the offline PIN, 4 to 12 digits; without it the
//                                          card has no offline PIN (no VERIFY, no 9F17)
//     "pin_try_limit": 3,                  1..15 (default 3)
//     "pin_tries": 3,                      9F17, the PIN try counter: the tries left (default
//                                          the limit; saved).  Once it is 0 only the issuer
//                                          sets it back, here by writing the card file
//     "ec_balance": "00 00 00 01 00 00",   9F79, electronic-cash balance, 12 BCD digits
//     "ec_balance_limit": "...",           9F77
//     "ec_single_limit": "...",            9F78, single-transaction limit
//     "log_entry": "0B 0A",                9F4D: SFI of the log file in this DF, its records
//     "log_format": "9A 03 9F 21 03 ..."   9F4F: the data object list of one log record
//   }
// The PDOL is the 9F38 of the DF's FCI; CDOL1 and CDOL2 are the 8C and 8D of its records.
//
// GET PROCESSING OPTIONS (80 A8 00 00, data 83 L with the PDOL's data, L its whole length) counts
// the ATC up and answers format 1: 80 (AIP, AFL); once per selection, a second one is 69 85.
// VERIFY (00 20 00 80 08, a plaintext PIN block of format 2: 2N, the N digits, F filler, as
// 26 12 34 56 FF FF FF FF) checks the offline PIN: 90 00, and the counter back to its limit; a
// wrong PIN counts a try, 63 Cx with x tries left (63 C0 for the last); with none left the PIN
// is blocked, 69 83.  A block that is not of format 2 is 6A 80 and costs no try; Lc other than
// 8 is 67 00; P1 P2 other than 00 80 (an enciphered PIN, 88) is 6A 86.
// The application has no INTERNAL or EXTERNAL AUTHENTICATE: its AIP may advertise cardholder
// verification (offline plaintext PIN, the terminal's online PIN or signature) and terminal risk
// management, never SDA, DDA, CDA or issuer authentication.
// GENERATE AC (80 AE P1 00 with the CDOL1 data, then with the CDOL2 data) answers format 1: 80
// (CID, ATC, AC, issuer application data).  The first asks for an AAC (P1 00) or a TC or ARQC
// (40, 80): the card goes online and gives an ARQC.  The second, after an ARQC, gives a TC (P1
// 40) or an AAC (P1 00); a TC only when the authorisation response code of its data (8A, when
// CDOL2 has it) is an approval (00, 10, 11), an AAC otherwise.  A transaction that ends with a
// TC or an AAC is written to the log (newest record first, the oldest dropped when the file is
// full): each log-format item from the GENERATE AC data, 9F36 the ATC, others zeros.
//
// The application cryptogram: session key SK = diversify(ac_key, 00 00 00 00 00 00 ATC) (the left
// half 3DES-encrypts the eight bytes, the right half their complement; des.h), then
// AC = ISO/IEC 9797-1 MAC algorithm 3 with padding method 2 under SK over the GENERATE AC data,
// the ATC and the four CVR bytes of the issuer application data.
// Issuer application data (19 bytes): 07 01 01 03 CVR1 CVR2 00 01 0A and ten zero bytes; CVR1
// tells the cryptograms: bits 6-5 the first (00 AAC, 10 ARQC), bits 8-7 the second (00 AAC, 01
// TC, 10 none yet), and the offline PIN of this transaction: bit 3 verified, bit 2 failed (the
// last VERIFY wrong or blocked); CVR2 bit 7: the PIN try limit exceeded (no tries left).
#pragma once

#include <cstdint>

#include "des.h"

namespace vemo::sim::pboc {

// The application cryptogram as the card computes it (what an issuer checks an ARQC with).
crypto::Block application_cryptogram(const crypto::Key& ac_key, std::uint16_t atc,
                                     const crypto::Bytes& generate_ac_data,
                                     const std::uint8_t (&cvr)[4]);

}  // namespace vemo::sim::pboc
