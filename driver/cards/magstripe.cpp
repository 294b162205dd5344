// The magnetic stripe: decoded and raw reads of the unit's track buffer, and its clearing.  The
// track data (a status/length header per track, then the fields) is handed over unchanged.
#include "../api.h"
#include "../link/reply_landing.h"

using namespace vemo::link;

namespace {

constexpr std::size_t kTrackReply = 300;

// Both reads: as soon as a reply has come in, the first four bytes of `data` are cleared, so a
// failure answered by the unit leaves them zero; a positive reply then gives the length and all
// of its data.
int read_tracks(const Target& t, unsigned char cm, unsigned char track, int* data_len,
                unsigned char* data) {
    const bool valid = in_range(track, '0', '6') && given(data_len) && given(data);
    return transact(t, valid, {cm, track, {}}, Rules{.reply_capacity = kTrackReply},
                    copy_reply_data(data, kAnySize, data_len), clear_head(data));
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_ReadMagcardDecode(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char Track,
                                                 int* DataLen, unsigned char* Data,
                                                 char* CommRecord) {
    return read_tracks({ComHandle, UseAddr, MacAddr, CommRecord}, '7', Track, DataLen, Data);
}

VEMO_API int VEMO_STDCALL Vemo_ReadMagcardUNDecode(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, unsigned char Track,
                                                   int* DataLen, unsigned char* Data,
                                                   char* CommRecord) {
    return read_tracks({ComHandle, UseAddr, MacAddr, CommRecord}, '8', Track, DataLen, Data);
}

VEMO_API int VEMO_STDCALL Vemo_ClearMagCardData(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, char* CommRecord) {
    return transact({ComHandle, UseAddr, MacAddr, CommRecord}, true, {'7', '9', {}}, Rules{});
}

}  // extern "C"
