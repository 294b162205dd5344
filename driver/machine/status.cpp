// Status queries: card position, sensors, voltages, entry state, machine identity, retrieved
// card count.  One fixed Cm/Pm each, no request data, reply data copied as received.
#include "../api.h"
#include "../link/reply_landing.h"

using namespace vemo::link;

namespace {

int query(const Target& t, unsigned char cm, unsigned char pm, unsigned char* data) {
    return transact(t, given(data), {cm, pm, {}}, Rules{}, copy_reply_data(data));
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_CheckCardPosition(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char* Data,
                                                 char* CommRecord) {
    return query({ComHandle, UseAddr, MacAddr, CommRecord}, '1', '0', Data);
}

VEMO_API int VEMO_STDCALL Vemo_CheckSensorStates(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char* Data,
                                                 char* CommRecord) {
    return query({ComHandle, UseAddr, MacAddr, CommRecord}, '1', '1', Data);
}

VEMO_API int VEMO_STDCALL Vemo_CheckSensorVoltage(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char* Data,
                                                  char* CommRecord) {
    return query({ComHandle, UseAddr, MacAddr, CommRecord}, '1', '2', Data);
}

VEMO_API int VEMO_STDCALL Vemo_CheckCardEntry(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              char* CommRecord) {
    return query({ComHandle, UseAddr, MacAddr, CommRecord}, '1', '3', Data);
}

VEMO_API int VEMO_STDCALL Vemo_GetMachineID(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char* Data,
                                            char* CommRecord) {
    return query({ComHandle, UseAddr, MacAddr, CommRecord}, 0x91, '0', Data);
}

VEMO_API int VEMO_STDCALL Vemo_RecyclingCount(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              char* CommRecord) {
    return query({ComHandle, UseAddr, MacAddr, CommRecord}, 0x93, '1', Data);
}

VEMO_API int VEMO_STDCALL Vemo_RecyclingClear(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {0x93, '0', {}}, Rules{});
}

}  // extern "C"
