// The program-wide connection state every page's command uses.
#pragma once

#include <cstdint>

#include "driver/api.h"
#include "procedures/link.h"
#include "texts/language.h"

namespace vemo::demo {

using vemo::texts::Lang;

struct ConnectionState {
    VemoHandle handle = nullptr;  // NULL while closed
    int address_mode = 0;         // UseAddr
    std::uint8_t address = 0;     // MacAddr 0..7, shown as "30" + address
    int english = 0;              // 0 Chinese, 1 English
    int auto_detect = 0;          // the auto-detect tick of the port settings dialog
    unsigned speed = 0;           // bit/s

    Lang lang() const { return english ? Lang::English : Lang::Chinese; }
    Link link() const { return {handle, static_cast<std::uint8_t>(address_mode ? 1 : 0), address}; }
};

// The device number as the program prints it: 30 + address.
inline int device_number(std::uint8_t address) {
    return 30 + address;
}

}  // namespace vemo::demo
