// The communication record: the text a command leaves in the caller's CommRecord.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemo::link {

// Writes lines "TX: " / "RX: ", each byte as "%02X ", then "\r\n".  The first line of a command
// replaces the old content (start), later lines are appended.  Never writes more than
// VEMO_RECORD_MAX bytes, NUL included; a line that does not fit is cut.  A NULL buffer records
// nothing.
class Record {
  public:
    explicit Record(char* buffer) : buf_(buffer) {}

    void start(const char* tag, const std::uint8_t* bytes, std::size_t n);
    void append(const char* tag, const std::uint8_t* bytes, std::size_t n);

  private:
    void put(char c);

    char* buf_;
    std::size_t len_ = 0;
    bool started_ = false;
};

}  // namespace vemo::link
