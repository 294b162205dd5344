// What the unit's memory-card command modules share: reaching the chip at the contact station
// and turning a chip's outcome into the unit's reply.
#pragma once

#include "../cards/memory_chip.h"
#include "contact_station.h"

namespace vemo::sim::memcard {

// The unit's error codes for what the chip did: a request outside the chip's memory is wrong
// data (0x02); what the access rights or a used-up counter forbid cannot be executed (0x03); a
// wrong code or a failed comparison is an execution failure (0x04).
inline Reply reply(Access access, Bytes data = {}) {
    switch (access) {
        case Access::Ok:
            return Reply::ok(std::move(data));
        case Access::OutOfRange:
            return Reply::fail(unit_error::kData);
        case Access::Denied:
        case Access::Locked:
            return Reply::fail(unit_error::kCannotExecute);
        case Access::Failed:
            break;
    }
    return Reply::fail(unit_error::kFailed);
}

template <class T>
Reply reply(const Result<T>& r) {
    return r.ok() ? Reply::ok(Bytes(r.value.begin(), r.value.end())) : reply(r.access);
}

// The chip of model `Chip` at the contact station, powered for the command (the unit supplies a
// memory chip at the highest voltage it takes); nullptr with the negative reply's code in
// `error`: no card there or the station handed to PC/SC (0x03), no chip, or a chip of another
// kind that does not answer this protocol (0x04).
template <class Chip>
Chip* chip_at_station(Unit& unit, std::uint8_t& error) {
    ContactStation* station = unit.module<ContactStation>();
    if (!station) {
        error = unit_error::kCannotExecute;
        return nullptr;
    }
    ContactChip* chip = station->reachable_chip(unit, error);
    if (!chip) return nullptr;
    Chip* model = dynamic_cast<Chip*>(chip);
    if (!model) {
        error = unit_error::kFailed;
        return nullptr;
    }
    if (!station->powered())
        for (char v : {'2', '1', '0'})
            if (chip->supports_voltage(v)) {
                station->power_on(unit, v);
                break;
            }
    if (!station->powered() || !chip->supports_voltage(station->voltage())) {
        error = unit_error::kFailed;
        return nullptr;
    }
    return model;
}

inline Bytes tail(const Bytes& data, std::size_t from) {
    return Bytes(data.begin() + static_cast<long>(from), data.end());
}

inline bool digit_in(std::uint8_t v, char lo, char hi) {
    return v >= lo && v <= hi;
}

}  // namespace vemo::sim::memcard
