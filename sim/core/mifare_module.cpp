// The unit's Mifare commands: S50 (";"), S70 ("<") and UltraLight ("=") on the card in the RF
// field, and the EEPROM commands of the S50 and S70 families.
#include <algorithm>

#include "../cards/mifare_classic.h"
#include "../cards/ultralight.h"
#include "rf_field.h"
#include "unit_eeprom.h"

namespace vemo::sim {
namespace {

using Capacity = MifareClassic::Capacity;

// The unit's answers: no card of the family in the field (or none selected) cannot be
// executed; a card that refused (NAK) is a failed execution; a malformed request is wrong data.
constexpr std::uint8_t kNoCard = unit_error::kCannotExecute;
constexpr std::uint8_t kRefused = unit_error::kFailed;

Reply outcome(MifareClassic::Outcome o, Bytes data = {}) {
    if (o == MifareClassic::Outcome::Ok) return Reply::ok(std::move(data));
    return Reply::fail(o == MifareClassic::Outcome::NotSelected ? kNoCard : kRefused);
}

class MifareModule : public UnitModule {
  public:
    std::string name() const override { return "mifare"; }

    std::optional<Reply> handle(Unit& u, const Command& c) override {
        if (c.cm == ';') return classic(u, Capacity::k1K, c);
        if (c.cm == '<') return classic(u, Capacity::k4K, c);
        if (c.cm == '=') return ultralight(u, c);
        return std::nullopt;
    }

    void on_reset(Unit& unit) override {
        (void)unit;
        key_sector_ = 0;
        key_b_ = false;
    }

    void describe(const Unit& unit, json& state) const override {
        json s = {{"key_sector", key_sector_}, {"key_type", key_b_ ? "B" : "A"}};
        if (auto* chip = dynamic_cast<MifareClassic*>(RfField::chip_in_field(unit))) {
            s["selected"] = chip->selected();
            const auto sector = chip->authenticated_sector();
            s["authenticated_sector"] = sector ? json(*sector) : json(nullptr);
        } else if (auto* ul = dynamic_cast<Ultralight*>(RfField::chip_in_field(unit))) {
            s["selected"] = ul->selected();
        }
        state["mifare"] = s;
    }

  private:
    static MifareClassic* classic_in_field(Unit& u, Capacity capacity) {
        auto* chip = dynamic_cast<MifareClassic*>(RfField::chip_in_field(u));
        return chip && chip->capacity() == capacity ? chip : nullptr;
    }

    Reply classic(Unit& u, Capacity capacity, const Command& c) {
        const Bytes& d = c.data;
        // The unit's EEPROM does not need a card.
        if (c.pm == '9' || c.pm == ':' || c.pm == ';') return eeprom(u, capacity, c);
        MifareClassic* chip = classic_in_field(u, capacity);
        if (c.pm < '0' || c.pm > '8') return Reply::fail(unit_error::kParameter);
        if (!chip) return Reply::fail(kNoCard);
        const std::size_t sectors = chip->sector_count();
        const std::size_t blocks = chip->block_count();
        switch (c.pm) {
            case '0':
                if (!d.empty()) return Reply::fail(unit_error::kData);
                chip->wake();
                return Reply::ok();
            case '1':
                if (!d.empty()) return Reply::fail(unit_error::kData);
                if (!chip->selected()) return Reply::fail(kNoCard);
                return Reply::ok(Bytes(chip->uid().begin(), chip->uid().end()));
            case '2': {
                if (d.size() != 8 || d[0] >= sectors || (d[1] != '0' && d[1] != '1'))
                    return Reply::fail(unit_error::kData);
                key_sector_ = d[0];
                key_b_ = d[1] == '1';
                MifareClassic::Key key{};
                std::copy(d.begin() + 2, d.end(), key.begin());
                return outcome(chip->authenticate(d[0], key_b_, key));
            }
            case '3': {
                if (d.size() != 1 || d[0] >= blocks) return Reply::fail(unit_error::kData);
                MifareClassic::Block b{};
                const auto o = chip->read(d[0], b);
                return outcome(o, Bytes(b.begin(), b.end()));
            }
            case '4':
            case '5': {
                if (d.size() != 17 || d[0] >= blocks) return Reply::fail(unit_error::kData);
                MifareClassic::Block b{};
                std::copy(d.begin() + 1, d.end(), b.begin());
                // Initialising a value block writes it, once its format has been checked.
                if (c.pm == '5' && !MifareClassic::value_of(b))
                    return Reply::fail(unit_error::kData);
                return outcome(chip->write(d[0], b));
            }
            case '6':
            case '7': {
                if (d.size() != 5 || d[0] >= blocks) return Reply::fail(unit_error::kData);
                const std::uint32_t operand = std::uint32_t{d[1]} | std::uint32_t{d[2]} << 8 |
                                              std::uint32_t{d[3]} << 16 | std::uint32_t{d[4]} << 24;
                return outcome(chip->change_value(d[0], c.pm == '6', operand));
            }
            case '8':
                if (!d.empty()) return Reply::fail(unit_error::kData);
                chip->halt();
                return Reply::ok();
        }
        return Reply::fail(unit_error::kParameter);
    }

