#include "port_registry.h"

#include <atomic>
#include <cstdint>

#include "../api.h"
#include "port_name.h"

namespace vemo::link {
namespace {

struct OpenPort {
    std::unique_ptr<SerialPort> port;
    void* handle = nullptr;
    std::uintptr_t generation = 0;
};

OpenPort& state() {
    static OpenPort s;
    return s;
}

// Handles are opaque tagged values, never addresses: a stale handle from an earlier open cannot
// be mistaken for the current one, and nothing ever dereferences a caller's handle.
void* next_handle(OpenPort& s) {
    ++s.generation;
    return reinterpret_cast<void*>((s.generation << 4) | 0x5);
}

std::atomic<int> g_last_open_failure{VEMO_OPEN_NO_FAILURE};

void* failed(int why) {
    g_last_open_failure.store(why);
    return nullptr;
}

}  // namespace

int last_open_failure() {
    return g_last_open_failure.load();
}

std::recursive_mutex& command_lock() {
    static std::recursive_mutex m;
    return m;
}

void* open_port(const char* name, unsigned baud) {
    std::lock_guard lock(command_lock());
    OpenPort& s = state();
    if (s.port) return s.handle;
    const auto path = device_path_for(name);
    if (!path) return failed(VEMO_OPEN_BAD_NAME);
    int why = VEMO_OPEN_NO_FAILURE;
    s.port = SerialPort::open(*path, baud, why);
    if (!s.port) return failed(why);
    s.handle = next_handle(s);
    return s.handle;
}

int close_port(void* handle) {
    if (handle == nullptr) return VEMO_ERR_NO_PORT;
    std::lock_guard lock(command_lock());
    OpenPort& s = state();
    const bool was_open_handle = s.port && handle == s.handle;
    std::unique_ptr<SerialPort> port = std::move(s.port);
    s.handle = nullptr;
    const bool closed = port ? port->close() : true;
    if (!was_open_handle) return VEMO_ERR_CLOSE;
    return closed ? 0 : VEMO_ERR_CLOSE;
}

SerialPort* port_for(void* handle) {
    OpenPort& s = state();
    return (handle != nullptr && handle == s.handle) ? s.port.get() : nullptr;
}

}  // namespace vemo::link
