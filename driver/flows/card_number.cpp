// A bank card's number through the payment-card engine: the driver registers its own power-on,
// APDU and power-off callbacks with fincard, for the contact station or for a Type A card in the
// RF field, and runs fincard's card-number read.  The callbacks stay registered afterwards, so a
// host may go on with fincard's other flows on the same card.
#include <atomic>
#include <mutex>

#include "fincard/api.h"
#include "steps.h"

using namespace vemo::flows;

namespace {

// The port of the last card-number read; the callbacks send on it, frames without address.
std::atomic<VemoHandle> g_reader{nullptr};

// The Link byte of the Type A APDUs: the engine's reserved argument, always 0, which the unit
// takes as "without link" (every command of the card-number read fits one frame of the card).
constexpr unsigned char kReservedLink = 0x00;

// ---- contact station ------------------------------------------------------------------------

int FINCARD_STDCALL contact_power_on(unsigned char* atr, int* atr_len) {
    DiscardedRecord record;
    unsigned char type = 0, length = 0;
    const int rc = Vemo_CpuCardActivate(g_reader.load(), 0, 0, &type, atr, &length, record.get());
    if (rc == 0) *atr_len = length;
    return rc;
}

int FINCARD_STDCALL contact_apdu(int reserved, int send_len, const unsigned char* send,
                                 unsigned char* sw, unsigned char* recv, int* recv_len) {
    (void)reserved, (void)sw;
    DiscardedRecord record;
    // The engine's buffer (1024 bytes) holds the 300 the export may write.
    return Vemo_CpuT0Apdu(g_reader.load(), 0, 0, send_len, send, recv, recv_len, record.get());
}

int FINCARD_STDCALL contact_power_off() {
    DiscardedRecord record;
    return Vemo_CpuCardPowerOff(g_reader.load(), 0, 0, record.get());
}

// ---- Type A card in the RF field ------------------------------------------------------------

int FINCARD_STDCALL typea_power_on(unsigned char* atr, int* atr_len) {
    DiscardedRecord record;
    return Vemo_TypeA_Activate(g_reader.load(), 0, 0, atr, atr_len, record.get());
}

int FINCARD_STDCALL typea_apdu(int reserved, int send_len, const unsigned char* send,
                               unsigned char* sw, unsigned char* recv, int* recv_len) {
    (void)reserved, (void)sw;  // the engine always passes 0 as `reserved`
    DiscardedRecord record;
    // The engine's buffer (1024 bytes) holds the 291 the export may write.
    return Vemo_TypeA_APDU(g_reader.load(), 0, 0, kReservedLink, send, send_len, recv, recv_len,
                           record.get());
}

int FINCARD_STDCALL typea_power_off() {
    DiscardedRecord record;
    return Vemo_TypeA_Halt(g_reader.load(), 0, 0, record.get());
}

struct Callbacks {
    pboc_poweron_fn power_on;
    pboc_poweroff_fn power_off;
    pboc_apdu_fn apdu;
};
constexpr Callbacks kContact{contact_power_on, contact_power_off, contact_apdu};
constexpr Callbacks kTypeA{typea_power_on, typea_power_off, typea_apdu};

// Held by a card-number read from the registration of its callbacks to the end of fincard's
// read, so two reads cannot swap each other's callbacks.  The one lock order of the process is
// this lock, then fincard's exchange lock (around each APDU callback), then the command lock
// (inside each command the callbacks send): the read must not hold the command lock while it
// is in fincard, or a host running fincard's flows on the same callbacks from another thread
// would take the two in the other order and both would wait for ever.
std::mutex& card_number_lock() {
    static std::mutex m;
    return m;
}

int read_card_number(VemoHandle handle, const Callbacks& c, int* length, unsigned char* number) {
    if (!handle) return VEMO_ERR_NO_PORT;
    if (!length || !number) return VEMO_ERR_PARAM;
    std::lock_guard hold(card_number_lock());
    g_reader.store(handle);
    pboc_setcallback("pboc_poweron", reinterpret_cast<void*>(c.power_on));
    pboc_setcallback("pboc_poweroff", reinterpret_cast<void*>(c.power_off));
    pboc_setcallback("pboc_apdu", reinterpret_cast<void*>(c.apdu));
    return pboc_readiccardNum(length, number);
}

}  // namespace

extern "C" {

VEMO_API int VEMO_STDCALL Vemo_ReadICCardNum(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, int* CardNoLen,
                                             unsigned char* CardNo) {
    (void)UseAddr, (void)MacAddr;
    return read_card_number(ComHandle, kContact, CardNoLen, CardNo);
}

VEMO_API int VEMO_STDCALL Vemo_TypeAReadICCardNum(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, int* CardNoLen,
                                                  unsigned char* CardNo) {
    (void)UseAddr, (void)MacAddr;
    return read_card_number(ComHandle, kTypeA, CardNoLen, CardNo);
}

}  // extern "C"
