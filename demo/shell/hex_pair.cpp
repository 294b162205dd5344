#include "hex_pair.h"

namespace vemo::demo {
namespace {

int nibble(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

std::uint8_t hex_pair_to_byte(QString& text) {
    if (text.isEmpty()) return 0;
    if (text.size() == 1) {
        if (nibble(text[0].toUpper()) < 0) return 0;
        text.prepend(QChar('0'));
    }
    text[0] = text[0].toUpper();
    text[1] = text[1].toUpper();
    const int high = nibble(text[0]);
    const int low = nibble(text[1]);
    if (high < 0 || low < 0) return 0;
    return static_cast<std::uint8_t>(high << 4 | low);
}

}  // namespace vemo::demo
