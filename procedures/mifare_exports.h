// The driver's exports of the two Mifare One families, S50 (1K) and S70 (4K): the same twelve
// calls on each, so the pages, the command line and the dump work on either through one table.
#pragma once

#include "driver/api.h"

namespace vemo::demo {

struct MifareExports {
    using Plain = int (*)(VemoHandle, unsigned char, unsigned char, char*);
    using Id = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char*, char*);
    using Key = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                        const unsigned char*, char*);
    using Read = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                         unsigned char*, char*);
    using Write = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                          const unsigned char*, char*);
    using ReadRom = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                            unsigned char, unsigned char*, char*);
    using WriteRom = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                             unsigned char, const unsigned char*, char*);
    using Import = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char, unsigned char,
                           char*);

    const char* name;  // "S50", "S70"
    bool four_k;
    Plain detect, halt;
    Id card_id;
    Key load_key;
    Read read;
    Write write, init_value, increment, decrement;
    ReadRom read_rom;
    WriteRom write_rom;
    Import import_key;
};

const MifareExports& mifare_exports(bool four_k);

}  // namespace vemo::demo
