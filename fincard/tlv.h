// Data objects in card answers, data object lists and the terminal data written for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vemo::fincard {

using u8 = std::uint8_t;
using Bytes = std::vector<u8>;

// A value inside the data it was found in.
struct Value {
    const u8* bytes = nullptr;
    int length = 0;
};

// Byte scan for `tag` (0x01..0xFE one byte, 0x0100..0xFFFE two bytes, high byte first) with a
// one-byte length: the first match whose value lies wholly inside the data.
bool find_tag(const u8* data, int length, unsigned tag, Value& value);

// Calls f(tag, asked_length) for every complete entry of a data object list.  A first tag byte
// whose low five bits are all ones starts a two-byte tag; every length is one byte.
template <class F>
void for_each_dol_entry(const u8* list, int length, F&& f) {
    int i = 0;
    while (i < length) {
        unsigned tag = list[i++];
        if ((tag & 0x1F) == 0x1F) {
            if (i >= length) return;
            tag = (tag << 8) | list[i++];
        }
        if (i >= length) return;
        const int asked = list[i++];
        f(tag, asked);
    }
}

// What the terminal answers for the tags of a data object list during one flow.
struct TerminalData {
    u8 transaction_type = 0;
    u8 amount[6] = {};
    u8 unpredictable_number[4] = {};
    u8 response_code[2] = {'0', '0'};  // 8A
    Bytes issuer_authentication;       // 91, only after an online answer
    u8 transaction_date[3] = {};       // the date the last build wrote into 9A
};

// The data for a data object list; reads the local date and time once.
Bytes build_dol(const u8* list, int length, TerminalData& terminal);

// `count` bytes from the operating system's random source; false when it cannot be read.
bool draw_random(u8* out, int count);

// Hexadecimal text (even length, 0-9 A-F a-f) to bytes; false for any other text.
bool hex_to_bytes(const char* text, Bytes& out);

// One BER-TLV data object of a structured walk (multi-byte tags; lengths 1 to 3 bytes).
struct Item {
    unsigned tag = 0;
    Value value;
};
// Walks data object by data object; false when an object runs past the end or is malformed.
bool parse_ber(const u8* data, int length, std::vector<Item>& items);

}  // namespace vemo::fincard
