// Mifare UltraLight chips: 16 pages of 4 bytes.  Pages 0 to 2 hold the 7-byte serial number with
// its two check bytes (and page 2 the lock bytes), page 3 is one-time programmable, pages 4 to 15
// are user memory that the lock bits turn read-only page by page.
//
// Card file section: {"kind": "mifare-ultralight", "uid": "7 bytes", "lock": "2 bytes",
//                     "otp": "4 bytes", "pages": {"4": "4 bytes", ...}}
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "card.h"

namespace vemo::sim {

class Ultralight : public ContactlessChip {
  public:
    using Page = std::array<std::uint8_t, 4>;
    static constexpr std::size_t kPages = 16;

    explicit Ultralight(std::array<std::uint8_t, 7> uid);
    static std::unique_ptr<Ultralight> from_json(const json& section, std::string& error);
    json save() const override;

    std::uint8_t type_code() const override { return 0x30; }
    void field(bool present) override { state_ = present ? State::Idle : State::Off; }
    void detected() override { wake(); }

    std::array<std::uint8_t, 7> uid() const;
    // Request-all, anticollision (both cascade levels) and select.
    bool wake();
    bool selected() const { return state_ == State::Active; }
    void halt() {
        if (selected()) state_ = State::Halted;
    }
    // READ: the four pages from `page` on, wrapping from page 15 to page 0.  A refusal (NAK)
    // sends the chip back to the idle state.
    bool read(std::size_t page, std::array<std::uint8_t, 16>& out);
    // WRITE of one page, as the lock bits and the one-time-programmable rules allow.
    bool write(std::size_t page, const Page& data);

  private:
    enum class State { Off, Idle, Active, Halted };
    bool refuse();
    bool page_locked(std::size_t page) const;

    std::array<Page, kPages> pages_{};
    State state_ = State::Off;
};

}  // namespace vemo::sim
