#include "at88sc1604.h"

#include "chip_file.h"

namespace vemo::sim {
namespace {

constexpr std::size_t kMainCode = 0x0A, kMainCounter = 0x0C, kCpz = 0x0D, kZones = 0x15;

bool in(std::size_t a, std::size_t from, std::size_t n) {
    return a >= from && a < from + n;
}

}  // namespace

// clang-format off
const At88sc1604::Layout At88sc1604::kUnequal{
    {{{0x015, 0x017, 0x018, 0x01A, 0x01B, 0x4AB},
      {0x4C6, kNone, 0x4C8, 0x4CA, 0x4CB, 0x100},
      {0x5CB, kNone, 0x5CD, 0x5CF, 0x5D0, 0x100},
      {0x6D0, kNone, 0x6D2, 0x6D4, 0x6D5, 0x100}}},
    0x7D5, 0x7D7};
const At88sc1604::Layout At88sc1604::kEqual{
    {{{0x015, 0x017, 0x018, 0x01A, 0x01B, 0x200},
      {0x21B, 0x21D, 0x21E, 0x220, 0x221, 0x200},
      {0x421, 0x423, 0x424, 0x426, 0x427, 0x200},
      {0x627, 0x629, 0x62A, 0x62C, 0x62D, 0x1C9}}},
    0x7F6, 0x7F8};
// clang-format on

std::unique_ptr<ContactChip> At88sc1604::from_json(const json& s, std::string& error) {
    auto chip = std::make_unique<At88sc1604>();
    // Compared as a string: GCC 12 warns falsely (-Warray-bounds) on json == "text" here.
    std::string layout = "unequal";
    if (s.contains("layout"))
        layout = s["layout"].is_string() ? s["layout"].get<std::string>() : "";
    if (layout != "unequal" && layout != "equal") {
        error = "\"layout\" is \"unequal\" or \"equal\"";
        return nullptr;
    }
    chip->equal_ = layout == "equal";
    Bytes& m = chip->mem_;
    if (s.contains("memory") && !memory::load_image(s["memory"], "memory", m, error))
        return nullptr;
    if (!memory::load_code(s, "main_password", 2, m, kMainCode, error)) return nullptr;
    const std::pair<const char*, int> lists[] = {{"zone_passwords", 1}, {"erase_passwords", 2}};
    for (const auto& [key, first] : lists) {
        if (!s.contains(key)) continue;
        if (!s[key].is_array() || s[key].size() != 4) {
            error = std::string("\"") + key + "\" must list 4 passwords";
            return nullptr;
        }
        for (int z = 0; z < 4; ++z) {
            const std::string what = std::string("\"") + key + "\"[" + std::to_string(z) + "]";
            if (!memory::put_code(s[key][static_cast<std::size_t>(z)], what, 2, m,
                                  chip->code_at(first + 2 * z), error))
                return nullptr;
        }
    }
    if (!chipfile::flag(s, "personalised", chip->fused_, error)) return nullptr;
    return chip;
}

json At88sc1604::save() const {
    json zone = json::array(), erase = json::array();
    for (int z = 0; z < 4; ++z) {
        zone.push_back(hex_text(mem_.data() + code_at(1 + 2 * z), 2, ""));
        erase.push_back(hex_text(mem_.data() + code_at(2 + 2 * z), 2, ""));
    }
    return {{"kind", "at88sc1604"},
            {"layout", equal_ ? "equal" : "unequal"},
            {"memory", memory::save_image(mem_, 0xFF)},
            {"main_password", hex_text(mem_.data() + kMainCode, 2, "")},
            {"zone_passwords", zone},
            {"erase_passwords", erase},
            {"personalised", fused_}};
}

void At88sc1604::reset() {
    presented_.fill(false);
}

json At88sc1604::session() const {
    json presented = json::array(), left = json::array();
    for (int i = 0; i < 9; ++i) {
        presented.push_back(presented_[static_cast<std::size_t>(i)]);
        left.push_back(attempts(i));
    }
    return {{"layout", equal_ ? "equal" : "unequal"},
            {"security_level", level2() ? 2 : 1},
            {"pseudo_personalised", pseudo_},
            {"presented", presented},
            {"attempts_left", left}};
}

std::size_t At88sc1604::code_at(int index) const {
    if (index == 0) return kMainCode;
    const Zone& z = layout().zones[static_cast<std::size_t>((index - 1) / 2)];
    return index % 2 ? z.code : z.erase_code;
}

std::size_t At88sc1604::counter_at(int index) const {
    if (index == 0) return kMainCounter;
    const Zone& z = layout().zones[static_cast<std::size_t>((index - 1) / 2)];
    return index % 2 ? z.code_attempts : z.erase_attempts;
}

int At88sc1604::attempts(int index) const {
    const std::size_t at = counter_at(index);
    return at == kNone ? -1 : memory::attempts_left(mem_[at], 8);
}

At88sc1604::Part At88sc1604::part_of(std::size_t a) const {
    if (a < 0x002) return {Kind::Fab, 0};
    if (a < kMainCode) return {Kind::Issuer, 0};
    if (a < kMainCounter) return {Kind::Code, 0};
    if (a == kMainCounter) return {Kind::Counter, 0};
    if (a < kZones) return {Kind::Cpz, 0};
    const Layout& l = layout();
    for (int i = 0; i < 4; ++i) {
        const Zone& z = l.zones[static_cast<std::size_t>(i)];
        if (in(a, z.code, 2)) return {Kind::Code, 2 * i + 1};
        if (z.code_attempts != kNone && a == z.code_attempts) return {Kind::Counter, 2 * i + 1};
        if (in(a, z.erase_code, 2)) return {Kind::Code, 2 * i + 2};
        if (a == z.erase_attempts) return {Kind::Counter, 2 * i + 2};
        if (in(a, z.data, z.data_len)) return {Kind::Data, i};
    }
    if (in(a, l.test, 2)) return {Kind::Test, 0};
    return {Kind::Fixed, 0};
}

bool At88sc1604::may_write(const Part& p) const {
    switch (p.kind) {
        case Kind::Test:
            return true;
        case Kind::Fab:
        case Kind::Fixed:
        case Kind::Counter:
            return false;
        default:
            break;
    }
    if (!level2()) return presented(0);
    if (p.kind == Kind::Cpz) return presented(0);
    if (p.kind == Kind::Data) return presented(2 * p.zone + 1);
    return false;
}

bool At88sc1604::may_erase(const Part& p) const {
    switch (p.kind) {
        case Kind::Test:
            return true;
        case Kind::Fab:
        case Kind::Fixed:
        case Kind::Counter:
            return false;
        default:
            break;
    }
    if (!level2()) return presented(0);
    if (p.kind == Kind::Cpz) return presented(0);
    if (p.kind == Kind::Data) return presented(2 * p.zone + 2);
    return false;
}

Result<Bytes> At88sc1604::read(std::size_t address, std::size_t length) const {
    if (!memory::fits(address, length, kSize)) return {Access::OutOfRange, {}};
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i) {
        const Part p = part_of(address + i);
        if (level2() && p.kind == Kind::Data && !presented(2 * p.zone + 1))
            return {Access::Denied, {}};
        const bool hidden = p.kind == Kind::Code && (level2() || !presented(0));
        out[i] = hidden ? 0x00 : mem_[address + i];
    }
    return {Access::Ok, out};
}

