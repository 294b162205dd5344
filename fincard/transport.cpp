// Callback registry of the engine.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "api.h"

namespace {

constexpr char kVersion[] = "fincard v201905220944";

struct Callbacks {
    pboc_apdu_fn apdu = nullptr;
    pboc_writelog_fn writelog = nullptr;
    pboc_poweron_fn poweron = nullptr;
    pboc_poweroff_fn poweroff = nullptr;
};

Callbacks& callbacks() {
    static Callbacks c;
    return c;
}

// Held around every call of the APDU callback.  A function-local static is initialised once,
// race-free, before its first use.
std::mutex& exchange_lock() {
    static std::mutex m;
    return m;
}

}  // namespace

extern "C" FINCARD_API int FINCARD_STDCALL pboc_setcallback(const char* Name, void* Callback) {
    (void)exchange_lock();
    Callbacks& c = callbacks();
    if (c.writelog && Name) {
        char line[1024];
        std::snprintf(line, sizeof line, "lpszCallBackName [%s], Dll Version = [%s]", Name,
                      kVersion);
        c.writelog("pboc_setcallback", 0, line);
    }
    if (Name == nullptr) return 1;
    if (std::strcmp(Name, "pboc_apdu") == 0) {
        c.apdu = reinterpret_cast<pboc_apdu_fn>(Callback);
    } else if (std::strcmp(Name, "pboc_writelog") == 0) {
        c.writelog = reinterpret_cast<pboc_writelog_fn>(Callback);
    } else if (std::strcmp(Name, "pboc_poweron") == 0) {
        c.poweron = reinterpret_cast<pboc_poweron_fn>(Callback);
    } else if (std::strcmp(Name, "pboc_poweroff") == 0) {
        c.poweroff = reinterpret_cast<pboc_poweroff_fn>(Callback);
    } else {
        return 1;
    }
    return 0;
}