    Reply eeprom(Unit& u, Capacity capacity, const Command& c) {
        UnitEeprom* memory = u.module<UnitEeprom>();
        if (!memory) return Reply::fail(unit_error::kCannotExecute);
        const Bytes& d = c.data;
        if (d.size() < 2) return Reply::fail(unit_error::kData);
        const std::size_t address = std::size_t{d[0]} << 8 | d[1];
        if (c.pm == '9') {
            if (d.size() != 3) return Reply::fail(unit_error::kData);
            const auto bytes = memory->read(address, d[2]);
            return bytes ? Reply::ok(*bytes) : Reply::fail(unit_error::kData);
        }
        if (c.pm == ':') {
            if (d.size() < 3 || d.size() != 3u + d[2]) return Reply::fail(unit_error::kData);
            return memory->write(address, Bytes(d.begin() + 3, d.end()))
                       ? Reply::ok()
                       : Reply::fail(unit_error::kData);
        }
        // Import: the key at `address` authenticates the sector and key type named last.
        if (d.size() != 2) return Reply::fail(unit_error::kData);
        const auto key = memory->read(address, 6);
        if (!key) return Reply::fail(unit_error::kData);
        MifareClassic* chip = classic_in_field(u, capacity);
        if (!chip) return Reply::fail(kNoCard);
        if (key_sector_ >= chip->sector_count()) return Reply::fail(unit_error::kData);
        MifareClassic::Key k{};
        std::copy(key->begin(), key->end(), k.begin());
        return outcome(chip->authenticate(key_sector_, key_b_, k));
    }

    static Reply ultralight(Unit& u, const Command& c) {
        auto* chip = dynamic_cast<Ultralight*>(RfField::chip_in_field(u));
        if (c.pm < '0' || c.pm > '4') return Reply::fail(unit_error::kParameter);
        if (!chip) return Reply::fail(kNoCard);
        const Bytes& d = c.data;
        switch (c.pm) {
            case '0':
                if (!d.empty()) return Reply::fail(unit_error::kData);
                chip->wake();
                return Reply::ok();
            case '1': {
                if (!d.empty()) return Reply::fail(unit_error::kData);
                if (!chip->selected()) return Reply::fail(kNoCard);
                const auto uid = chip->uid();
                return Reply::ok(Bytes(uid.begin(), uid.end()));
            }
            case '2': {
                if (d.size() != 1 || d[0] >= Ultralight::kPages)
                    return Reply::fail(unit_error::kData);
                if (!chip->selected()) return Reply::fail(kNoCard);
                std::array<std::uint8_t, 16> out{};
                if (!chip->read(d[0], out)) return Reply::fail(kRefused);
                return Reply::ok(Bytes(out.begin(), out.end()));
            }
            case '3': {
                if (d.size() != 17 || d[0] >= Ultralight::kPages)
                    return Reply::fail(unit_error::kData);
                if (!chip->selected()) return Reply::fail(kNoCard);
                // The 16-byte compatibility write: the first 4 bytes go into the page.
                const Ultralight::Page page{d[1], d[2], d[3], d[4]};
                return chip->write(d[0], page) ? Reply::ok() : Reply::fail(kRefused);
            }
            case '4':
                if (!d.empty()) return Reply::fail(unit_error::kData);
                chip->halt();
                return Reply::ok();
        }
        return Reply::fail(unit_error::kParameter);
    }

    // The sector and key type of the last key command, which an imported key authenticates.
    std::size_t key_sector_ = 0;
    bool key_b_ = false;
};

ModuleRegistrar<MifareModule> registrar;

}  // namespace
}  // namespace vemo::sim
