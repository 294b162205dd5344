#include "sle44xx.h"

namespace vemo::sim {
namespace {

bool counter_field(const json& s, int most, std::uint8_t& counter, std::string& error) {
    if (!s.contains("error_counter")) return true;
    if (!s["error_counter"].is_number_unsigned() || s["error_counter"].get<int>() > most) {
        error = "\"error_counter\" is the number of attempts left, 0.." + std::to_string(most);
        return false;
    }
    // Attempts left as the chip keeps them: one 1 bit per attempt, from the lowest bit up.
    counter = static_cast<std::uint8_t>((1u << s["error_counter"].get<int>()) - 1u);
    return true;
}

}  // namespace

// ---- SLE4442 ----

std::unique_ptr<ContactChip> Sle4442::from_json(const json& s, std::string& error) {
    auto chip = std::make_unique<Sle4442>();
    chip->mem_[0] = 0xA2, chip->mem_[1] = 0x13, chip->mem_[2] = 0x10, chip->mem_[3] = 0x91;
    if (s.contains("memory") && !memory::load_image(s["memory"], "memory", chip->mem_, error))
        return nullptr;
    if (s.contains("protected")) {
        if (!memory::load_addresses(s, "protected", kProtectable, chip->protected_, error))
            return nullptr;
    } else {
        for (std::size_t i = 0; i < 4; ++i)
            chip->protected_[i] = true;
    }
    if (!memory::load_code(s, "psc", 3, chip->psc_, 0, error)) return nullptr;
    if (!counter_field(s, 3, chip->counter_, error)) return nullptr;
    return chip;
}

json Sle4442::save() const {
    return {{"kind", "sle4442"},
            {"memory", memory::save_image(mem_, 0xFF)},
            {"protected", memory::save_addresses(protected_)},
            {"psc", hex_text(psc_, "")},
            {"error_counter", attempts()}};
}

json Sle4442::session() const {
    return {{"psc_presented", verified_}, {"attempts_left", attempts()}};
}

Result<Bytes> Sle4442::read(std::size_t address, std::size_t length) const {
    if (!memory::fits(address, length, kSize)) return {Access::OutOfRange, {}};
    return {Access::Ok, Bytes(mem_.begin() + static_cast<long>(address),
                              mem_.begin() + static_cast<long>(address + length))};
}

Access Sle4442::write(std::size_t address, const Bytes& data) {
    if (!memory::fits(address, data.size(), kSize)) return Access::OutOfRange;
    if (!verified_) return Access::Denied;
    // The chip takes the bytes one update at a time: a protected byte keeps its value, the
    // others of the same write change.
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::size_t a = address + i;
        if (a >= kProtectable || !protected_[a]) mem_[a] = data[i];
    }
    return Access::Ok;
}

Bytes Sle4442::protection() const {
    Bytes out(kProtectable);
    for (std::size_t i = 0; i < kProtectable; ++i)
        out[i] = protected_[i] ? 0x00 : 0x01;
    return out;
}

Access Sle4442::protect(std::size_t address, const Bytes& data) {
    if (!memory::fits(address, data.size(), kProtectable)) return Access::OutOfRange;
    if (!verified_) return Access::Denied;
    memory::protect_matching(mem_, protected_, address, data);
    return Access::Ok;
}

Bytes Sle4442::security() const {
    if (verified_) return {counter_, psc_[0], psc_[1], psc_[2]};
    return {counter_, 0x00, 0x00, 0x00};
}

Access Sle4442::verify(const Bytes& psc) {
    verified_ = false;
    // A locked card says so whatever it is given.
    if (psc.size() != psc_.size()) return attempts() == 0 ? Access::Locked : Access::OutOfRange;
    const Access a = memory::present(counter_, 3, psc == psc_);
    verified_ = a == Access::Ok;
    return a;
}

Access Sle4442::change_psc(const Bytes& psc) {
    if (psc.size() != psc_.size()) return Access::OutOfRange;
    if (!verified_) return Access::Denied;
    psc_ = psc;
    return Access::Ok;
}

// ---- SLE4428 ----

std::unique_ptr<ContactChip> Sle4428::from_json(const json& s, std::string& error) {
    auto chip = std::make_unique<Sle4428>();
    if (s.contains("memory") && !memory::load_image(s["memory"], "memory", chip->mem_, error))
        return nullptr;
    if (!memory::load_addresses(s, "protected", kSize, chip->protected_, error)) return nullptr;
    if (!memory::load_code(s, "psc", 2, chip->mem_, kPsc, error)) return nullptr;
    if (!counter_field(s, 8, chip->mem_[kCounter], error)) return nullptr;
    return chip;
}

json Sle4428::save() const {
    return {{"kind", "sle4428"},
            {"memory", memory::save_image(mem_, 0xFF)},
            {"protected", memory::save_addresses(protected_)},
            {"psc", hex_text(mem_.data() + kPsc, 2, "")},
            {"error_counter", attempts()}};
}

json Sle4428::session() const {
    return {{"psc_presented", verified_}, {"attempts_left", attempts()}};
}

Result<Bytes> Sle4428::read(std::size_t address, std::size_t length) const {
    if (!memory::fits(address, length, kSize)) return {Access::OutOfRange, {}};
    Bytes out(mem_.begin() + static_cast<long>(address),
              mem_.begin() + static_cast<long>(address + length));
    if (!verified_)
        for (std::size_t i = 0; i < length; ++i)
            if (address + i >= kPsc) out[i] = 0x00;
    return {Access::Ok, out};
}

Result<Bytes> Sle4428::read_protection(std::size_t address, std::size_t length) const {
    if (!memory::fits(address, length, kSize)) return {Access::OutOfRange, {}};
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = protected_[address + i] ? 0x00 : 0x01;
    return {Access::Ok, out};
}

Access Sle4428::write(std::size_t address, const Bytes& data) {
    if (!memory::fits(address, data.size(), kSize)) return Access::OutOfRange;
    if (!verified_) return Access::Denied;
    // Byte by byte, as the chip erases and writes them: protected bytes keep their value, and
    // so does the error counter, which only presentations of the PSC change.
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::size_t a = address + i;
        if (a != kCounter && !protected_[a]) mem_[a] = data[i];
    }
    return Access::Ok;
}

Access Sle4428::protect(std::size_t address, const Bytes& data) {
    if (!memory::fits(address, data.size(), kSize)) return Access::OutOfRange;
    if (!verified_) return Access::Denied;
    memory::protect_matching(mem_, protected_, address, data);
    return Access::Ok;
}

Access Sle4428::verify(const Bytes& psc) {
    verified_ = false;
    if (psc.size() != 2) return attempts() == 0 ? Access::Locked : Access::OutOfRange;
    const Access a =
        memory::present(mem_[kCounter], 8, psc[0] == mem_[kPsc] && psc[1] == mem_[kPsc + 1]);
    verified_ = a == Access::Ok;
    return a;
}

Access Sle4428::change_psc(const Bytes& psc) {
    if (psc.size() != 2) return Access::OutOfRange;
    if (!verified_) return Access::Denied;
    if (protected_[kPsc] || protected_[kPsc + 1]) return Access::Denied;
    mem_[kPsc] = psc[0];
    mem_[kPsc + 1] = psc[1];
    return Access::Ok;
}

namespace {
struct Register {
    Register() {
        register_contact_kind("sle4442", Sle4442::from_json);
        register_contact_kind("sle4428", Sle4428::from_json);
    }
} registrar;
}  // namespace

}  // namespace vemo::sim
