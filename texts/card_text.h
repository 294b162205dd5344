// Texts and decoders of the card pages shared by the desktop program and the command line: the
// magnetic tracks (the walk of a read's track data, per-track statuses, bit strings) and the
// CPU / SIM card type of an activation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "language.h"

namespace vemo::texts {

// The tracks a selection "0".."6" reads, in reply order; empty for any other byte.
std::vector<int> selected_tracks(unsigned char selection);

// One track of a read's data.
struct TrackField {
    int track = 0;            // 1..3
    std::uint8_t status = 0;  // 0x60 read correctly, 0x61..0x65 the error / blank statuses
    const std::uint8_t* data = nullptr;  // the field, `size` bytes
    std::size_t size = 0;
};

// Walks the track data of a read of `selection` (`len` bytes: a status/length pair per track,
// then the fields).  The tracks come in ascending order.  A header or field reaching past `len`
// ends the walk: the tracks before it are returned and `complete` (when given) is false.
std::vector<TrackField> walk_tracks(unsigned char selection, const std::uint8_t* data,
                                    std::size_t len, bool* complete = nullptr);

// The text shown for a track whose status is not 0x60: "Error Code: 0x61, SS Error" ...
// "Code Info: 0x65, Blank Track"; empty for 0x60 and for undefined statuses.
std::string track_status_text(std::uint8_t status, Lang lang);
// The same for the manual read, whose English blank text for track 2 of a three-track read is
// "Code Info: 0x65, Blank  Track" (two blanks).
std::string manual_read_status_text(unsigned char selection, int track, std::uint8_t status,
                                    Lang lang);
// A status in words for listings: "read", "SS error", "ES error", "parity error", "LRC error",
// "blank", or "undefined status 0x.." (English).
std::string track_status_words(std::uint8_t status);

// Eight characters per byte, "1" for a set bit, least significant bit first.
std::string bits_text(const std::uint8_t* data, std::size_t size);

// The type line of a successful activation: "Cpu card Type = 0x30 T =0 Cpu Card" (`sim`: "Sim
// card Type = ..."); empty for a type other than 0x30 and 0x31.
std::string activation_type_text(std::uint8_t type, bool sim, Lang lang);

// The card number of a bank-card read as the CPU card page shows it, from the track-2
// equivalent data (`size` bytes, as the read reports its length): the n digits before the
// separator D, the first n / 2 bytes as two hexadecimal digits each with a blank after every
// second byte, then for an odd n the high nibble of the next byte ("6222 5801 2345 6789 017").
// Data without a separator is shown whole in the same layout, so no digit is ever left out.
std::string bank_card_number_text(const std::uint8_t* data, std::size_t size);

}  // namespace vemo::texts
