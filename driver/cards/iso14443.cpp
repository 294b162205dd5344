// ISO 14443 Type A and Type B CPU cards: one description, the families differ only in their
// command byte and in the reply buffer of their activation.
#include "../api.h"
#include "../link/reply_landing.h"

using namespace vemo::link;

namespace {

constexpr std::size_t kApduFrameCapacity = 600;
constexpr std::size_t kApduReplyCapacity = 300;

struct CpuFamily {
    std::uint8_t cm;
    std::size_t activation_capacity;  // reply buffer of Activate and ReadATR
};

constexpr CpuFamily kTypeA{'G', 300};
constexpr CpuFamily kTypeB{'H', 30};

// Activate ('0') and ReadATR ('1'): the answer to activation with its length.
int answer(const CpuFamily& f, const Target& t, std::uint8_t pm, unsigned char* data, int* length) {
    // The reply buffer bounds what can arrive, so the output's stated size always holds it.
    return transact(t, given(data) && given(length), {f.cm, pm, {}},
                    Rules{.reply_capacity = f.activation_capacity},
                    copy_reply_data(data, f.activation_capacity, length));
}

int pps(const CpuFamily& f, const Target& t, const unsigned char* pps) {
    return transact(t, given(pps), f.cm, '2', with_bytes({}, pps, 2), Rules{});
}

// The largest command that fits the 600-byte frame: STX, [ADDR], LENH, LENL, Cm, Pm, Link, two
// length bytes, the command, ETX, BCC.
int largest_apdu(bool addressed) {
    return static_cast<int>(kApduFrameCapacity) - 10 - (addressed ? 1 : 0);
}

int apdu(const CpuFamily& f, const Target& t, unsigned char link, const unsigned char* command,
         int length, unsigned char* response, int* response_length) {
    const bool ok = length >= 0 && length <= largest_apdu(t.use_addr != 0) &&
                    given(command, static_cast<std::size_t>(length)) && given(response) &&
                    given(response_length);
    const auto high = static_cast<std::uint8_t>((length >> 8) & 0xFF);
    const auto low = static_cast<std::uint8_t>(length & 0xFF);
    const RequestData data =
        with_bytes({link, high, low}, command, static_cast<std::size_t>(length));
    return transact(t, ok, f.cm, '3', data, Rules{.reply_capacity = kApduReplyCapacity},
                    // The unit's leading byte comes before the card's response.
                    copy_after_leading_byte(response, response_length));
}

int plain(const CpuFamily& f, const Target& t, std::uint8_t pm) {
    return transact(t, true, {f.cm, pm, {}}, Rules{});
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_TypeA_Activate(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              int* DataLen, char* CommRecord) {
    return answer(kTypeA, {ComHandle, UseAddr, MacAddr, CommRecord}, '0', Data, DataLen);
}

VEMO_API int VEMO_STDCALL Vemo_TypeA_ReadATR(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char* Data,
                                             int* DataLen, char* CommRecord) {
    return answer(kTypeA, {ComHandle, UseAddr, MacAddr, CommRecord}, '1', Data, DataLen);
}

VEMO_API int VEMO_STDCALL Vemo_TypeA_PPSRequest(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Pps,
                                                char* CommRecord) {
    return pps(kTypeA, {ComHandle, UseAddr, MacAddr, CommRecord}, Pps);
}

VEMO_API int VEMO_STDCALL Vemo_TypeA_APDU(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, unsigned char Link,
                                          const unsigned char* Apdu, int ApduLen,
                                          unsigned char* Response, int* ResponseLen,
                                          char* CommRecord) {
    return apdu(kTypeA, {ComHandle, UseAddr, MacAddr, CommRecord}, Link, Apdu, ApduLen, Response,
                ResponseLen);
}

VEMO_API int VEMO_STDCALL Vemo_TypeA_Deselect(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord) {
    return plain(kTypeA, {ComHandle, UseAddr, MacAddr, CommRecord}, '4');
}

VEMO_API int VEMO_STDCALL Vemo_TypeA_Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, char* CommRecord) {
    return plain(kTypeA, {ComHandle, UseAddr, MacAddr, CommRecord}, '5');
}

VEMO_API int VEMO_STDCALL Vemo_TypeB_Activate(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              int* DataLen, char* CommRecord) {
    return answer(kTypeB, {ComHandle, UseAddr, MacAddr, CommRecord}, '0', Data, DataLen);
}

VEMO_API int VEMO_STDCALL Vemo_TypeB_ReadATR(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char* Data,
                                             int* DataLen, char* CommRecord) {
    return answer(kTypeB, {ComHandle, UseAddr, MacAddr, CommRecord}, '1', Data, DataLen);
}

VEMO_API int VEMO_STDCALL Vemo_TypeB_PPSRequest(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Pps,
                                                char* CommRecord) {
    return pps(kTypeB, {ComHandle, UseAddr, MacAddr, CommRecord}, Pps);
}

VEMO_API int VEMO_STDCALL Vemo_TypeB_APDU(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, unsigned char Link,
                                          const unsigned char* Apdu, int ApduLen,
                                          unsigned char* Response, int* ResponseLen,
                                          char* CommRecord) {
    return apdu(kTypeB, {ComHandle, UseAddr, MacAddr, CommRecord}, Link, Apdu, ApduLen, Response,
                ResponseLen);
}

VEMO_API int VEMO_STDCALL Vemo_TypeB_Deselect(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord) {
    return plain(kTypeB, {ComHandle, UseAddr, MacAddr, CommRecord}, '4');
}

VEMO_API int VEMO_STDCALL Vemo_TypeB_Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, char* CommRecord) {
    return plain(kTypeB, {ComHandle, UseAddr, MacAddr, CommRecord}, '5');
}

}  // extern "C"
