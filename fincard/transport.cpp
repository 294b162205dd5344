// Callback registry of the engine and the three transport operations on top of it.
#include "transport.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "api.h"

namespace vemo::fincard {
namespace {

constexpr char kVersion[] = "fincard v201905220944";

// Registration may happen while another thread runs a flow: each slot is read once per use.
struct Callbacks {
    std::atomic<pboc_apdu_fn> apdu{nullptr};
    std::atomic<pboc_writelog_fn> writelog{nullptr};
    std::atomic<pboc_poweron_fn> poweron{nullptr};
    std::atomic<pboc_poweroff_fn> poweroff{nullptr};
};

Callbacks& callbacks() {
    static Callbacks c;
    return c;
}

// Held around every call of the APDU callback; recursive, so a callback that itself runs a card
// step on the same thread does not deadlock.  An object of the library, constructed when it is
// loaded: it exists before any registration or flow can run.
std::recursive_mutex g_exchange_lock;

void append_hex(std::string& s, const u8* bytes, int n) {
    static const char digits[] = "0123456789ABCDEF";
    s.reserve(s.size() + 2 * static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 0x0F];
    }
}

std::string printf_text(const char* format, int a, int b) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A length reported by a callback, kept inside the buffer it refers to.
int bounded(int reported, int capacity) {
    if (reported < 0) return 0;
    return reported > capacity ? capacity : reported;
}

}  // namespace

bool logging() {
    return callbacks().writelog.load() != nullptr;
}

void log(const char* source, int level, const std::string& text) {
    if (pboc_writelog_fn w = callbacks().writelog.load()) w(source, level, text.c_str());
}

int kept_result(int callback_result) {
    if (callback_result == 0) return 0;
    const int low = static_cast<int>(static_cast<unsigned>(callback_result) & 0xFFu);
    return low != 0 ? low : 0xFF;
}

int exchange(const u8* send, int send_len, Response& response) {
    response.length = 0;
    if (logging()) {
        std::string entry = printf_text("callback_apdu: sendlen = [%d], ", send_len, 0);
        entry += "Send Apdu: [";
        append_hex(entry, send, send_len);
        entry += "]";
        log("callback_apdu", 0, entry);
    }
    pboc_apdu_fn apdu = callbacks().apdu.load();
    if (apdu == nullptr) {
        log("callback_apdu", 2, "callback_apdu = null");
        return kNoCallback;
    }
    std::memset(response.bytes, 0, sizeof response.bytes);
    u8 sw[2] = {0, 0};
    int received = 0;
    int result;
    {
        std::lock_guard<std::recursive_mutex> hold(g_exchange_lock);
        result = kept_result(apdu(0, send_len, send, sw, response.bytes, &received));
    }
    response.length = bounded(received, kResponseCapacity);
    if (logging()) {
        std::string entry =
            printf_text("callback_apdu return %d: recvlen = [%d], ", result, received);
        entry += "Recv Apdu: [";
        append_hex(entry, response.bytes, response.length);
        entry += "]";
        log("callback_apdu", 0, entry);
    }
    return result;
}

int power_on() {
    log("callback_poweron", 0, "Enter callback_poweron");
    pboc_poweron_fn poweron = callbacks().poweron.load();
    if (poweron == nullptr) {
        log("callback_poweron", 2, "callback_poweron = null");
        return kNoCallback;
    }
    u8 atr[kAtrCapacity] = {};
    int atr_len = 0;
    const int result = kept_result(poweron(atr, &atr_len));
    if (logging()) {
        std::string entry =
            printf_text("callback_poweron return %d: Recvlen = [%d], ", result, atr_len);
        entry += "Recv Atr: [";
        append_hex(entry, atr, bounded(atr_len, kAtrCapacity));
        entry += "]";
        log("callback_poweron", 0, entry);
    }
    return result;
}

int power_off() {
    log("callback_poweroff", 0, "Enter callback_poweroff");
    pboc_poweroff_fn poweroff = callbacks().poweroff.load();
    if (poweroff == nullptr) {
        log("callback_poweroff", 2, "callback_poweroff = null");
        return kNoCallback;
    }
    const int result = kept_result(poweroff());
    if (logging())
        log("callback_poweroff", 0, printf_text("callback_poweroff return [%d]", result, 0));
    return result;
}

}  // namespace vemo::fincard

extern "C" FINCARD_API int FINCARD_STDCALL pboc_setcallback(const char* Name, void* Callback) {
    using namespace vemo::fincard;
    Callbacks& c = callbacks();
    if (Name && logging()) {
        log("pboc_setcallback", 0,
            std::string("lpszCallBackName [") + Name + "], Dll Version = [" + kVersion + "]");
    }
    if (Name == nullptr) return 1;
    if (std::strcmp(Name, "pboc_apdu") == 0) {
        c.apdu.store(reinterpret_cast<pboc_apdu_fn>(Callback));
    } else if (std::strcmp(Name, "pboc_writelog") == 0) {
        c.writelog.store(reinterpret_cast<pboc_writelog_fn>(Callback));
    } else if (std::strcmp(Name, "pboc_poweron") == 0) {
        c.poweron.store(reinterpret_cast<pboc_poweron_fn>(Callback));
    } else if (std::strcmp(Name, "pboc_poweroff") == 0) {
        c.poweroff.store(reinterpret_cast<pboc_poweroff_fn>(Callback));
    } else {
        return 1;
    }
    return 0;
}
