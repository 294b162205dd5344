// Port exports: open, open at a speed, close.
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

}  // extern "C"
