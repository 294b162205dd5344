// Reading a whole Mifare One card into an image, and writing an image back, on the driver: the
// one rule the S50 / S70 pages and `vemo mifare` follow.  Every sector that opens is read; what
// is not read is listed with its reason, and the image says which bytes it knows; a write-back
// writes only bytes the image knows, a trailer only with both its keys and its access bits.
#pragma once

#include <functional>
#include <vector>

#include "link.h"
#include "mifare_exports.h"
#include "mifare_image.h"

namespace vemo::demo {

// Why a sector, or a block of it, is not in the image or not on the card.
struct MifareProblem {
    enum class Kind {
        // Dump.
        NoKeyOpens,    // no key authenticates the sector (`result`: the card's last answer)
        ReadRefused,   // the card refused to read `block` with every key that opens the sector
        KeyANotFound,  // only key B opened the sector: key A is not known
        KeyBNotFound,  // the access bits hide key B and no key given is key B
        // Write-back: what the image does not know is not written.
        NotInImage,             // `block` (-1: every data block of the sector) not all known
        TrailerKeyANotKnown,    // the trailer's key A
        TrailerAccessNotKnown,  // the trailer's access bits
        TrailerKeyBNotKnown,    // the trailer's key B
        // Write-back on the card.
        WriteRefused,      // the card refused to write `block` with every key that opens it
        KeyADoesNotOpen,   // the trailer was written, and its key A does not open the sector
        KeyBDoesNotOpen,   // the same for its key B, where the access bits hide key B
        AccessBitsDiffer,  // the trailer was written, and the card holds other access bits
    };
    Kind kind;
    int sector;
    int block = -1;  // within the sector
    int result = 0;  // the card's answer that caused it, where one did

    bool operator==(const MifareProblem&) const = default;
};

// One line for `problem`.  `hex_numbers`: sectors and blocks as two hexadecimal digits, as the
// pages list them; otherwise in decimal, as the command line takes them.
Text mifare_problem_text(const MifareProblem& problem, bool hex_numbers);

// Each call's communication record, as the front end keeps them.
using MifareRecordSink = std::function<void(const char* record)>;

struct MifareDump {
    // Not 0: the card was not found or was lost (the answer to its detection or serial number),
    // or the line failed; the image then holds what was read until then.
    int result = 0;
    std::vector<std::uint8_t> serial;
    MifareImage image;
    std::vector<MifareProblem> problems;  // sector by sector
};

// Detects the card and reads its serial number, then opens each sector with `keys` in turn as
// key A, and as key B where key A leaves a block unread or key B hidden, and reads every block
// the keys allow.  Each trailer gets the keys that opened its sector.
MifareDump mifare_dump(const MifareExports& calls, const Link& link,
                       const std::vector<MifareKey>& keys, const MifareRecordSink& record);

// Whether the dump's image is whole, and if not the sectors that are missing bytes, with why.
std::vector<Text> mifare_dump_summary(const MifareDump& dump, bool hex_numbers);

// What a write-back writes: absolute blocks in order, each sector's trailer after its data
// blocks, never the maker's block.
struct MifareWritePlan {
    std::vector<int> blocks;
    int data_blocks = 0;
    int trailers = 0;
    std::vector<MifareProblem> skipped;  // left out: the image does not know them
    // A trailer to be written whose access bits are malformed (they would block the sector for
    // good): nothing is to be written.  -1 when there is none.
    int malformed_sector = -1;
};
MifareWritePlan mifare_write_plan(const MifareImage& image, bool with_trailers);

// The keys and access bits the plan's trailers write, one line for the sectors that share them.
std::vector<Text> mifare_trailer_lines(const MifareImage& image, const MifareWritePlan& plan,
                                       bool hex_numbers);

struct MifareWriteBack {
    int result = 0;  // not 0: the line failed or the card was lost; what came before was written
    int written = 0;
    std::vector<MifareProblem> problems;
};

// Writes the plan's blocks.  A sector is opened with the image's own keys and then `keys`, each
// as key A and then as key B; a key whose write the card refuses gives way to the next one that
// opens the sector.  A written trailer is checked: its key A opens the sector, the card holds its
// access bits, and its key B opens the sector where the access bits hide key B.
MifareWriteBack mifare_write_back(const MifareExports& calls, const Link& link,
                                  const MifareImage& image, const MifareWritePlan& plan,
                                  const std::vector<MifareKey>& keys,
                                  const MifareRecordSink& record);

}  // namespace vemo::demo
