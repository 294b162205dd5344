#include "at88sc1608.h"

namespace vemo::sim {
namespace {

const char* const kFuseNames[] = {"fab", "cma", "per"};

std::string password_name(int index) {
    return (index < 8 ? "read" : "write") + std::to_string(index % 8 + 1);
}

}  // namespace

Bytes At88sc1608::stand_in(const Bytes& a, const Bytes& b, const Bytes& c) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const Bytes* part : {&a, &b, &c})
        for (std::uint8_t v : *part) {
            h ^= v;
            h *= 0x100000001b3ull;
        }
    Bytes out(8);
    for (int i = 7; i >= 0; --i, h >>= 8)
        out[static_cast<std::size_t>(i)] = h & 0xFF;
    return out;
}

std::size_t At88sc1608::pac_at(int index) {
    return kPasswords + 8 * static_cast<std::size_t>(index % 8) + (index < 8 ? 4 : 0);
}

std::unique_ptr<ContactChip> At88sc1608::from_json(const json& s, std::string& error) {
    auto chip = std::make_unique<At88sc1608>();
    Bytes& c = chip->config_;
    c[0] = 0x2C, c[1] = 0xAA, c[2] = 0x55, c[3] = 0xA0;
    if (s.contains("config") && !memory::load_image(s["config"], "config", c, error))
        return nullptr;
    if (s.contains("zones")) {
        if (!s["zones"].is_array() || s["zones"].size() > kZones) {
            error = "\"zones\" is a list of up to 8 memory images";
            return nullptr;
        }
        for (std::size_t z = 0; z < s["zones"].size(); ++z)
            if (!memory::load_image(s["zones"][z], "zones[" + std::to_string(z) + "]",
                                    chip->zones_[z], error))
                return nullptr;
    }
    if (s.contains("passwords")) {
        const json& p = s["passwords"];
        if (!p.is_object()) {
            error = "\"passwords\" maps read1..read8 and write1..write8 to 3 bytes of hex";
            return nullptr;
        }
        for (int i = 0; i < 16; ++i)
            if (!memory::load_code(p, password_name(i).c_str(), 3, c, pac_at(i) + 1, error))
                return nullptr;
    }
    for (const auto& [key, at] : {std::pair<const char*, std::size_t>{"secret_seed", kGc},
                                  std::pair<const char*, std::size_t>{"cryptogram", kCi}}) {
        if (!memory::load_code(s, key, 8, c, at, error)) return nullptr;
    }
    if (s.contains("fuses")) {
        const json& f = s["fuses"];
        bool* flags[] = {&chip->fab_, &chip->cma_, &chip->per_};
        for (int i = 0; i < 3; ++i) {
            if (!f.is_object() || (f.contains(kFuseNames[i]) && !f[kFuseNames[i]].is_boolean())) {
                error = "\"fuses\" holds fab, cma, per: true when blown";
                return nullptr;
            }
            *flags[i] = f.value(kFuseNames[i], *flags[i]);
        }
        if ((chip->cma_ && !chip->fab_) || (chip->per_ && !chip->cma_)) {
            error = "fuses are blown in order: fab, cma, per";
            return nullptr;
        }
    }
    if (s.contains("authentication")) {
        if (!s["authentication"].is_string()) {
            error = "\"authentication\" is a note in text";
            return nullptr;
        }
        chip->cipher_note_ = s["authentication"].get<std::string>();
    }
    return chip;
}

json At88sc1608::save() const {
    json zones = json::array(), passwords = json::object();
    for (const Bytes& z : zones_)
        zones.push_back(memory::save_image(z, 0xFF));
    for (int i = 0; i < 16; ++i)
        passwords[password_name(i)] = hex_text(config_.data() + pac_at(i) + 1, 3, "");
    json out = {{"kind", "at88sc1608"},
                {"config", memory::save_image(config_, 0xFF)},
                {"zones", zones},
                {"passwords", passwords},
                {"secret_seed", hex_text(config_.data() + kGc, 8, "")},
                {"cryptogram", hex_text(config_.data() + kCi, 8, "")},
                {"fuses", {{"fab", fab_}, {"cma", cma_}, {"per", per_}}}};
    if (!cipher_note_.empty()) out["authentication"] = cipher_note_;
    return out;
}

void At88sc1608::reset() {
    active_.reset();
    authenticated_ = false;
    challenge_.reset();
}

json At88sc1608::session() const {
    json active = nullptr;
    if (active_) active = password_name(active_->set + (active_->write ? 8 : 0));
    return {{"active_password", active},
            {"secure_code", secure_code()},
            {"authenticated", authenticated_},
            {"auth_attempts_left", memory::attempts_left(config_[kAac], 8)},
            {"fuses", {{"fab", fab_}, {"cma", cma_}, {"per", per_}}}};
}

bool At88sc1608::secure_code() const {
    return !per_ && has_password(7, true);
}

bool At88sc1608::has_password(int set, bool write) const {
    // A write password also opens what the read password of its set opens.
    return active_ && active_->set == set && (active_->write || !write);
}

