// What the memory-card chip models share: the outcome of a chip operation, the session reset,
// attempt counters, and the memory images of the card files.
//
// Memory image in a card file: an object of rows, each "ADDR": "HEX", the address in hexadecimal
// and the bytes from there on, e.g. {"0000": "A2131091FFFF", "0020": "00"}.  Bytes no row names
// hold the chip's blank value (FF for EEPROM and flash).  Saving writes 16-byte rows, leaving out
// rows that are entirely blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "card.h"
#include "chip_file.h"

namespace vemo::sim {

using Bytes = std::vector<std::uint8_t>;

// What came of an operation, as the chip behaves; the unit turns it into its reply.
enum class Access {
    Ok,
    OutOfRange,  // address or length outside the chip's memory, or a malformed block
    Denied,      // the access rights forbid it: code not presented, zone locked, byte protected
    Locked,      // the attempts counter is used up: the code can no longer be presented
    Failed,      // a wrong code or key, or a comparison that did not match
};

template <class T>
struct Result {
    Access access = Access::Ok;
    T value{};
    bool ok() const { return access == Access::Ok; }
};

// A synchronous memory chip behind the contacts.  The session (codes presented, modes entered
// from the reader's side) ends with a reset of the chip or when the power goes off.
class MemoryChip : public ContactChip {
  public:
    void power(bool on) override {
        if (!on) reset();
    }
    virtual void reset() = 0;
    // Answer-to-reset the chip sends after a reset (empty when it has none).
    virtual Bytes answer_to_reset() const { return {}; }
    // Name of the model and its session state, for the unit's state report.
    virtual std::string model() const = 0;
    virtual json session() const { return json::object(); }
};

namespace memory {

// Attempt counters: the low `bits` bits of `counter`; every wrong presentation writes the
// lowest remaining 1 to 0, a right one sets them all again.
int attempts_left(std::uint8_t counter, int bits);
std::uint8_t burn_attempt(std::uint8_t counter, int bits);
std::uint8_t full_counter(std::uint8_t counter, int bits);
// A presentation of a code or key against `counter`: Locked with no attempt left; a wrong one
// (`match` false) burns an attempt, Failed; a right one restores them all, Ok.
Access present(std::uint8_t& counter, int bits, bool match);

// True when `length` bytes from `address` lie inside a memory of `size` bytes.
inline bool fits(std::size_t address, std::size_t length, std::size_t size) {
    return address <= size && length <= size - address;
}

// EEPROM writes and erasures of the secure memory chips: every byte of the range must be open
// to the operation (`allowed(address)`), else nothing changes.  A write can only clear bits (the
// byte becomes old AND new); an erasure sets the bytes to FF.
Access gated_write(Bytes& memory, std::size_t address, const Bytes& data,
                   const std::function<bool(std::size_t)>& allowed);
Access gated_erase(Bytes& memory, std::size_t address, std::size_t length,
                   const std::function<bool(std::size_t)>& allowed);

// The protection-memory write of the SLE44xx chips: each byte of `data` is compared with the byte
// of `memory` it names, and only a match sets that byte's protection mark; a mismatch leaves
// that one byte unprotected and the others go on.  The ranges have been checked.
void protect_matching(const Bytes& memory, std::vector<bool>& marks, std::size_t address,
                      const Bytes& data);

// An EEPROM page write: the bytes land in the `page`-byte page that `address` lies in, a byte
// that would pass the page's end wraps to its start (more bytes than the page holds overwrite
// the first ones).  `page_addresses` gives where each of `count` bytes lands, in order.
// `address` lies inside `memory`.
std::vector<std::size_t> page_addresses(std::size_t address, std::size_t count, std::size_t page);
void page_write(Bytes& memory, std::size_t address, const Bytes& data, std::size_t page);

// A code or key of the card file, a hex text of exactly `n` bytes, written over the `n` bytes
// of `image` from `at`: `value` itself (named `what` in the error), or section[key] when the
// section has it (true, and the image untouched, when it does not).
bool put_code(const json& value, const std::string& what, std::size_t n, Bytes& image,
              std::size_t at, std::string& error);
bool load_code(const json& section, const char* key, std::size_t n, Bytes& image, std::size_t at,
               std::string& error);

// Fills `image` (already sized, filled with the blank value) from a memory image's `rows`;
// `what` names them in the error.  Saving writes the rows that are not all `blank`.
bool load_image(const json& rows, const std::string& what, Bytes& image, std::string& error);
json save_image(const Bytes& image, std::uint8_t blank);

// A list of addresses below `limit`, e.g. "protected": [0, 1, 2, 3].
bool load_addresses(const json& section, const char* key, std::size_t limit,
                    std::vector<bool>& marks, std::string& error);
json save_addresses(const std::vector<bool>& marks);

}  // namespace memory
}  // namespace vemo::sim
