// Contact IC cards: type detection and plain power at the contact station, the PC/SC switch,
// CPU cards at the station (Cm "9") and in the SIM slots (Cm ":"), the two LEDs.
#include <cstring>

#include "../api.h"
#include "../link/transaction.h"

using namespace vemo::link;

namespace {

constexpr unsigned char kCpuStation = '9';
constexpr unsigned char kSimSlot = ':';

// Reply buffers: activation replies carry an answer-to-reset, APDU replies a response.
constexpr std::size_t kActivationReply = 100;
constexpr std::size_t kApduReply = 300;
// The largest command APDU whose frame (with the two length bytes) fits the 300-byte buffer.
constexpr int kLargestApdu = 290;

bool voltage_code(unsigned char v) {
    return in_range(v, '0', '2');
}

// Activation reply: a count N, the protocol type, then N - 1 answer-to-reset bytes.  A count of
// 0, or one announcing more bytes than the reply holds, is a length error and nothing is
// written.  N is one byte, so at most 254 ATR bytes are copied: the caller's 254 suffice.
PositiveHandler activation_outputs(unsigned char* card_type, unsigned char* atr,
                                   unsigned char* atr_len) {
    return [=](const ReplyView& r) {
        if (r.size < 2) return VEMO_ERR_BAD_LENGTH;
        const std::size_t n = r.data[0];
        if (n == 0 || n - 1 > r.size - 2) return VEMO_ERR_BAD_LENGTH;
        *card_type = r.data[1];
        *atr_len = static_cast<unsigned char>(n - 1);
        if (n > 1) std::memcpy(atr, r.data + 2, n - 1);
        return 0;
    };
}

// APDU reply: the response length L, high byte first, then L response bytes (data, SW1 SW2).
// L beyond what the reply holds is a length error and nothing is written.
PositiveHandler apdu_outputs(unsigned char* response, int* response_len) {
    return [=](const ReplyView& r) {
        if (r.size < 2) return VEMO_ERR_BAD_LENGTH;
        const std::size_t len = std::size_t{r.data[0]} << 8 | r.data[1];
        if (len > r.size - 2) return VEMO_ERR_BAD_LENGTH;
        std::memset(response, 0, 4);
        *response_len = static_cast<int>(len);
        if (len) std::memcpy(response, r.data + 2, len);
        return 0;
    };
}

// Activation at the unit's default voltage (Pm "0") or at `voltage` (Pm "2").
int activate(const Target& t, bool valid, unsigned char cm, unsigned char pm,
             std::vector<std::uint8_t> data, unsigned char* card_type, unsigned char* atr,
             unsigned char* atr_len) {
    return transact(t, valid && card_type && atr && atr_len, {cm, pm, std::move(data)},
                    Rules{.reply_capacity = kActivationReply},
                    activation_outputs(card_type, atr, atr_len));
}

// A T=0 (Pm "3") or T=1 (Pm "4") APDU: the length in two bytes, high byte first, then the APDU.
int apdu(const Target& t, unsigned char cm, unsigned char pm, int apdu_len,
         const unsigned char* command, unsigned char* response, int* response_len) {
    const bool valid = apdu_len >= 0 && apdu_len <= kLargestApdu &&
                       (apdu_len == 0 || command != nullptr) && response && response_len;
    const auto high = static_cast<std::uint8_t>(apdu_len >> 8);
    const auto low = static_cast<std::uint8_t>(apdu_len & 0xFF);
    const RequestData data = with_bytes({high, low}, command, static_cast<std::size_t>(apdu_len));
    return transact(t, valid, cm, pm, data, Rules{.reply_capacity = kApduReply},
                    apdu_outputs(response, response_len));
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_AutoDetectContactICC(VemoHandle ComHandle, unsigned char UseAddr,
                                                    unsigned char MacAddr, unsigned char* Data,
                                                    char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {'4', '0', {}}, Rules{},
                    copy_reply_data(Data));
}

VEMO_API int VEMO_STDCALL Vemo_IcCardPowerOn(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Voltage,
                                             char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, voltage_code(Voltage),
                    {'E', '0', {Voltage}}, Rules{});
}

