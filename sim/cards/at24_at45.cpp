#include "at24_at45.h"

namespace vemo::sim {

const At24::Type At24::kTypes[7] = {
    {"at24c01", 128, 8},   {"at24c02", 256, 8},   {"at24c04", 512, 16},  {"at24c08", 1024, 16},
    {"at24c16", 2048, 16}, {"at24c32", 4096, 32}, {"at24c64", 8192, 32},
};

std::unique_ptr<ContactChip> At24::from_json(int type, const json& s, std::string& error) {
    auto chip = std::make_unique<At24>(type);
    if (s.contains("memory") && !memory::load_image(s["memory"], "memory", chip->mem_, error))
        return nullptr;
    return chip;
}

json At24::save() const {
    return {{"kind", kTypes[type_].kind}, {"memory", memory::save_image(mem_, 0xFF)}};
}

Result<Bytes> At24::read(std::size_t address, std::size_t length) const {
    if (address >= mem_.size()) return {Access::OutOfRange, {}};
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = mem_[(address + i) % mem_.size()];
    return {Access::Ok, out};
}

Access At24::write(std::size_t address, const Bytes& data) {
    if (address >= mem_.size()) return Access::OutOfRange;
    memory::page_write(mem_, address, data, kTypes[type_].page);
    return Access::Ok;
}

std::unique_ptr<ContactChip> At45db041::from_json(const json& s, std::string& error) {
    auto chip = std::make_unique<At45db041>();
    chipfile::NumberedRows pages;
    if (!chipfile::numbered_rows(s, "pages", "page", 0, kPages - 1, chipfile::up_to(kPageSize),
                                 pages, error))
        return nullptr;
    for (const auto& [page, bytes] : pages)
        std::copy(bytes.begin(), bytes.end(),
                  chip->mem_.begin() + static_cast<long>(page * kPageSize));
    return chip;
}

json At45db041::save() const {
    json pages = json::object();
    for (std::size_t p = 0; p < kPages; ++p) {
        const auto first = mem_.begin() + static_cast<long>(p * kPageSize);
        if (std::all_of(first, first + kPageSize, [](std::uint8_t v) { return v == 0xFF; }))
            continue;
        pages[std::to_string(p)] = hex_text(&*first, kPageSize, "");
    }
    return {{"kind", "at45db041"}, {"pages", pages}};
}

Result<Bytes> At45db041::read(std::size_t page) const {
    if (page >= kPages) return {Access::OutOfRange, {}};
    const auto first = mem_.begin() + static_cast<long>(page * kPageSize);
    return {Access::Ok, Bytes(first, first + kPageSize)};
}

Access At45db041::write(std::size_t page, const Bytes& data) {
    if (page >= kPages || data.size() != kPageSize) return Access::OutOfRange;
    std::copy(data.begin(), data.end(), mem_.begin() + static_cast<long>(page * kPageSize));
    return Access::Ok;
}

namespace {
struct Register {
    Register() {
        for (int t = 0; t < 7; ++t)
            register_contact_kind(At24::kTypes[t].kind, [t](const json& s, std::string& error) {
                return At24::from_json(t, s, error);
            });
        register_contact_kind("at45db041", At45db041::from_json);
    }
} registrar;
}  // namespace

}  // namespace vemo::sim
