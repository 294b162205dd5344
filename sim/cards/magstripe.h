// A magnetic stripe recorded as ISO/IEC 7811-2 prescribes, and the decoding a read head does.
//
// Track 1 holds alphanumeric characters (0x20..0x5F) of 6 bits plus odd parity, between the
// start sentinel "%" and the end sentinel "?"; tracks 2 and 3 numeric characters (0x30..0x3F) of
// 4 bits plus odd parity between ";" and "?".  The end sentinel is followed by the LRC character
// (the exclusive or of all characters' data bits, with a parity bit of its own).  Bits are
// recorded least significant first, with clocking zeros before and after the data.
//
// Card file section:
//   "stripe": {"track1": "B6222...^NAME/X^2512...",           text between the sentinels
//              "track2": {"text": "6222...=2512...", "condition": "parity"},
//              "track3": {"condition": "blank"}}               (an absent track is blank too)
// Conditions: "ok", "blank", and the recording faults "ss", "es", "parity", "lrc" (a damaged
// start sentinel, a recording that stops before the end sentinel, one character with a wrong
// parity bit, a wrong LRC).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "card.h"

namespace vemo::sim {
namespace iso7811 {

// The per-track status a read reports.
enum class Status : std::uint8_t {
    Ok = 0x60,
    StartSentinel = 0x61,
    EndSentinel = 0x62,
    Parity = 0x63,
    Lrc = 0x64,
    Blank = 0x65,
};

enum class Condition { Ok, Blank, StartSentinel, EndSentinel, Parity, Lrc };

using Bits = std::vector<bool>;

// Characters between the sentinels a track holds at most (79, 40 and 107 with SS, ES and LRC).
std::size_t capacity(int track);
// Whether `c` can be recorded inside track `track` (1..3); the sentinels cannot.
bool recordable(int track, char c);

// What a head reads from track `track` recorded with `text` and `condition`: clocking zeros,
// the characters, clocking zeros; empty for a blank track.
Bits record(int track, const std::string& text, Condition condition);

struct Decoded {
    Status status = Status::Blank;
    std::string text;  // the characters between the sentinels, when Ok
};
// The head's decoding of a bit stream of track `track`.
Decoded decode(int track, const Bits& bits);

// Eight bits to a byte, the first bit in the least significant place; a last partial byte is
// filled with zeros.
std::vector<std::uint8_t> pack(const Bits& bits);

}  // namespace iso7811

class MagStripe : public CardPart {
  public:
    static std::unique_ptr<CardPart> from_json(const json& section, std::string& error);
    json save() const override;

    // The bit stream of track 1..3 as the head reads it.
    iso7811::Bits bits(int track) const;

  private:
    struct Track {
        std::string text;
        iso7811::Condition condition = iso7811::Condition::Blank;
    };
    std::array<Track, 3> tracks_;
    json other_ = json::object();  // saved as an object even when every track is blank
};

}  // namespace vemo::sim
