// The unit's two LEDs: LED 1 (Cm "I") and LED 2 (Cm "6"), each off ("0"), on ("1") or
// flashing ("2").  A reset leaves them as they are.
#include "unit.h"

namespace vemo::sim {
namespace {

const char* mode_name(char mode) {
    switch (mode) {
        case '1':
            return "on";
        case '2':
            return "flashing";
    }
    return "off";
}

class Leds : public UnitModule {
  public:
    std::string name() const override { return "leds"; }

    std::optional<Reply> handle(Unit& unit, const Command& c) override {
        (void)unit;
        if (c.cm != 'I' && c.cm != '6') return std::nullopt;
        if (c.pm < '0' || c.pm > '2') return Reply::fail(unit_error::kParameter);
        (c.cm == 'I' ? led1_ : led2_) = static_cast<char>(c.pm);
        return Reply::ok();
    }

    void describe(const Unit& unit, json& state) const override {
        (void)unit;
        state["leds"] = {{"led1", mode_name(led1_)}, {"led2", mode_name(led2_)}};
    }

  private:
    char led1_ = '0';
    char led2_ = '0';
};

ModuleRegistrar<Leds> registrar;

}  // namespace
}  // namespace vemo::sim
