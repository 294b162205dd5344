// The engine's way to the card: the registered callbacks behind Exchange, PowerOn and PowerOff,
// each traced to the host's log callback.
#pragma once

#include <cstdint>
#include <string>

#include "api.h"

namespace vemo::fincard {

using u8 = std::uint8_t;

constexpr int kFailed = FINCARD_FAILED;
constexpr int kBadArgument = FINCARD_BAD_ARGUMENT;
constexpr int kSelectFailed = FINCARD_SELECT_FAILED;
constexpr int kNoCallback = FINCARD_NO_CALLBACK;

// Every response buffer handed to the APDU callback; the callback is not told its size.
constexpr int kResponseCapacity = 1024;
// The answer-to-reset buffer handed to the power-on callback.
constexpr int kAtrCapacity = 1024;

// One card response.  `length` never exceeds the buffer, whatever the callback reports.
struct Response {
    u8 bytes[kResponseCapacity];
    int length = 0;

    bool ends_9000() const {
        return length >= 2 && bytes[length - 2] == 0x90 && bytes[length - 1] == 0x00;
    }
    // The response without its status word.
    int data_length() const { return length >= 2 ? length - 2 : 0; }
};

bool logging();
void log(const char* source, int level, const std::string& text);

// The callback's result as the engine reports it: its low 8 bits, 0xFF when those are 0 but the
// result is not.
int kept_result(int callback_result);

int exchange(const u8* send, int send_len, Response& response);
int power_on();
int power_off();

}  // namespace vemo::fincard
