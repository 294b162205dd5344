// The one open port of the process and the lock that keeps commands from interleaving.
#pragma once

#include <mutex>

#include "serial_port.h"

namespace vemo::link {

// Held for the whole of every command (and by flows across their commands, hence recursive), so
// threads sharing the library never interleave on the line.
std::recursive_mutex& command_lock();

// Opens the port unless one is open already; then the open port's handle is returned whatever
// name or speed is asked for (an unsupported speed included).  NULL on failure: a name without a
// device path, a speed the port does not support, a device that refuses.
void* open_port(const char* name, unsigned baud);

// The reason of the last failed open in this process (VEMO_OPEN_*), 0 while none failed.
int last_open_failure();

// 0 closed; -101 NULL handle; -202 the system refused, or `handle` was not the open port (the
// library is marked closed either way and the port it had open is closed, never leaked).
int close_port(void* handle);

// The port behind `handle`, or nullptr when `handle` is not the open port.
SerialPort* port_for(void* handle);

}  // namespace vemo::link
