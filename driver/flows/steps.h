// What the application flows share: one T=0 APDU at the contact station with its answer kept in
// a local buffer, the record their commands write into and nobody reads, and the result rule
// (0 success, 1 the card answered with another status, else the failing command's result).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "../api.h"
#include "../link/port_registry.h"

namespace vemo::flows {

constexpr int kUnexpectedStatus = 1;

// Held by a flow across all its commands, so no other thread's command comes between them.
using FlowLock = std::lock_guard<std::recursive_mutex>;
inline std::recursive_mutex& flow_lock() {
    return link::command_lock();
}

// The communication record of a flow's commands: as large as any command writes, then dropped.
class DiscardedRecord {
  public:
    DiscardedRecord() : text_(new char[VEMO_RECORD_MAX]) { text_[0] = '\0'; }
    char* get() { return text_.get(); }

  private:
    std::unique_ptr<char[]> text_;
};

// A card's answer to one APDU: response data and SW1 SW2, as the APDU export delivered them.
struct CardAnswer {
    // What Vemo_CpuT0Apdu may write: its documented response buffer.
    static constexpr std::size_t kCapacity = 300;

    std::uint8_t bytes[kCapacity] = {};
    int length = 0;

    // The response without its status word.
    int data_length() const { return length >= 2 ? length - 2 : 0; }
    bool ends_with(std::uint8_t sw1, std::uint8_t sw2) const {
        return length >= 2 && bytes[length - 2] == sw1 && bytes[length - 1] == sw2;
    }
    bool ends_9000() const { return ends_with(0x90, 0x00); }
    // Bytes `at` and `at` + 1 (inside the response) are SW1 SW2.
    bool status_at(int at, std::uint8_t sw1, std::uint8_t sw2) const {
        return at >= 0 && at + 1 < length && bytes[at] == sw1 && bytes[at + 1] == sw2;
    }
};

// The address arguments of a flow export.
struct Reader {
    VemoHandle handle;
    unsigned char use_addr;
    unsigned char mac_addr;
};

// One T=0 APDU at the contact station: the APDU export's result.
template <std::size_t N>
int t0_apdu(const Reader& reader, DiscardedRecord& record, const std::uint8_t (&apdu)[N],
            CardAnswer& answer) {
    answer.length = 0;
    return Vemo_CpuT0Apdu(reader.handle, reader.use_addr, reader.mac_addr, static_cast<int>(N),
                          apdu, answer.bytes, &answer.length, record.get());
}

// One T=0 APDU whose answer must pass `expected`: the command's failure, else 1 when the card's
// answer is not the expected one, else 0.
template <std::size_t N, class Check>
int t0_step(const Reader& reader, DiscardedRecord& record, const std::uint8_t (&apdu)[N],
            CardAnswer& answer, Check expected) {
    const int rc = t0_apdu(reader, record, apdu, answer);
    if (rc != 0) return rc;
    return expected(answer) ? 0 : kUnexpectedStatus;
}

inline bool ends_9000(const CardAnswer& a) {
    return a.ends_9000();
}

inline void pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace vemo::flows
