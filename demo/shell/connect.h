// The connection procedure: open the port, find the unit (probing speeds and addresses with
// auto-detect, or initialising it at the chosen speed), read its version.  It runs on the
// command runner's worker; the window turns the outcome into boxes and status texts.
#pragma once

#include "connection/unit_defaults.h"

#include <QString>
#include <functional>

#include "connection/port_diagnosis.h"
#include "port_settings.h"

namespace vemo::demo {

struct ConnectOutcome {
    enum class Kind {
        Connected,    // port open, unit found (auto-detect) or initialised
        OpenFailed,   // the port did not open; `diagnosis` says why
        CloseFailed,  // closing after a speed without answer failed (auto-detect)
        NotFound,     // no speed and address answered; the port is closed
        InitFailed,   // the initialising reset failed; the port is closed unless close_failed
    };
    Kind kind = Kind::OpenFailed;
    VemoHandle handle = nullptr;
    unsigned speed = 0;        // the speed the port is (or was last) open at
    std::uint8_t address = 0;  // the address found or used
    bool version_read = false;
    QString version;
    bool close_failed = false;
    vemo::tools::PortDiagnosis diagnosis;
};

// Called before each probe with the speed and address (-1 without address mode).
using ProbeProgress = std::function<void(unsigned speed, int address)>;

// The speeds auto-detect tries, in order.
using vemo::tools::kProbeSpeeds;

ConnectOutcome connect_unit(const PortChoice& choice, const ProbeProgress& progress);

// The open-failed box; a port refused for lack of permission adds the line that names the
// group to join.
QString open_failed_message(const vemo::tools::PortDiagnosis& diagnosis, Lang lang);

// Reads the version text of the unit (reset mode "2"); false, `version` unchanged, when the
// reset failed.
bool read_version(const Link& link, QString& version);

}  // namespace vemo::demo
