// Contact IC cards: type detection and plain power at the contact station, the PC/SC switch,
// CPU cards at the station (Cm "9") and in the SIM slots (Cm ":"), the two LEDs.
#include "../api.h"
#include "../link/reply_landing.h"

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

// Activation reply: a count N, the protocol type, then N - 1 answer-to-reset bytes (at most 254,
// what the caller's Atr holds).  Activation at the unit's default voltage (Pm "0") or at `voltage`
// (Pm "2").
int activate(const Target& t, bool valid, unsigned char cm, unsigned char pm,
             std::vector<std::uint8_t> data, unsigned char* card_type, unsigned char* atr,
             unsigned char* atr_len) {
    return transact(t, valid && given(card_type) && given(atr) && given(atr_len),
                    {cm, pm, std::move(data)}, Rules{.reply_capacity = kActivationReply},
                    count_type_and_bytes(card_type, atr, atr_len));
}

// A T=0 (Pm "3") or T=1 (Pm "4") APDU: the length in two bytes, high byte first, then the APDU.
// The reply: the response length, high byte first, then the response (data, SW1 SW2).
int apdu(const Target& t, unsigned char cm, unsigned char pm, int apdu_len,
         const unsigned char* command, unsigned char* response, int* response_len) {
    const bool valid = apdu_len >= 0 && apdu_len <= kLargestApdu &&
                       given(command, static_cast<std::size_t>(apdu_len)) && given(response) &&
                       given(response_len);
    const auto high = static_cast<std::uint8_t>(apdu_len >> 8);
    const auto low = static_cast<std::uint8_t>(apdu_len & 0xFF);
    const RequestData data = with_bytes({high, low}, command, static_cast<std::size_t>(apdu_len));
    return transact(t, valid, cm, pm, data, Rules{.reply_capacity = kApduReply},
                    length_prefixed(response, response_len));
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_AutoDetectContactICC(VemoHandle ComHandle, unsigned char UseAddr,
                                                    unsigned char MacAddr, unsigned char* Data,
                                                    char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data), {'4', '0', {}}, Rules{},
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
