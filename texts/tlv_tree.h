// The one BER-TLV reader of the displays (the R-APDU views and the command line's listings):
// the data as a tree, constructed objects holding their inner objects, and data that breaks the
// encoding described by where and how it breaks.  Tags of up to four bytes, lengths in the short
// form or with one to three length bytes (81, 82, 83).  Nothing here reads outside the given
// bytes, however the lengths inside them lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "language.h"

namespace vemo::texts {

struct TlvNode {
    unsigned tag = 0;          // one to four tag bytes, first byte highest
    std::size_t offset = 0;    // of the tag's first byte in the data
    std::size_t length = 0;    // of the value
    bool constructed = false;  // bit 6 of the first tag byte
    std::vector<std::uint8_t> value;
    std::vector<TlvNode> children;  // a constructed object's inner objects
};

enum class TlvBreak {
    None,
    TagCut,      // the data ends inside a tag
    TagTooLong,  // more than four tag bytes
    LengthCut,   // the data ends before or inside a length
    LengthForm,  // indefinite length (80) or more than three length bytes
    ValueCut,    // the value runs past the end of its container
    TooDeep,     // constructed objects nested beyond kMaxTlvDepth
};

inline constexpr int kMaxTlvDepth = 16;

struct TlvTree {
    std::vector<TlvNode> nodes;  // the objects read before any break, nested as they stand
    TlvBreak broken = TlvBreak::None;
    std::size_t break_offset = 0;  // where the object that breaks starts
    unsigned break_tag = 0;        // its tag, when it was read
    std::size_t needed = 0;        // ValueCut: the bytes its length announces
    std::size_t left = 0;          // ValueCut: the bytes there are
    bool ok() const { return broken == TlvBreak::None; }
};

// Reads `data` as a list of BER-TLV objects.  00 and FF bytes before, between and after
// objects (at any level) are padding and skipped, as cards write them over erased objects.
TlvTree parse_tlv_tree(const std::uint8_t* data, std::size_t size);

// "TLV data breaks at byte 12 (tag 9F38): the length announces 24 bytes, 10 are left" and the
// like; empty for a tree that does not break.
std::string tlv_break_text(const TlvTree& tree, Lang lang);

// The tag as its hexadecimal bytes: "9F38".
std::string tlv_tag_hex(unsigned tag);

// The value of a text object (DF name, application label, preferred name, cardholder name,
// language preference, merchant name) as its characters when all are printable ASCII; empty
// otherwise (an application's DF name is mostly its binary identifier).
std::string tlv_value_text(const TlvNode& node);

}  // namespace vemo::texts
