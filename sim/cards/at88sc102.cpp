#include "at88sc102.h"

#include "chip_file.h"

namespace vemo::sim {

std::unique_ptr<ContactChip> At88sc102::from_json(const json& s, std::string& error) {
    auto chip = std::make_unique<At88sc102>();
    Bytes& m = chip->mem_;
    if (s.contains("memory") && !memory::load_image(s["memory"], "memory", m, error))
        return nullptr;
    struct Field {
        const char* key;
        std::size_t at, size;
    };
    for (const Field& f : {Field{"security_code", kCode, 2}, Field{"erase_key_1", kKey1, 6},
                           Field{"erase_key_2", kKey2, 4}}) {
        if (!memory::load_code(s, f.key, f.size, m, f.at, error)) return nullptr;
    }
    if (!chipfile::flag(s, "personalised", chip->fused_, error)) return nullptr;
    if (!chipfile::flag(s, "ec2_enabled", chip->ec2_enabled_, error)) return nullptr;
    return chip;
}

json At88sc102::save() const {
    return {{"kind", "at88sc102"},
            {"memory", memory::save_image(mem_, 0xFF)},
            {"security_code", hex_text(mem_.data() + kCode, 2, "")},
            {"erase_key_1", hex_text(mem_.data() + kKey1, 6, "")},
            {"erase_key_2", hex_text(mem_.data() + kKey2, 4, "")},
            {"personalised", fused_},
            {"ec2_enabled", ec2_enabled_}};
}

json At88sc102::session() const {
    return {{"security_level", level2() ? 2 : 1},
            {"pseudo_personalised", pseudo_},
            {"code_presented", code_ok_},
            {"attempts_left", attempts()},
            {"ec2_erasures_left", erasures_left()}};
}

At88sc102::Part At88sc102::part_of(std::size_t a) {
    if (a < kIssuer) return Part::Fab;
    if (a < kCode) return Part::Issuer;
    if (a < kAttempts) return Part::Code;
    if (a < kCpz) return Part::Attempts;
    if (a < kZone1) return Part::Cpz;
    if (a == kZone1) return Part::Control1;
    if (a < kKey1) return Part::Data1;
    if (a < kZone2) return Part::Key1;
    if (a == kZone2) return Part::Control2;
    if (a < kKey2) return Part::Data2;
    if (a < kEc2) return Part::Key2;
    if (a < kTest) return Part::Ec2;
    return Part::Test;
}

bool At88sc102::readable(int zone) const {
    const std::uint8_t control = mem_[zone == 1 ? kZone1 : kZone2];
    return !level2() || code_ok_ || (control & 0x80);
}

bool At88sc102::may_write(Part p) const {
    if (p == Part::Test) return true;
    if (p == Part::Fab || !code_ok_) return false;
    if (!level2()) return p != Part::Attempts;
    switch (p) {
        case Part::Cpz:
            return true;
        case Part::Data1:
            return mem_[kZone1] & 0x40;
        case Part::Data2:
            return mem_[kZone2] & 0x40;
        default:
            return false;
    }
}

bool At88sc102::may_erase(Part p) const {
    if (p == Part::Test) return true;
    if (p == Part::Fab || !code_ok_) return false;
    if (!level2()) return p != Part::Attempts;
    return p == Part::Cpz;
}

Result<Bytes> At88sc102::read(std::size_t address, std::size_t length) const {
    if (!memory::fits(address, length, kSize)) return {Access::OutOfRange, {}};
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t a = address + i;
        const Part p = part_of(a);
        if ((p == Part::Data1 && !readable(1)) || (p == Part::Data2 && !readable(2)))
            return {Access::Denied, {}};
        const bool secret = p == Part::Code || p == Part::Key1 || p == Part::Key2;
        out[i] = secret && (level2() || !code_ok_) ? 0x00 : mem_[a];
    }
    return {Access::Ok, out};
}

Access At88sc102::write(std::size_t address, const Bytes& data) {
    return memory::gated_write(mem_, address, data,
                               [this](std::size_t a) { return may_write(part_of(a)); });
}

Access At88sc102::erase(std::size_t address, std::size_t length) {
    return memory::gated_erase(mem_, address, length,
                               [this](std::size_t a) { return may_erase(part_of(a)); });
}

Access At88sc102::erase_zone1(const Bytes& key) {
    if (key.size() != 6) return Access::OutOfRange;
    if (!code_ok_) return Access::Denied;
    if (!std::equal(key.begin(), key.end(), mem_.begin() + kKey1)) return Access::Failed;
    std::fill(mem_.begin() + kZone1 + 1, mem_.begin() + kKey1, 0xFF);
    return Access::Ok;
}

int At88sc102::erasures_left() const {
    int n = 0;
    for (std::size_t i = kEc2; i < kTest; ++i)
        n += memory::attempts_left(mem_[i], 8);
    return n;
}

void At88sc102::burn_ec2() {
    for (std::size_t i = kEc2; i < kTest; ++i)
        if (mem_[i]) {
            mem_[i] = memory::burn_attempt(mem_[i], 8);
            return;
        }
}

Access At88sc102::erase_zone2(bool counted, const Bytes& key) {
    if (key.size() != 4) return Access::OutOfRange;
    if (!code_ok_) return Access::Denied;
    if (!std::equal(key.begin(), key.end(), mem_.begin() + kKey2)) return Access::Failed;
    if (counted) {
        if (erasures_left() == 0) return Access::Locked;
        burn_ec2();
    } else if (level2() && ec2_enabled_) {
        // Without its EC2 bit written first, the chip does not erase the zone.
        return Access::Failed;
    }
    std::fill(mem_.begin() + kZone2 + 1, mem_.begin() + kKey2, 0xFF);
    return Access::Ok;
}

Access At88sc102::verify(const Bytes& code) {
    if (code.size() != 2) return Access::OutOfRange;
    const Access a =
        memory::present(mem_[kAttempts], 4, code[0] == mem_[kCode] && code[1] == mem_[kCode + 1]);
    code_ok_ = a == Access::Ok;
    return a;
}

Access At88sc102::change_code(int type, const Bytes& code) {
    static const std::size_t kAt[] = {kCode, kKey1, kKey2};
    static const std::size_t kLen[] = {2, 6, 4};
    if (type < 0 || type > 2 || code.size() != kLen[type]) return Access::OutOfRange;
    if (!code_ok_) return Access::Denied;
    // The erase keys are the issuer's: fixed once the chip is in security level 2.
    if (type > 0 && level2()) return Access::Denied;
    std::copy(code.begin(), code.end(), mem_.begin() + static_cast<long>(kAt[type]));
    return Access::Ok;
}

Access At88sc102::set_mode(int mode) {
    if (fused_) return Access::Denied;
    switch (mode) {
        case 0:
            pseudo_ = true;
            return Access::Ok;
        case 1:
            pseudo_ = false;
            return Access::Ok;
        case 2:
            if (!code_ok_) return Access::Denied;
            fused_ = true;
            pseudo_ = false;
            return Access::Ok;
    }
    return Access::OutOfRange;
}

Access At88sc102::disable_ec2() {
    if (level2() || !code_ok_) return Access::Denied;
    ec2_enabled_ = false;
    return Access::Ok;
}

namespace {
struct Register {
    Register() { register_contact_kind("at88sc102", At88sc102::from_json); }
} registrar;
}  // namespace

}  // namespace vemo::sim
