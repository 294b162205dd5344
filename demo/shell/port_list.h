// The serial ports the port settings dialog offers on Linux.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vemo::demo {

// Where a running vemo-sim announces its port: $XDG_RUNTIME_DIR/vemo-sim.tty, or
// /tmp/vemo-sim.tty without XDG_RUNTIME_DIR.
QString virtual_unit_link();

// The ports that exist: the virtual unit's link first when it leads to a port, then /dev/ttyS*,
// /dev/ttyUSB*, /dev/ttyACM* (in number order) and /dev/serial/by-id/*.
QStringList existing_ports();

// The ports of `candidates` that open (each opened and closed again with the driver).
QStringList ports_that_open(const QStringList& candidates);

// The list the dialog shows: every candidate, or with `auto_detect` only those that open.
using PortSource = std::function<QStringList()>;
QStringList port_list(const PortSource& candidates, bool auto_detect);

}  // namespace vemo::demo
