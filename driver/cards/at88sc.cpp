// AT88SC102 (Cm 0x40), AT88SC1604 (Cm 'A') and AT88SC1608 (Cm 'B') secure memory cards at the
// contact station.  Selectors (password index, zone, mode, fuse) travel as the ASCII digits the
// caller gives; codes and keys as raw bytes.
#include "../api.h"
#include "memory_request.h"

using namespace vemo::link;
using namespace vemo::cards;

namespace {

constexpr unsigned char kAt102 = 0x40;
constexpr unsigned char kAt1604 = 'A';
constexpr unsigned char kAt1608 = 'B';

constexpr Rules kShort{.reply_capacity = kShortReply};
constexpr Rules kCardData{.reply_capacity = kCardDataReply};

// Bytes of the AT88SC102 codes by password type: '0' security code, '1' erase key of
// application zone 1, '2' erase key of application zone 2.
std::size_t at102_code_size(unsigned char type) {
    switch (type) {
        case '0':
            return 2;
        case '1':
            return 6;
        case '2':
            return 4;
    }
    return 0;
}

bool mode_code(unsigned char mode) {
    return in_range(mode, '0', '2');
}
bool at1604_password(unsigned char index) {
    return in_range(index, '0', '8');
}
bool at1608_password(unsigned char index) {
    return in_range(index, 0x30, 0x3F);
}

// AT88SC1608 zone checks, in order: zone '0'..'8', length at most 0x80, then the address bound
// of the 128-byte configuration zone ('8'); a user zone's 256 bytes are covered by any byte
// address.
bool at1608_range(unsigned char zone, unsigned char address, unsigned char length) {
    if (!in_range(zone, '0', '8')) return false;
    if (length > 0x80) return false;
    if (zone == '8' && address > 0x80) return false;
    return true;
}

}  // namespace

extern "C" {

/* ---- AT88SC102 ---- */

VEMO_API int VEMO_STDCALL Vemo_AT88SC102Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kAt102, '0', {}}, kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC102VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, const unsigned char* Psc,
                                                  char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Psc), kAt102, '1',
                    with_bytes({}, Psc, 2), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC102Read(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Address,
                                             unsigned char Length, unsigned char* Data,
                                             char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data, Length),
                    {kAt102, '2', {Address, Length}}, kCardData, copy_fixed(Data, Length));
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC102Security1Erasure(VemoHandle ComHandle,
                                                         unsigned char UseAddr,
                                                         unsigned char MacAddr,
                                                         unsigned char Address,
                                                         unsigned char Length, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true,
                    {kAt102, '3', {Address, Length}}, kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC102Security2ErasureApp1(VemoHandle ComHandle,
                                                             unsigned char UseAddr,
                                                             unsigned char MacAddr,
                                                             const unsigned char* EraseKey,
                                                             char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(EraseKey), kAt102, '4',
                    with_bytes({}, EraseKey, 6), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC102Security2ErasureApp2(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char Fuse,
    const unsigned char* EraseKey, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    in_range(Fuse, '0', '1') && given(EraseKey), kAt102, '5',
                    with_bytes({Fuse}, EraseKey, 4), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC102Write(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char Address,
                                              unsigned char Length, const unsigned char* Data,
                                              char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(Data, Length), kAt102, '6',
                    with_bytes({Address, Length}, Data, Length), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC102WritePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char PwdIndex,
                                                 const unsigned char* Psc, char* CommRecord) {
    const std::size_t n = at102_code_size(PwdIndex);
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, n != 0 && given(Psc), kAt102, '7',
                    with_bytes({PwdIndex}, Psc, n), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC102SetMode(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, unsigned char Mode,
                                                char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, mode_code(Mode),
                    {kAt102, '8', {Mode}}, kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC102DisableEC2(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kAt102, '9', {}}, kShort);
}

/* ---- AT88SC1604 ---- */

VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kAt1604, '0', {}}, kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1604VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, unsigned char PwdIndex,
                                                   const unsigned char* Psc, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    at1604_password(PwdIndex) && given(Psc), kAt1604, '1',
                    with_bytes({PwdIndex}, Psc, 2), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Read(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, int Address,
                                              unsigned char Length, unsigned char* Data,
                                              char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(Address) && given(Data, Length), kAt1604, '2',
                    long_block(Address, Length), kCardData, copy_fixed(Data, Length));
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Erasure(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, int Address,
                                                 unsigned char Length, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, address16(Address), kAt1604, '3',
                    long_block(Address, Length), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Write(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, int Address,
                                               unsigned char Length, const unsigned char* Data,
                                               char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    address16(Address) && given(Data, Length), kAt1604, '4',
                    long_block(Address, Length, Data, Length), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1604WritePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char PwdIndex,
                                                  const unsigned char* Psc, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    at1604_password(PwdIndex) && given(Psc), kAt1604, '5',
                    with_bytes({PwdIndex}, Psc, 2), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Personalization(VemoHandle ComHandle,
                                                         unsigned char UseAddr,
                                                         unsigned char MacAddr, unsigned char Mode,
                                                         char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, mode_code(Mode),
                    {kAt1604, '6', {Mode}}, kShort);
}

/* ---- AT88SC1608 ---- */

VEMO_API int VEMO_STDCALL Vemo_AT88SC1608Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kAt1608, '0', {}}, kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1608VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, unsigned char PwdIndex,
                                                   const unsigned char* Psc, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    at1608_password(PwdIndex) && given(Psc), kAt1608, '1',
                    with_bytes({PwdIndex}, Psc, 3), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1608Read(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char Zone,
                                              unsigned char Address, unsigned char Length,
                                              unsigned char* Data, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    at1608_range(Zone, Address, Length) && given(Data, Length),
                    {kAt1608, '2', {Zone, Address, Length}}, kCardData, copy_fixed(Data, Length));
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1608Write(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char Zone,
                                               unsigned char Address, unsigned char Length,
                                               const unsigned char* Data, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    at1608_range(Zone, Address, Length) && given(Data, Length), kAt1608, '3',
                    with_bytes({Zone, Address, Length}, Data, Length), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1608ReadFUSE(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char* Fab,
                                                  unsigned char* Cma, unsigned char* Per,
                                                  char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    given(Fab) && given(Cma) && given(Per), {kAt1608, '4', {}}, kCardData,
                    store_each<3>({Fab, Cma, Per}));
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1608WriteFUSE(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {kAt1608, '5', {}}, kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1608InitAuth(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr,
                                                  const unsigned char* AuthData, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(AuthData), kAt1608, '6',
                    with_bytes({}, AuthData, 8), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1608VerifyAuth(VemoHandle ComHandle, unsigned char UseAddr,
                                                    unsigned char MacAddr,
                                                    const unsigned char* AuthData,
                                                    char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, given(AuthData), kAt1608, '7',
                    with_bytes({}, AuthData, 8), kShort);
}

VEMO_API int VEMO_STDCALL Vemo_AT88SC1608WritePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char PwdIndex,
                                                  const unsigned char* Psc, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord},
                    at1608_password(PwdIndex) && given(Psc), kAt1608, '8',
                    with_bytes({PwdIndex}, Psc, 3), kShort);
}

}  // extern "C"
