// Texts and decoders of the payment and social-security card data, shared by the desktop program
// and the command line: the names of the data objects in field 55 and in a card's records, the
// track-2 equivalent data, amounts, the lettered transaction-log text of fincard, the ID types,
// and the gender and nation codes of social-security cards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "language.h"

namespace vemo::texts {

// The name of a data object ("Application Cryptogram" / "应用密文"); empty for an unknown tag.
std::string emv_tag_name(unsigned tag, Lang lang);

// Track-2 equivalent data (tag 57): the card number up to the separator D, the expiry YYMM and the
// service code after it; nullopt when there is no separator or a digit is not 0..9.
struct Track2 {
    std::string pan;
    std::string expiry;  // "YYMM"
    std::string service_code;
};
std::optional<Track2> decode_track2(const std::uint8_t* data, std::size_t size);

// The BCD digits of `size` bytes ("19900101").
std::string bcd_digits(const std::uint8_t* data, std::size_t size);
// A 6-byte BCD amount in minor units as "123.45".
std::string amount_text(const std::uint8_t* bcd6);
// The same for an amount's digits, minor units ("000000012345" as in the transaction log).
std::string amount_text(const std::string& digits);

// One entry of fincard's transaction-log text (pboc_gettraderecord), fields as their digits.
struct LogEntry {
    std::string amount;        // P: 12 digits, minor units
    std::string amount_other;  // Q
    std::string country;       // R: 4 digits
    std::string date;          // S: YYMMDD
    std::string type;          // T: 2 hexadecimal digits
    std::string time;          // U: HHMMSS
    std::string currency;      // V: 4 digits
    std::string merchant;      // W: 20 characters
    unsigned atc = 0;          // X
};
// The entries of a log text: "%02d%03d" (count, characters per entry), then the entries; nullopt
// when the text does not follow that format.
std::optional<std::vector<LogEntry>> parse_trade_record(const std::string& text);

// Cardholder ID type (tag 9F62, 0..5): "ID card" / "身份证" ...; empty for other values.
std::string id_type_text(std::uint8_t type, Lang lang);

// Social-security holder data.  Gender "1" / "2": "Man" / "男性", "Woman" / "女性"; empty
// otherwise (the words the operators' program shows).
std::string gender_word(std::uint8_t code, Lang lang);
// The nation words of the operators' program: 0x01 "Ethnic Han" / "汉族", 0x30 "Tus village" /
// "土族"; empty otherwise.
std::string page_nation_word(std::uint8_t code, Lang lang);
// The nation of a BCD nation code (GB 3304: 01 Han .. 56 Jino, 97 other, 98 foreign origin);
// empty for an undefined code.
std::string nation_name(std::uint8_t code, Lang lang);

}  // namespace vemo::texts
