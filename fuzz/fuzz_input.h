// The fuzzer's bytes taken in order: arguments first, then whatever the scripted side needs.
// Reads past the end give zeros, so every input, however short, runs to the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemo::test {

using Bytes = std::vector<std::uint8_t>;

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::size_t left() const { return empty() ? 0 : size_ - pos_; }
    std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    unsigned word() { return (unsigned{byte()} << 8) | byte(); }
    // `n` bytes (zeros past the end).
    Bytes bytes(std::size_t n) {
        Bytes out(n, 0);
        for (auto& b : out)
            b = byte();
        return out;
    }
    // Everything not yet taken.
    Bytes rest() { return bytes(left()); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace vemo::test
