// Why a serial port does not open: the driver only says NULL, the user needs a reason.
#pragma once

#include <string>

namespace vemo::tools {

struct PortDiagnosis {
    enum class Kind { Opens, BadName, NoDevice, NotSerial, Busy, Permission, Other };
    Kind kind = Kind::Other;
    std::string path;    // the device the name stands for
    std::string group;   // with Permission: the group that may use the device
    std::string detail;  // system error text, when there is one
};

// Looks at the device behind `name` (by the driver's naming rules) without keeping it open.
PortDiagnosis diagnose_port(const char* name);

// One English sentence for the user.
std::string describe(const PortDiagnosis& d);

}  // namespace vemo::tools
