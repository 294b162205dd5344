// Contactless card type detection.
#include "../api.h"
#include "../link/reply_landing.h"

using namespace vemo::link;

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_AutoDetectNonContactICC(VemoHandle ComHandle, unsigned char UseAddr,
                                                       unsigned char MacAddr, unsigned char* Data,
                                                       char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data), {'4', '1', {}}, Rules{},
                    copy_reply_data(Data));
}

}  // extern "C"
