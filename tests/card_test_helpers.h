// Pieces the card tests share: bytes from hex and text, expected command frames, output buffers
// with guard bytes, cards fed into the unit.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sim/cards/hex.h"
#include "sim_fixture.h"

namespace vemo::test {

// "00 A4 04 00" or "00A40400" to bytes.  Strict: anything but pairs of hex digits (blanks
// between them allowed) fails the test, so a mistyped expectation cannot pass unnoticed.
inline Bytes hex(std::string_view text) {
    auto b = vemo::sim::parse_hex_bytes(std::string(text));
    EXPECT_TRUE(b) << "not hex: \"" << text << "\"";
    return b.value_or(Bytes{});
}

// The bytes of `s` as they are.
inline Bytes ascii(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// `parts` one after the other.
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The command frame without address: STX LENH LENL Cm Pm data ETX BCC (BCC: XOR of all before).
inline Bytes command_frame(std::uint8_t cm, std::uint8_t pm, const Bytes& data = {}) {
    const std::size_t len = data.size() + 2;
    Bytes f{0x02, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len), cm, pm};
    for (auto b : data)
        f.push_back(b);
    f.push_back(0x03);
    std::uint8_t bcc = 0;
    for (auto b : f)
        bcc ^= b;
    f.push_back(bcc);
    return f;
}

// An output buffer of `size` bytes with guard bytes on both sides, all preset to a pattern, so a
// test sees every byte a call wrote (or wrote past).
class Guarded {
  public:
    static constexpr std::size_t kGuard = 16;
    static constexpr std::uint8_t kFill = 0xA5;

    explicit Guarded(std::size_t size) : size_(size), bytes_(size + 2 * kGuard, kFill) {}
    std::uint8_t* get() { return bytes_.data() + kGuard; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[kGuard + i]; }
    Bytes first(std::size_t n) const {
        return Bytes(bytes_.begin() + kGuard, bytes_.begin() + static_cast<long>(kGuard + n));
    }
    // No byte written from offset `from` of the buffer on, nor in the guards.
    bool untouched_from(std::size_t from) const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (bytes_[i] != kFill) return false;
        for (std::size_t i = kGuard + from; i < bytes_.size(); ++i)
            if (bytes_[i] != kFill) return false;
        return true;
    }
    bool untouched() const { return untouched_from(0); }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_;
    Bytes bytes_;
};

// A unit and an open port, with cards to feed.
class CardTest : public SimTest {
  protected:
    // Enables entry `mode` and offers card `id` at the gate; the unit takes it to that mode's
    // stop.  The frames of the entry command are dropped.
    void feed(char mode, const std::string& id) {
        char rec[256] = {};
        ASSERT_EQ(Vemo_EnterCard(handle, use_addr, mac_addr, static_cast<unsigned char>(mode), rec),
                  0);
        control("insert " + id);
        take_frames();
    }
    nlohmann::json state() { return nlohmann::json::parse(sim->control("state")); }
    // The address arguments `feed` uses.
    unsigned char use_addr = 0, mac_addr = 0;
};

}  // namespace vemo::test
