#include "record.h"

#include <cstring>

#include "../api.h"

namespace vemo::link {

void Record::put(char c) {
    if (len_ + 1 < VEMO_RECORD_MAX) buf_[len_++] = c;
}

void Record::start(const char* tag, const std::uint8_t* bytes, std::size_t n) {
    if (!buf_) return;
    len_ = 0;
    buf_[0] = '\0';
    started_ = true;
    append(tag, bytes, n);
}

void Record::append(const char* tag, const std::uint8_t* bytes, std::size_t n) {
    if (!buf_) return;
    if (!started_) {
        len_ = strnlen(buf_, VEMO_RECORD_MAX - 1);
        started_ = true;
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (const char* t = tag; *t; ++t)
        put(*t);
    for (std::size_t i = 0; i < n; ++i) {
        put(kHex[bytes[i] >> 4]);
        put(kHex[bytes[i] & 0x0F]);
        put(' ');
    }
    put('\r');
    put('\n');
    buf_[len_] = '\0';
}

}  // namespace vemo::link
