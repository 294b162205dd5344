#include "ultralight.h"

#include "chip_file.h"

namespace vemo::sim {
namespace {

constexpr std::uint8_t kCascadeTag = 0x88;

// Lock byte 0: bit 0 freezes the OTP lock bit, bit 1 the lock bits of pages 4..9, bit 2 those of
// pages 10..15; bit 3 locks the OTP page, bits 4..7 pages 4..7.  Lock byte 1: pages 8..15.
constexpr std::uint8_t kBlockLockOtp = 0x01, kBlockLock4to9 = 0x02, kBlockLock10to15 = 0x04;
constexpr std::uint8_t kLockOtp = 0x08;

}  // namespace

Ultralight::Ultralight(std::array<std::uint8_t, 7> uid) {
    pages_[0] = {uid[0], uid[1], uid[2],
                 static_cast<std::uint8_t>(kCascadeTag ^ uid[0] ^ uid[1] ^ uid[2])};
    pages_[1] = {uid[3], uid[4], uid[5], uid[6]};
    pages_[2] = {static_cast<std::uint8_t>(uid[3] ^ uid[4] ^ uid[5] ^ uid[6]), 0x48, 0x00, 0x00};
}

std::array<std::uint8_t, 7> Ultralight::uid() const {
    return {pages_[0][0], pages_[0][1], pages_[0][2], pages_[1][0],
            pages_[1][1], pages_[1][2], pages_[1][3]};
}

bool Ultralight::wake() {
    if (state_ == State::Off) return false;
    state_ = State::Active;
    return true;
}

bool Ultralight::refuse() {
    if (state_ != State::Off) state_ = State::Idle;
    return false;
}

bool Ultralight::page_locked(std::size_t page) const {
    const std::uint8_t lock0 = pages_[2][2], lock1 = pages_[2][3];
    if (page == 3) return lock0 & kLockOtp;
    if (page >= 4 && page <= 7) return lock0 & (1u << page);
    if (page >= 8 && page <= 15) return lock1 & (1u << (page - 8));
    return false;
}

bool Ultralight::read(std::size_t page, std::array<std::uint8_t, 16>& out) {
    if (!selected() || page >= kPages) return refuse();
    for (std::size_t i = 0; i < 4; ++i) {
        const Page& p = pages_[(page + i) % kPages];
        std::copy(p.begin(), p.end(), out.begin() + 4 * i);
    }
    return true;
}

bool Ultralight::write(std::size_t page, const Page& data) {
    if (!selected() || page >= kPages || page < 2) return refuse();
    Page& p = pages_[page];
    if (page == 2) {
        // Only the lock bytes take part, and their bits can only be set, except where a
        // block-lock bit has frozen them.
        const std::uint8_t lock0 = p[2], lock1 = p[3];
        std::uint8_t frozen0 = 0, frozen1 = 0;
        if (lock0 & kBlockLockOtp) frozen0 |= kLockOtp;
        if (lock0 & kBlockLock4to9) frozen0 |= 0xF0, frozen1 |= 0x03;
        if (lock0 & kBlockLock10to15) frozen1 |= 0xFC;
        p[2] = lock0 | (data[2] & ~frozen0);
        p[3] = lock1 | (data[3] & ~frozen1);
        return true;
    }
    if (page_locked(page)) return refuse();
    if (page == 3) {
        // One-time programmable: bits once set stay set.
        for (std::size_t i = 0; i < 4; ++i)
            p[i] |= data[i];
        return true;
    }
    p = data;
    return true;
}

std::unique_ptr<Ultralight> Ultralight::from_json(const json& s, std::string& error) {
    chipfile::ByteVec uid, lock, otp;
    if (!chipfile::hex_field(s, "uid", chipfile::exactly(7), chipfile::Need::Required, uid, error))
        return nullptr;
    std::array<std::uint8_t, 7> u{};
    std::copy(uid.begin(), uid.end(), u.begin());
    auto chip = std::make_unique<Ultralight>(u);
    if (!chipfile::hex_field(s, "lock", chipfile::exactly(2), chipfile::Need::Optional, lock,
                             error) ||
        !chipfile::hex_field(s, "otp", chipfile::exactly(4), chipfile::Need::Optional, otp, error))
        return nullptr;
    if (!lock.empty()) chip->pages_[2][2] = lock[0], chip->pages_[2][3] = lock[1];
    if (!otp.empty()) std::copy(otp.begin(), otp.end(), chip->pages_[3].begin());
    chipfile::NumberedRows pages;
    if (!chipfile::numbered_rows(s, "pages", "page", 4, kPages - 1, chipfile::exactly(4), pages,
                                 error))
        return nullptr;
    for (const auto& [n, bytes] : pages)
        std::copy(bytes.begin(), bytes.end(), chip->pages_[n].begin());
    return chip;
}

json Ultralight::save() const {
    const auto u = uid();
    json s;
    s["kind"] = "mifare-ultralight";
    s["uid"] = hex_text(u.data(), u.size());
    s["lock"] = hex_text(pages_[2].data() + 2, 2);
    s["otp"] = hex_text(pages_[3].data(), 4);
    json pages = json::object();
    for (std::size_t p = 4; p < kPages; ++p)
        if (pages_[p] != Page{}) pages[std::to_string(p)] = hex_text(pages_[p].data(), 4);
    s["pages"] = pages;
    return s;
}

namespace {

struct Registration {
    Registration() {
        register_contactless_kind("mifare-ultralight", [](const json& s, std::string& error) {
            return std::unique_ptr<ContactlessChip>(Ultralight::from_json(s, error));
        });
    }
} registration;

}  // namespace
}  // namespace vemo::sim
