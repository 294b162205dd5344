#include "cpu_commands.h"

namespace vemo::sim {

std::optional<char> activation_voltage(const Command& c) {
    if (c.pm == '0') return c.data.empty() ? std::optional<char>(kDefaultVoltage) : std::nullopt;
    if (c.data.size() != 1 || c.data[0] < '0' || c.data[0] > '2') return std::nullopt;
    return static_cast<char>(c.data[0]);
}

Reply activate_cpu(ContactChip* chip, char voltage, const CpuErrors& errors,
                   const std::function<void()>& power_on) {
    auto* cpu = dynamic_cast<CpuChip*>(chip);
    if (!cpu || !cpu->supports_voltage(voltage)) return Reply::fail(errors.reset_fails);
    power_on();
    const auto atr = cpu->reset(voltage);
    if (!atr) return Reply::fail(errors.reset_fails);
    Bytes data{static_cast<std::uint8_t>(atr->size() + 1),
               static_cast<std::uint8_t>(cpu->protocol() == 1 ? 0x31 : 0x30)};
    data.insert(data.end(), atr->begin(), atr->end());
    return Reply::ok(std::move(data));
}

Reply cpu_apdu(ContactChip* chip, const Command& c, const CpuErrors& errors) {
    const bool t1 = c.pm == '4';
    const std::uint8_t fails = t1 ? errors.t1_fails : errors.t0_fails;
    if (c.data.size() < 2) return Reply::fail(unit_error::kData);
    const std::size_t n = std::size_t{c.data[0]} << 8 | c.data[1];
    if (n != c.data.size() - 2) return Reply::fail(unit_error::kData);
    auto* cpu = dynamic_cast<CpuChip*>(chip);
    if (!cpu || !cpu->active()) return Reply::fail(fails);
    // A T=0 card does not answer the information-field size request that opens T=1; a T=1 card
    // does not understand the T=0 procedure bytes.
    if (t1 && cpu->protocol() != 1) return Reply::fail(errors.t1_capacity_fails);
    if (!t1 && cpu->protocol() != 0) return Reply::fail(fails);
    const Bytes apdu(c.data.begin() + 2, c.data.end());
    if (apdu.size() < 4) return Reply::fail(fails);  // not even a command header
    const Bytes response = cpu->exchange(apdu);
    Bytes data{static_cast<std::uint8_t>(response.size() >> 8),
               static_cast<std::uint8_t>(response.size())};
    data.insert(data.end(), response.begin(), response.end());
    return Reply::ok(std::move(data));
}

}  // namespace vemo::sim
