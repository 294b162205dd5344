// Port exports: open, open at a speed, close, the reason of the last failed open.
#include "../api.h"
#include "port_registry.h"

using namespace vemo::link;

extern "C" {

VEMO_API VemoHandle VEMO_STDCALL Vemo_CommOpen(const char* Port) {
    return open_port(Port, 9600);
}

VEMO_API VemoHandle VEMO_STDCALL Vemo_CommOpenWithBaud(const char* Port, unsigned int Baud) {
    return open_port(Port, Baud);
}

VEMO_API int VEMO_STDCALL Vemo_CommClose(VemoHandle ComHandle) {
    return close_port(ComHandle);
}

VEMO_API int VEMO_STDCALL Vemo_CommLastOpenError(void) {
    return last_open_failure();
}

}  // extern "C"
