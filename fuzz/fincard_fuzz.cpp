// The payment engine's flows against a card whose every answer comes from the input: the ATR,
// then one answer per APDU (a length and the bytes, status word included).  Input: the flow and
// its arguments, then the answers.  The outputs are exactly the sizes the header documents.
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "fincard/api.h"
#include "fuzz_input.h"

namespace {

using vemo::test::Bytes;
using vemo::test::FuzzInput;
using u8 = unsigned char;

FuzzInput* g_in = nullptr;

Bytes next_answer() {
    if (!g_in || g_in->empty()) return {};
    std::size_t n = g_in->byte();
    if (n & 0x80) n = ((n & 0x03) << 8) | g_in->byte();  // up to 1023 bytes
    return g_in->bytes(n);
}

int FINCARD_STDCALL power_on(unsigned char* atr, int* atr_len) {
    if (g_in && g_in->empty()) return 0x66;  // the card is gone
    const Bytes a = next_answer();
    const std::size_t n = a.size() < 1024 ? a.size() : 1024;
    if (n) std::memcpy(atr, a.data(), n);
    *atr_len = static_cast<int>(n);
    return 0;
}

int FINCARD_STDCALL power_off() {
    return 0;
}

int FINCARD_STDCALL apdu(int, int send_len, const unsigned char* send, unsigned char*,
                         unsigned char* recv, int* recv_len) {
    // Read every byte sent, so a command built past its buffer is caught here.
    volatile u8 sum = 0;
    for (int i = 0; i < send_len; ++i)
        sum = sum ^ send[i];
    if (g_in && g_in->empty()) return 0x66;
    const Bytes a = next_answer();
    if (!a.empty()) std::memcpy(recv, a.data(), a.size());
    *recv_len = static_cast<int>(a.size());
    return 0;
}

void FINCARD_STDCALL write_log(const char* source, int, const char* text) {
    volatile std::size_t n = std::strlen(source) + std::strlen(text);
    (void)n;
}

void register_card() {
    pboc_setcallback("pboc_poweron", reinterpret_cast<void*>(&power_on));
    pboc_setcallback("pboc_poweroff", reinterpret_cast<void*>(&power_off));
    pboc_setcallback("pboc_apdu", reinterpret_cast<void*>(&apdu));
    pboc_setcallback("pboc_writelog", reinterpret_cast<void*>(&write_log));
}

// Issuer data as the host passes it: hexadecimal text of the input's bytes.
std::string issuer_text(const Bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (u8 v : b)
        s += digits[v >> 4], s += digits[v & 15];
    return s;
}

}  // namespace

// The engine's pauses (after application records, after a transport error) only slow the
// fuzzer down: this program's nanosleep, which the engine's sleeps reach, returns at once.
extern "C" int nanosleep(const struct timespec*, struct timespec*) {
    return 0;
}
extern "C" int clock_nanosleep(clockid_t, int, const struct timespec*, struct timespec*) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (register_card(), true);
    (void)registered;
    FuzzInput in(data, size);
    const u8 flow = in.byte() % 8;
    const int type = in.byte();
    const Bytes amount = in.bytes(6);
    const Bytes issuer = in.bytes(in.byte() % 64);
    const char response[3] = {static_cast<char>(in.byte()), static_cast<char>(in.byte()), 0};
    g_in = &in;
    std::vector<u8> no(FINCARD_CARDNO_MAX), f55(FINCARD_FIELD55_MAX), name(FINCARD_NAME_MAX),
        track1(FINCARD_TRACK1_MAX), id(FINCARD_IDNUMBER_SIZE), six(6), limit(6), single(6), one(1),
        expiry(3), id_type(1);
    int no_len = 0, f55_len = 0, name_len = 0, t1_len = 0, id_len = 0;
    switch (flow) {
        case 0:
            pboc_readiccardNum(&no_len, no.data());
            break;
        case 1:
            pboc_get55data(type, amount.data(), one.data(), no.data(), &no_len, f55.data(),
                           &f55_len);
            break;
        case 2:
            pboc_genarqc(type, amount.data(), f55.data(), &f55_len);
            break;
        case 3:
            pboc_geticinformation(type, amount.data(), name.data(), &name_len, track1.data(),
                                  &t1_len, id.data(), &id_len, id_type.data(), expiry.data(),
                                  one.data(), no.data(), &no_len, f55.data(), &f55_len, six.data(),
                                  limit.data(), single.data());
            break;
        case 4:
            pboc_electronicbalance(six.data());
            break;
        case 5: {
            std::vector<char> log(FINCARD_TRADE_RECORD_MAX);
            pboc_gettraderecord(log.data());
            break;
        }
        default:
            // The online answer after a cryptogram flow: issuer authentication and scripts.
            if (pboc_genarqc(type, amount.data(), f55.data(), &f55_len) == 0 || flow == 7)
                pboc_arqcexeicscript(response, issuer_text(issuer).c_str(), f55.data(), &f55_len);
            break;
    }
    g_in = nullptr;
    return 0;
}
