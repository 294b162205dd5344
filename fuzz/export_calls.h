// The driver exports the fuzz target reaches, each called with arguments taken from a fixed
// block of input bytes and outputs exactly the sizes the header documents (a write past one is
// caught).  The memory-card writes and authentications are among them.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "driver/api.h"
#include "fuzz_input.h"

namespace vemo::test {

// Bytes of arguments every input carries before the unit's answers.
inline constexpr std::size_t kExportArgBytes = 24;

// The entry that resets a memory card (its first argument byte picks the family), which a host
// calls before the card's other commands.
inline constexpr std::size_t kMemoryCardReset = 10;

using ExportCall = std::function<void(VemoHandle, FuzzInput& args, char* record)>;
const std::vector<ExportCall>& export_calls();

}  // namespace vemo::test
