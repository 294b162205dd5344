// Machine control: reset, card entry, movement, stop position, unit speed, EOT, the presence
// probe and the library version.
#include <cstring>

#include "../api.h"
#include "../link/record.h"
#include "../link/reply_landing.h"
#include "../link/serial_port.h"

using namespace vemo::link;

namespace {

constexpr char kLibraryVersion[] = "Vemo_Dll_V20191210";

// A command with one `Pm` and no data either way.
int simple_command(const Target& t, bool valid, unsigned char cm, unsigned char pm) {
    return transact(t, valid, {cm, pm, {}}, Rules{});
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                     unsigned char MacAddr, unsigned char Pm, unsigned char* Data,
                                     char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    in_range(Pm, '0', '4') && given(Data), {'0', Pm, {}}, Rules{},
                    copy_reply_data(Data));
}

VEMO_API int VEMO_STDCALL Vemo_EnterCard(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, unsigned char Pm,
                                         char* CommRecord) {
    return simple_command({ComHandle, UseAddr, MacAddr, CommRecord}, in_range(Pm, '0', '8'), '2',
                          Pm);
}

VEMO_API int VEMO_STDCALL Vemo_MoveCard(VemoHandle ComHandle, unsigned char UseAddr,
                                        unsigned char MacAddr, unsigned char Pm, char* CommRecord) {
    return simple_command({ComHandle, UseAddr, MacAddr, CommRecord}, true, '3', Pm);
}

VEMO_API int VEMO_STDCALL Vemo_setStopPos(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, unsigned char Pm,
                                          char* CommRecord) {
    return simple_command({ComHandle, UseAddr, MacAddr, CommRecord}, true, '.', Pm);
}

VEMO_API int VEMO_STDCALL Vemo_SetCommBaud(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Pm,
                                           char* CommRecord) {
    return simple_command({ComHandle, UseAddr, MacAddr, CommRecord}, true, 'F', Pm);
}

VEMO_API int VEMO_STDCALL Vemo_AutoTestMachine(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char* Data,
                                               char* CommRecord) {
    const Rules probe{.receive = ReceiveKind::Probe, .status = StatusRule::Probe};
    const unsigned char pm = UseAddr ? '0' : '4';
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data), {'0', pm, {}}, probe,
                    copy_reply_data(Data));
}

VEMO_API int VEMO_STDCALL Vemo_Eot(VemoHandle ComHandle, unsigned char UseAddr,
                                   unsigned char MacAddr, char* CommRecord) {
    const auto eot = [MacAddr](bool addressed) {
        std::vector<std::uint8_t> bytes{EOT};
        if (addressed) bytes.push_back(address_byte(MacAddr));
        return bytes;
    };
    const auto answer = [](SerialPort* port, bool addressed, Record& record) {
        const std::size_t n = addressed ? 2 : 1;
        if (port == nullptr) return VEMO_ERR_EOT_TIMEOUT;
        if (const WaitResult w = port->wait_for(1, std::chrono::milliseconds(100));
            w != WaitResult::Arrived)
            return w == WaitResult::Gone ? VEMO_ERR_READ : VEMO_ERR_EOT_TIMEOUT;
        std::uint8_t bytes[2] = {0, 0};
        if (const int rc = port->read_block(bytes, n); rc != 0) return rc;
        record.append("RX: ", bytes, n);
        return bytes[0] == EOT ? 0 : VEMO_ERR_BAD_HEAD;
    };
    return run_exchange({ComHandle, UseAddr, MacAddr, CommRecord}, true, true, eot, answer);
}

VEMO_API int VEMO_STDCALL Vemo_GetSysVersion(VemoHandle ComHandle, char* Version) {
    if (ComHandle == nullptr) return VEMO_ERR_NO_PORT;
    if (!given(Version)) return VEMO_ERR_PARAM;
    std::memcpy(Version, kLibraryVersion, sizeof kLibraryVersion);
    return 0;
}

}  // extern "C"
