// SLE4442 (Cm 'C') and SLE4428 (Cm 'D') memory cards at the contact station.  The unit does the
// chip protocol; each export packs one request and hands back what the unit answers.
#include "../api.h"
#include "memory_request.h"

using namespace vemo::link;
using namespace vemo::cards;

namespace {

constexpr unsigned char kSle4442 = 'C';
constexpr unsigned char kSle4428 = 'D';

constexpr Rules kShort{.reply_capacity = kShortReply};
constexpr Rules kCardData{.reply_capacity = kCardDataReply};

}  // namespace

extern "C" {

/* ---- SLE4442 ---- */

VEMO_API int VEMO_STDCALL Vemo_SLE4442Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kSle4442, '0', {}}, kShort);
}

VEMO_API int VEMO_STDCALL Vemo_SLE4442VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Psc,
                                                char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Psc), kSle4442, '1',
                    with_bytes({}, Psc, 3), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_SLE4442Read(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Address,
                                           unsigned char Length, unsigned char* Data,
                                           char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data, Length),
                    {kSle4442, '2', {Address, Length}}, kCardData, copy_fixed(Data, Length));
}

VEMO_API int VEMO_STDCALL Vemo_SLE4442ReadProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                     unsigned char MacAddr, unsigned char* Data,
                                                     char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data), {kSle4442, '3', {}},
                    kCardData, copy_fixed(Data, 32));
}

VEMO_API int VEMO_STDCALL Vemo_SLE4442ReadSafety(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char* Data,
                                                 char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data), {kSle4442, '4', {}},
                    kCardData, copy_fixed(Data, 4));
}

VEMO_API int VEMO_STDCALL Vemo_SLE4442Write(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Address,
                                            unsigned char Length, const unsigned char* Data,
                                            char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data, Length), kSle4442, '5',
                    with_bytes({Address, Length}, Data, Length), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_SLE4442WriteProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char Address,
                                                      unsigned char Length,
                                                      const unsigned char* Data, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data, Length), kSle4442, '6',
                    with_bytes({Address, Length}, Data, Length), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_SLE4442ChangePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* NewPsc,
                                                char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(NewPsc), kSle4442, '7',
                    with_bytes({}, NewPsc, 3), kShort);
}

/* ---- SLE4428 ---- */

VEMO_API int VEMO_STDCALL Vemo_SLE4428Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kSle4428, '0', {}}, kShort);
}

VEMO_API int VEMO_STDCALL Vemo_SLE4428VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Psc,
                                                char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Psc), kSle4428, '1',
                    with_bytes({}, Psc, 2), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_SLE4428Read(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, int Address, unsigned char Length,
                                           unsigned char* Data, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(Address) && given(Data, Length), kSle4428, '2',
                    long_block(Address, Length), kCardData, copy_fixed(Data, Length));
}

VEMO_API int VEMO_STDCALL Vemo_SLE4428ReadProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                     unsigned char MacAddr, int Address,
                                                     unsigned char Length, unsigned char* Data,
                                                     char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(Address) && given(Data, Length), kSle4428, '3',
                    long_block(Address, Length), kCardData, copy_fixed(Data, Length));
}

VEMO_API int VEMO_STDCALL Vemo_SLE4428Write(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, int Address,
                                            unsigned char Length, const unsigned char* Data,
                                            char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(Address) && given(Data, Length), kSle4428, '4',
                    long_block(Address, Length, Data, Length), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_SLE4428WriteProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, int Address,
                                                      unsigned char Length,
                                                      const unsigned char* Data, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(Address) && given(Data, Length), kSle4428, '5',
                    long_block(Address, Length, Data, Length), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_SLE4428ChangePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* NewPsc,
                                                char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(NewPsc), kSle4428, '6',
                    with_bytes({}, NewPsc, 2), kShort);
}

}  // extern "C"