bool At88sc1608::may_read(int zone) const {
    if (secure_code()) return true;
    const std::uint8_t ar = config_[kAr + static_cast<std::size_t>(zone)];
    if (!(ar & 0x40) && !has_password(ar & 0x07, false)) return false;
    if (!(ar & 0x20) && !authenticated_) return false;
    return true;
}

bool At88sc1608::may_write(int zone) const {
    if (secure_code()) return true;
    const std::uint8_t ar = config_[kAr + static_cast<std::size_t>(zone)];
    if (!(ar & 0x08)) return false;
    if (!(ar & 0x80) && !has_password(ar & 0x07, true)) return false;
    if ((!(ar & 0x20) || !(ar & 0x10)) && !authenticated_) return false;
    return true;
}

bool At88sc1608::config_writable(std::size_t a) const {
    if (a == kMtz || a == kMtz + 1) return true;
    if (a < kMtz && fab_) return false;
    if (a >= kCmc && a < kAr && cma_) return false;
    if (a >= kAr && per_) return false;
    return secure_code();
}

bool At88sc1608::config_hidden(std::size_t a) const {
    if (a >= kGc && a < kPasswords) return true;
    const bool password = a >= kPasswords && (a - kPasswords) % 4 != 0;
    return password && !secure_code();
}

Result<Bytes> At88sc1608::read(int zone, std::size_t address, std::size_t length) const {
    if (zone < 0 || zone > 8) return {Access::OutOfRange, {}};
    if (zone == 8) {
        if (!memory::fits(address, length, kConfigSize)) return {Access::OutOfRange, {}};
        Bytes out(length);
        for (std::size_t i = 0; i < length; ++i)
            out[i] = config_hidden(address + i) ? 0x00 : config_[address + i];
        return {Access::Ok, out};
    }
    if (!memory::fits(address, length, kZoneSize)) return {Access::OutOfRange, {}};
    if (!may_read(zone)) return {Access::Denied, {}};
    const Bytes& z = zones_[static_cast<std::size_t>(zone)];
    return {Access::Ok, Bytes(z.begin() + static_cast<long>(address),
                              z.begin() + static_cast<long>(address + length))};
}

Access At88sc1608::write(int zone, std::size_t address, const Bytes& data) {
    if (zone < 0 || zone > 8) return Access::OutOfRange;
    // Both zones are written a page at a time: the bytes wrap within the start address's page.
    if (zone == 8) {
        if (address >= kConfigSize) return Access::OutOfRange;
        for (std::size_t a : memory::page_addresses(address, data.size(), kPageSize))
            if (!config_writable(a)) return Access::Denied;
        memory::page_write(config_, address, data, kPageSize);
        return Access::Ok;
    }
    if (address >= kZoneSize) return Access::OutOfRange;
    if (!may_write(zone)) return Access::Denied;
    memory::page_write(zones_[static_cast<std::size_t>(zone)], address, data, kPageSize);
    return Access::Ok;
}

Access At88sc1608::verify(int index, const Bytes& password) {
    if (index < 0 || index > 15 || password.size() != 3) return Access::OutOfRange;
    active_.reset();
    const Access a = memory::present(
        config_[pac_at(index)], 8,
        std::equal(password.begin(), password.end(), config_.begin() + pac_at(index) + 1));
    if (a == Access::Ok) active_ = Active{index % 8, index >= 8};
    return a;
}

Access At88sc1608::change_password(int index, const Bytes& password) {
    if (index < 0 || index > 15 || password.size() != 3) return Access::OutOfRange;
    if (!secure_code() && !has_password(index % 8, true)) return Access::Denied;
    std::copy(password.begin(), password.end(), config_.begin() + pac_at(index) + 1);
    return Access::Ok;
}

Bytes At88sc1608::fuses() const {
    auto code = [](bool blown) { return static_cast<std::uint8_t>(blown ? '0' : '1'); };
    return {code(fab_), code(cma_), code(per_)};
}

Access At88sc1608::burn_fuse() {
    if (!has_password(7, true)) return Access::Denied;
    if (!fab_)
        fab_ = true;
    else if (!cma_)
        cma_ = true;
    else if (!per_)
        per_ = true;
    else
        return Access::Denied;
    return Access::Ok;
}

Access At88sc1608::init_auth(const Bytes& challenge) {
    if (challenge.size() != 8) return Access::OutOfRange;
    authenticated_ = false;
    challenge_ = challenge;
    return Access::Ok;
}

Access At88sc1608::verify_auth(const Bytes& answer) {
    if (answer.size() != 8) return Access::OutOfRange;
    if (!challenge_) return Access::Denied;
    const Bytes challenge = *challenge_;
    challenge_.reset();
    const Bytes gc(config_.begin() + kGc, config_.begin() + kPasswords);
    const Bytes ci = cryptogram();
    const Access a = memory::present(config_[kAac], 8, answer == stand_in(gc, ci, challenge));
    authenticated_ = a == Access::Ok;
    if (!authenticated_) return a;
    const Bytes next = stand_in(gc, ci, answer);
    std::copy(next.begin(), next.end(), config_.begin() + kCi);
    return Access::Ok;
}

namespace {
struct Register {
    Register() { register_contact_kind("at88sc1608", At88sc1608::from_json); }
} registrar;
}  // namespace

}  // namespace vemo::sim
