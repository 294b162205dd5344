#include "rf_field.h"

namespace vemo::sim {

ContactlessChip* RfField::chip_in_field(const Unit& unit) {
    if (!unit.card || !reaches(static_cast<int>(unit.pos))) return nullptr;
    return unit.card->contactless.get();
}

std::optional<Reply> RfField::handle(Unit& unit, const Command& c) {
    if (c.cm != '4' || c.pm != '1') return std::nullopt;
    ContactlessChip* chip = chip_in_field(unit);
    // A card without a contactless chip is as silent in the field as no card.
    if (!chip) return Reply::fail(unit_error::kCannotExecute);
    chip->detected();
    return Reply::ok({chip->type_code()});
}

void RfField::on_card_moved(Unit& unit, Card& card, int from, int to) {
    (void)unit;
    if (!card.contactless) return;
    if (reaches(from) && !reaches(to)) card.contactless->field(false);
    if (reaches(to) && !reaches(from)) card.contactless->field(true);
}

void RfField::on_reset(Unit& unit) {
    if (ContactlessChip* chip = chip_in_field(unit)) {
        chip->field(false);
        chip->field(true);
    }
}

namespace {
ModuleRegistrar<RfField> registrar;
}

}  // namespace vemo::sim
