// The factory marker: on computers whose name contains it (the factory's test benches), the
// endurance tests' interval boxes can be edited; elsewhere they are fixed at 1000 ms.  The
// marker is the setting "tests/factory_marker" of the program's settings (organisation "vemo",
// application "vemo-3"); the environment variable VEMO3_FACTORY_MARKER, when set, takes its
// place.  Without a marker no computer is a factory computer.
#pragma once

#include <QString>

namespace vemo::demo {

inline constexpr char kFactoryMarkerKey[] = "tests/factory_marker";
inline constexpr char kFactoryMarkerVariable[] = "VEMO3_FACTORY_MARKER";

// The marker in force; empty when none is set.
QString factory_marker();
// Whether `computer_name` (default: this computer's host name) contains the marker.
bool is_factory_computer(const QString& computer_name = QString());

}  // namespace vemo::demo
