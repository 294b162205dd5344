// The payment application step by step: the payment directory, the UnionPay debit application,
// its processing options and the card number of its first record.
#include <algorithm>

#include "steps.h"

using namespace vemo::flows;

namespace {

constexpr std::uint8_t kSelectPse[] = {0x00, 0xA4, 0x04, 0x00, 0x0E, '1', 'P', 'A', 'Y', '.',
                                       'S',  'Y',  'S',  '.',  'D',  'D', 'F', '0', '1'};
constexpr std::uint8_t kReadRecord1[] = {0x00, 0xB2, 0x01, 0x0C, 0x00};
constexpr std::uint8_t kSelectDebit[] = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00,
                                         0x00, 0x03, 0x33, 0x01, 0x01, 0x01};
constexpr std::uint8_t kGpo[] = {0x80, 0xA8, 0x00, 0x00, 0x0B, 0x83, 0x09, 0x01,
                                 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x56};

// Track-2 equivalent data: tag 57.
constexpr std::uint8_t kTrack2Tag = 0x57;
// The longest track-2 equivalent data (37 digits and the separator): what Pan can receive.
constexpr int kPanMax = 19;

template <std::size_t N>
int expect_9000(VemoHandle h, unsigned char u, unsigned char m, const std::uint8_t (&apdu)[N]) {
    FlowLock hold(flow_lock());
    DiscardedRecord record;
    CardAnswer answer;
    return t0_step({h, u, m}, record, apdu, answer, ends_9000);
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_SelectPSE(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr) {
    return expect_9000(ComHandle, UseAddr, MacAddr, kSelectPse);
}

VEMO_API int VEMO_STDCALL Vemo_ReadPSEDirFile(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr) {
    return expect_9000(ComHandle, UseAddr, MacAddr, kReadRecord1);
}

VEMO_API int VEMO_STDCALL Vemo_SelectADFFile(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr) {
    return expect_9000(ComHandle, UseAddr, MacAddr, kSelectDebit);
}

VEMO_API int VEMO_STDCALL Vemo_GPOCMD(VemoHandle ComHandle, unsigned char UseAddr,
                                      unsigned char MacAddr) {
    return expect_9000(ComHandle, UseAddr, MacAddr, kGpo);
}

VEMO_API int VEMO_STDCALL Vemo_ReadRecordFile(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, int* DigitCount,
                                              unsigned char* Pan) {
    if (ComHandle && (!DigitCount || !Pan)) return VEMO_ERR_PARAM;
    FlowLock hold(flow_lock());
    DiscardedRecord record;
    CardAnswer answer;
    const int rc = t0_step({ComHandle, UseAddr, MacAddr}, record, kReadRecord1, answer, ends_9000);
    if (rc != 0) return rc;

    // The value of the first tag 57 (its length byte inside the data); without one, the data
    // from its start.  The walk stays inside the data and inside Pan's 19 bytes.
    const std::uint8_t* data = answer.bytes;
    const int n = answer.data_length();
    int start = 0;
    int end = n;
    for (int i = 0; i + 1 < n; ++i) {
        if (data[i] != kTrack2Tag) continue;
        start = i + 2;
        end = std::min(n, start + data[i + 1]);
        break;
    }
    end = std::min(end, start + kPanMax);
    int digits = 0;
    int written = 0;
    for (int i = start; i < end; ++i) {
        const std::uint8_t b = data[i];
        if ((b >> 4) == 0x0D) break;  // the separator ends the number
        Pan[written++] = b;
        if ((b & 0x0F) == 0x0D) {  // one digit, then the separator
            ++digits;
            break;
        }
        digits += 2;
    }
    *DigitCount = digits;
    return 0;
}

}  // extern "C"
