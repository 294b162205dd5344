// The number of a 125 kHz proximity ID card in the RF field, by one device command.
#include <cstdio>

#include "../api.h"
#include "../link/transaction.h"

using namespace vemo::link;

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_GetIdCardNo(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, char* IdNo, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(IdNo), {'H', '0', {}}, Rules{},
                    [IdNo](const ReplyView& r) {
                        if (r.size < 4) return VEMO_ERR_BAD_LENGTH;
                        const unsigned long number = static_cast<unsigned long>(r.data[0]) << 24 |
                                                     static_cast<unsigned long>(r.data[1]) << 16 |
                                                     static_cast<unsigned long>(r.data[2]) << 8 |
                                                     r.data[3];
                        // Ten digits and the NUL: the 11 bytes IdNo holds.
                        std::snprintf(IdNo, 11, "%010lu", number);
                        return 0;
                    });
}

}  // extern "C"
