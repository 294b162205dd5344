// Why a serial port does not open, told to the user.
#pragma once

#include <string>

namespace vemo::tools {

struct PortDiagnosis {
    enum class Kind {
        Opens,
        BadName,
        BadSpeed,
        NoDevice,
        NotSerial,
        Busy,
        Permission,
        Settings,
        Other
    };
    Kind kind = Kind::Other;
    std::string path;    // the device the name stands for
    std::string group;   // with Permission: the group that may use the device
    std::string detail;  // system error text, when there is one
};

// The reason the driver gives for its last failed open (Vemo_CommLastOpenError) of `name`, with
// the device path and, for a refused permission, the device's group.
PortDiagnosis open_failure(const char* name);

// Looks at the device behind `name` (by the driver's naming rules) without keeping it open.
PortDiagnosis diagnose_port(const char* name);

// One English sentence for the user.
std::string describe(const PortDiagnosis& d);

}  // namespace vemo::tools
