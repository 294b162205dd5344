// The module that owns the shared contactless command bytes "G" and "H".
#include "rf_commands.h"

#include "../cards/id_card.h"
#include "rf_field.h"

namespace vemo::sim {
namespace {

class RfCardCommands : public UnitModule {
  public:
    std::string name() const override { return "rf-cards"; }

    std::optional<Reply> handle(Unit& u, const Command& c) override {
        if (c.cm != 'G' && c.cm != 'H') return std::nullopt;
        ContactlessChip* chip = RfField::chip_in_field(u);
        if (auto* cpu = dynamic_cast<Iso14443Cpu*>(chip)) {
            const auto type = c.cm == 'G' ? Iso14443Cpu::Type::A : Iso14443Cpu::Type::B;
            if (cpu->type() == type) return iso14443_command(*cpu, c);
        }
        if (c.cm == 'H') {
            if (auto* tag = dynamic_cast<Iso15693Tag*>(chip)) return iso15693_command(*tag, c);
            if (auto* id = dynamic_cast<ProximityIdCard*>(chip)) return id_number(*id, c);
        }
        return Reply::fail(unit_error::kCannotExecute);
    }

  private:
    // The ID-number read: the card's number as four bytes, most significant first.
    static Reply id_number(const ProximityIdCard& card, const Command& c) {
        if (c.pm != '0' || !c.data.empty()) return Reply::fail(unit_error::kCannotExecute);
        const std::uint32_t n = card.number();
        return Reply::ok({static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
};

ModuleRegistrar<RfCardCommands> registrar;

}  // namespace
}  // namespace vemo::sim
