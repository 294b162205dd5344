// Data objects in card answers, data object lists and the terminal data written for them.
#include "tlv.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iterator>

#include "terminal_profile.h"

namespace vemo::fincard {
namespace {

u8 bcd(int v) {
    return static_cast<u8>(((v / 10) % 10) << 4 | (v % 10));
}

// `asked` bytes from `held` (zeros beyond what it holds).
void put_held(Bytes& out, const u8* held, int held_len, int asked) {
    for (int i = 0; i < asked; ++i)
        out.push_back(i < held_len ? held[i] : 0);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool find_tag(const u8* data, int length, unsigned tag, Value& value) {
    if (data == nullptr || length <= 0) return false;
    const bool one_byte = tag >= 0x01 && tag <= 0xFE;
    const bool two_bytes = tag >= 0x0100 && tag <= 0xFFFE;
    if (!one_byte && !two_bytes) return false;
    const int tag_len = one_byte ? 1 : 2;
    for (int i = 0; i + tag_len < length; ++i) {
        if (one_byte ? data[i] != tag : (data[i] != (tag >> 8) || data[i + 1] != (tag & 0xFF)))
            continue;
        const int l = data[i + tag_len];
        const int start = i + tag_len + 1;
        if (start + l > length) continue;  // runs past the end: look further
        value.bytes = data + start;
        value.length = l;
        return true;
    }
    return false;
}

Bytes build_dol(const u8* list, int length, TerminalData& t) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const u8 date[3] = {bcd(local.tm_year % 100), bcd(local.tm_mon + 1), bcd(local.tm_mday)};
    const u8 time_of_day[3] = {bcd(local.tm_hour), bcd(local.tm_min), bcd(local.tm_sec)};

    Bytes out;
    for_each_dol_entry(list, length, [&](unsigned tag, int asked) {
        auto put = [&](std::initializer_list<u8> bytes) { out.insert(out.end(), bytes); };
        auto put_all = [&](const auto& bytes) {
            out.insert(out.end(), std::begin(bytes), std::end(bytes));
        };
        switch (tag) {
            case 0x95:
                put_all(terminal::kVerificationResults);
                break;
            case 0x9A:
                out.insert(out.end(), date, date + 3);
                for (int i = 0; i < 3; ++i)
                    t.transaction_date[i] = date[i];
                break;
            case 0x9C:
                put({t.transaction_type});
                break;
            case 0x8A:
                put({t.response_code[0], t.response_code[1]});
                break;
            case 0x9F02:
                put_held(out, t.amount, 6, asked);
                break;
            case 0x9F03:
                put_held(out, nullptr, 0, asked);
                break;
            case 0x5F2A:
                put_all(terminal::kCurrencyCode);
                break;
            case 0x5F2D:
                put_all(terminal::kLanguage);
                break;
            case 0x9F1A:
                put_all(terminal::kCountryCode);
                break;
            case 0x9F37:
                put_held(out, t.unpredictable_number, 4, asked);
                break;
            case 0x9F21:
                out.insert(out.end(), time_of_day, time_of_day + 3);
                break;
            case 0x9F4E:
                put_held(out, nullptr, 0, asked);
                break;
            case 0x9F33:
                put_all(terminal::kCapabilitiesToCard);
                break;
            case 0x9F7A:
                put({0x00});
                break;
            case 0x9F66:
                if (asked > 0) {
                    put({0x54});
                    put_held(out, nullptr, 0, asked - 1);
                }
                break;
            case 0xDF60:
            case 0xDF69:
                put({0x00});
                break;
            case 0x91:
                // Issuer authentication data of the online answer; zeros when it gave none.
                put_held(out, t.issuer_authentication.data(),
                         static_cast<int>(t.issuer_authentication.size()), asked);
                break;
            default:
                break;
        }
    });
    return out;
}

bool draw_random(u8* out, int count) {
    int got = 0;
    while (got < count) {
        const ssize_t n = getrandom(out + got, static_cast<std::size_t>(count - got), 0);
        if (n > 0) {
            got += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (got == count) return true;
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    while (got < count) {
        const ssize_t n = ::read(fd, out + got, static_cast<std::size_t>(count - got));
        if (n > 0) {
            got += static_cast<int>(n);
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    ::close(fd);
    return got == count;
}

bool hex_to_bytes(const char* text, Bytes& out) {
    out.clear();
    if (text == nullptr) return false;
    std::size_t n = 0;
    while (text[n] != '\0')
        ++n;
    if (n % 2 != 0) return false;
    out.reserve(n / 2);
    for (std::size_t i = 0; i < n; i += 2) {
        const int hi = hex_digit(text[i]);
        const int lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<u8>(hi << 4 | lo));
    }
    return true;
}

bool parse_ber(const u8* data, int length, std::vector<Item>& items) {
    items.clear();
    int i = 0;
    while (i < length) {
        if (data[i] == 0x00 || data[i] == 0xFF) {  // padding between data objects
            ++i;
            continue;
        }
        unsigned tag = data[i++];
        if ((tag & 0x1F) == 0x1F) {
            int more = 0;
            do {
                if (i >= length || ++more > 2) return false;
                tag = (tag << 8) | data[i];
            } while (data[i++] & 0x80);
        }
        if (i >= length) return false;
        int l = data[i++];
        if (l & 0x80) {
            const int n = l & 0x7F;
            if (n < 1 || n > 2 || i + n > length) return false;
            l = 0;
            for (int k = 0; k < n; ++k)
                l = (l << 8) | data[i++];
        }
        if (l > length - i) return false;
        items.push_back({tag, {data + i, l}});
        i += l;
    }
    return true;
}

}  // namespace vemo::fincard
