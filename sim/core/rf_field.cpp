#include "rf_field.h"

namespace vsim {

ContactlessChip* RfField::chip_in_field(const Unit& unit) {
    Card* card = unit.card_at(kAntennaAt);
    return card ? card->contactless.get() : nullptr;
}

std::optional<Reply> RfField::handle(Unit& unit, const Command& c) {
    if (c.cm != '4' || c.pm != '1') return std::nullopt;
    ContactlessChip* chip = chip_in_field(unit);
    // A card without a contactless chip is as silent in the field as no card.
    if (!chip) return Reply::fail(err::kCannotExecute);
    return Reply::ok({chip->type_code()});
}

void RfField::on_card_moved(Unit& unit, Card& card, int from, int to) {
    (void)unit;
    if (!card.contactless) return;
    const int at = static_cast<int>(kAntennaAt);
    if (from == at && to != at) card.contactless->field(false);
    if (to == at && from != at) card.contactless->field(true);
}

namespace {
ModuleRegistrar<RfField> registrar;
}

}  // namespace vsim
