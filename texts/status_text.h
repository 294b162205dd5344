// Decoded texts of the unit's status replies, as the operators' program shows them.  Lines end
// in "\r\n" (most in "\r\n\r\n") exactly as they appear in the program's boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "language.h"

namespace vemo::texts {

// Card position reply: channel, stacker and retrieve-box lines.
std::string card_position_text(const std::uint8_t* data, Lang lang);
// The same reply as the movement test page reports it: its own wording, three lines with one
// line break between each, and channel values 0x39 and 0x3A read as wrong values.
std::string test_position_text(const std::uint8_t* data, Lang lang);

// Entry state reply (one byte).
std::string entry_state_text(std::uint8_t state, Lang lang);

// Sensor state reply: one line per byte, `count` bytes (12 from the unit).
std::string sensor_states_text(const std::uint8_t* data, std::size_t count, Lang lang);

// Sensor voltages.  English shows six lines (its C_S6 is the card box empty sensor), Chinese
// ten (five channel sensors at 5 V / 1024, then five at 3.3 V / 4096); every value is read on
// its own sensor's scale.  The first voltage above 5.00 V stops the list.
struct VoltageReport {
    std::string lines;          // every line built, up to and including an abnormal one
    bool abnormal = false;      // a voltage above 5.00 V was found
    std::string abnormal_text;  // that sensor's line followed by the abnormal-sensor text
};
// `values` is the number of 2-byte values the reply holds; lines beyond it are not built.
VoltageReport sensor_voltage_report(const std::uint8_t* data, std::size_t values, Lang lang);
// The voltage of value `index` (0-based): C_S1..C_S5 at 5 V / 1024, the others at 3.3 V / 4096.
double sensor_volts(const std::uint8_t* data, std::size_t index);
// Names of the ten sensors the voltage reply covers, in reply order (English).
const char* voltage_sensor_name(std::size_t index);

// Contact card type reply byte: "IC Card Type Value = 0x..\t\r\n\r\n" and the type name.
std::string contact_type_text(std::uint8_t code, Lang lang);
std::string contact_type_name(std::uint8_t code, Lang lang);
// The same text as the contact IC page shows it: its English names of the two AT88SC1604 types
// are "UnAverage Storage Area AT1604 IC Card" and "Average Storage Area AT1604 IC Card".
std::string contact_page_type_text(std::uint8_t code, Lang lang);

// Contactless card type reply byte.
std::string contactless_type_text(std::uint8_t code, Lang lang);
std::string contactless_type_name(std::uint8_t code, Lang lang);

// Machine identity: "Machine ID: %02X ... " (7 bytes).
std::string machine_id_text(const std::uint8_t* id, Lang lang);

}  // namespace vemo::texts
