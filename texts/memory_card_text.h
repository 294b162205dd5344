// Texts of the memory-card pages shared by the operators' program and the command line: the
// storage-area lists of the AT88SC102 and AT88SC1604 cards and the AT88SC1608 fuse report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "language.h"

namespace vemo::texts {

// One entry of a storage-area list: its name and the address and length texts the page puts
// into its boxes (hexadecimal, as shown).
struct MemoryArea {
    Pair name;
    const char* address;
    const char* length;
};

struct AreaList {
    const MemoryArea* areas;
    std::size_t count;
};

AreaList at88sc102_areas();
// `equal_zones`: the card with four equal application zones; otherwise the unequal one.
AreaList at88sc1604_areas(bool equal_zones);

// The AT88SC1608 fuse report: one entry per fuse in the order FAB, CMA, PER; byte '0' gives the
// fused entry, '1' the unfused one, any other byte no entry.  Entries end in "\r\n\r\n".
std::string fuse_report(std::uint8_t fab, std::uint8_t cma, std::uint8_t per, Lang lang);

}  // namespace vemo::texts
