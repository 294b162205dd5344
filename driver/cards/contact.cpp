// Contact IC cards at the contact station: type detection, plain power, the PC/SC switch.
#include "../api.h"
#include "../link/transaction.h"

using namespace vemo::link;

namespace {

bool voltage_code(unsigned char v) {
    return v >= '0' && v <= '2';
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

}  // extern "C"
