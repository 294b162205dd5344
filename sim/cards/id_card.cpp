#include "id_card.h"

namespace vemo::sim {

std::unique_ptr<ProximityIdCard> ProximityIdCard::from_json(const json& s, std::string& error) {
    if (!s.contains("number") || !s["number"].is_number_unsigned() ||
        s["number"].get<std::uint64_t>() > 0xFFFFFFFFu) {
        error = "\"number\" must be the card's ID number, 0 to 4294967295";
        return nullptr;
    }
    return std::make_unique<ProximityIdCard>(s["number"].get<std::uint32_t>());
}

namespace {

struct Registration {
    Registration() {
        register_contactless_kind("id-125k", [](const json& s, std::string& error) {
            return std::unique_ptr<ContactlessChip>(ProximityIdCard::from_json(s, error));
        });
    }
} registration;

}  // namespace
}  // namespace vemo::sim
