// The unit's ISO 14443 CPU card commands, carried out on the card in the field.
#include "rf_commands.h"

namespace vemo::sim {
namespace {

constexpr std::uint8_t kNoCard = unit_error::kCannotExecute;  // none in the field, or not activated
constexpr std::uint8_t kRefused = unit_error::kFailed;

}  // namespace

Reply iso14443_command(Iso14443Cpu& chip, const Command& c) {
    const Bytes& d = c.data;
    switch (c.pm) {
        case '0': {
            if (!d.empty()) return Reply::fail(unit_error::kData);
            const auto answer = chip.activate();
            return answer ? Reply::ok(*answer) : Reply::fail(kNoCard);
        }
        case '1': {
            if (!d.empty()) return Reply::fail(unit_error::kData);
            const auto answer = chip.answer();
            return answer ? Reply::ok(*answer) : Reply::fail(kNoCard);
        }
        case '2':
            if (d.size() != 2) return Reply::fail(unit_error::kData);
            if (!chip.active()) return Reply::fail(kNoCard);
            return chip.pps(d[0], d[1]) ? Reply::ok() : Reply::fail(kRefused);
        case '3': {
            // Link "1": the unit chains the command over as many frames as it takes; "0", and
            // 0x00 (what hosts pass as a reserved byte), without link: it must fit one frame of
            // the card.  Any other value is refused.
            if (d.size() < 3 || d.size() != 3u + (std::size_t{d[1]} << 8 | d[2]))
                return Reply::fail(unit_error::kData);
            const bool with_link = d[0] == '1';
            const bool without_link = d[0] == '0' || d[0] == 0x00;
            const Bytes command(d.begin() + 3, d.end());
            if (!with_link && !without_link) return Reply::fail(unit_error::kData);
            if (!chip.active()) return Reply::fail(kNoCard);
            if (without_link && command.size() > chip.frame_capacity())
                return Reply::fail(unit_error::kData);
            std::uint8_t pcb = 0;
            const auto response = chip.exchange(command, pcb);
            if (!response) return Reply::fail(kNoCard);
            Bytes out{pcb};
            out.insert(out.end(), response->begin(), response->end());
            return Reply::ok(std::move(out));
        }
        case '4':
            if (!d.empty()) return Reply::fail(unit_error::kData);
            if (!chip.active()) return Reply::fail(kNoCard);
            chip.deselect();
            return Reply::ok();
        case '5':
            if (!d.empty()) return Reply::fail(unit_error::kData);
            chip.halt();
            return Reply::ok();
    }
    return Reply::fail(unit_error::kParameter);
}

}  // namespace vemo::sim