VEMO_API int VEMO_STDCALL Vemo_IcCardPowerOff(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {'E', '1', {}}, Rules{});
}

VEMO_API int VEMO_STDCALL Vemo_PCSCControl(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Control,
                                           char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, Control == '0' || Control == '1',
                    {0x90, Control, {}}, Rules{});
}

VEMO_API int VEMO_STDCALL Vemo_CpuCardActivate(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char* CardType,
                                               unsigned char* Atr, unsigned char* AtrLen,
                                               char* CommRecord) {
    return activate({ComHandle, UseAddr, MacAddr, CommRecord}, true, kCpuStation, '0', {}, CardType,
                    Atr, AtrLen);
}

VEMO_API int VEMO_STDCALL Vemo_CpuCardActivateWithVoltage(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char Voltage,
    unsigned char* CardType, unsigned char* Atr, unsigned char* AtrLen, char* CommRecord) {
    return activate({ComHandle, UseAddr, MacAddr, CommRecord}, voltage_code(Voltage), kCpuStation,
                    '2', {Voltage}, CardType, Atr, AtrLen);
}

VEMO_API int VEMO_STDCALL Vemo_CpuCardPowerOff(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kCpuStation, '1', {}},
                    Rules{});
}

VEMO_API int VEMO_STDCALL Vemo_CpuT0Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord) {
    return apdu({ComHandle, UseAddr, MacAddr, CommRecord}, kCpuStation, '3', ApduLen, Apdu,
                Response, ResponseLen);
}

VEMO_API int VEMO_STDCALL Vemo_CpuT1Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord) {
    return apdu({ComHandle, UseAddr, MacAddr, CommRecord}, kCpuStation, '4', ApduLen, Apdu,
                Response, ResponseLen);
}

VEMO_API int VEMO_STDCALL Vemo_SimCardActivate(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char* CardType,
                                               unsigned char* Atr, unsigned char* AtrLen,
                                               char* CommRecord) {
    return activate({ComHandle, UseAddr, MacAddr, CommRecord}, true, kSimSlot, '0', {}, CardType,
                    Atr, AtrLen);
}

VEMO_API int VEMO_STDCALL Vemo_SimCardActivateWithVoltage(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char Voltage,
    unsigned char* CardType, unsigned char* Atr, unsigned char* AtrLen, char* CommRecord) {
    return activate({ComHandle, UseAddr, MacAddr, CommRecord}, voltage_code(Voltage), kSimSlot, '2',
                    {Voltage}, CardType, Atr, AtrLen);
}

VEMO_API int VEMO_STDCALL Vemo_SimCardPowerOff(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kSimSlot, '1', {}}, Rules{});
}

VEMO_API int VEMO_STDCALL Vemo_SimT0Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord) {
    return apdu({ComHandle, UseAddr, MacAddr, CommRecord}, kSimSlot, '3', ApduLen, Apdu, Response,
                ResponseLen);
}

VEMO_API int VEMO_STDCALL Vemo_SimT1Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord) {
    return apdu({ComHandle, UseAddr, MacAddr, CommRecord}, kSimSlot, '4', ApduLen, Apdu, Response,
                ResponseLen);
}

VEMO_API int VEMO_STDCALL Vemo_SelectSimSlot(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Slot,
                                             char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kSimSlot, '5', {Slot}},
                    Rules{});
}

VEMO_API int VEMO_STDCALL Vemo_Led1Control(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char LedMode,
                                           char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, in_range(LedMode, '0', '2'),
                    {'I', LedMode, {}}, Rules{});
}

VEMO_API int VEMO_STDCALL Vemo_Led2Control(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char LedMode,
                                           char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, in_range(LedMode, '0', '2'),
                    {'6', LedMode, {}}, Rules{});
}

}  // extern "C"