Access At88sc1604::write(std::size_t address, const Bytes& data) {
    return memory::gated_write(mem_, address, data,
                               [this](std::size_t a) { return may_write(part_of(a)); });
}

Access At88sc1604::erase(std::size_t address, std::size_t length) {
    return memory::gated_erase(mem_, address, length,
                               [this](std::size_t a) { return may_erase(part_of(a)); });
}

Access At88sc1604::verify(int index, const Bytes& code) {
    if (index < 0 || index > 8 || code.size() != 2) return Access::OutOfRange;
    const std::size_t at = code_at(index), counter = counter_at(index);
    const bool match = code[0] == mem_[at] && code[1] == mem_[at + 1];
    // A password without attempts counter can be tried without end.
    const Access a = counter != kNone ? memory::present(mem_[counter], 8, match)
                     : match          ? Access::Ok
                                      : Access::Failed;
    presented_[static_cast<std::size_t>(index)] = a == Access::Ok;
    return a;
}

Access At88sc1604::change_code(int index, const Bytes& code) {
    if (index < 0 || index > 8 || code.size() != 2) return Access::OutOfRange;
    const bool allowed = level2() ? presented(index) : presented(0);
    if (!allowed) return Access::Denied;
    std::copy(code.begin(), code.end(), mem_.begin() + static_cast<long>(code_at(index)));
    return Access::Ok;
}

Access At88sc1604::set_mode(int mode) {
    if (fused_) return Access::Denied;
    switch (mode) {
        case 0:
            pseudo_ = true;
            return Access::Ok;
        case 1:
            pseudo_ = false;
            return Access::Ok;
        case 2:
            if (!presented(0)) return Access::Denied;
            fused_ = true;
            pseudo_ = false;
            return Access::Ok;
    }
    return Access::OutOfRange;
}

namespace {
struct Register {
    Register() { register_contact_kind("at88sc1604", At88sc1604::from_json); }
} registrar;
}  // namespace

}  // namespace vemo::sim
