#include "port_diagnosis.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/api.h"
#include "driver/link/port_name.h"

namespace vemo::tools {

PortDiagnosis open_failure(const char* name) {
    using Kind = PortDiagnosis::Kind;
    PortDiagnosis d;
    if (const auto path = vemo::link::device_path_for(name)) d.path = *path;
    switch (Vemo_CommLastOpenError()) {
        case VEMO_OPEN_BAD_NAME:
            d.kind = Kind::BadName;
            break;
        case VEMO_OPEN_BAD_SPEED:
            d.kind = Kind::BadSpeed;
            break;
        case VEMO_OPEN_NO_DEVICE:
            d.kind = Kind::NoDevice;
            break;
        case VEMO_OPEN_NO_PERMISSION:
            d.kind = Kind::Permission;
            break;
        case VEMO_OPEN_BUSY:
            d.kind = Kind::Busy;
            break;
        case VEMO_OPEN_NOT_SERIAL:
            d.kind = Kind::NotSerial;
            break;
        case VEMO_OPEN_SETTINGS:
            d.kind = Kind::Settings;
            break;
        default:
            d.kind = Kind::Other;
            break;
    }
    struct stat st {};
    if (d.kind == Kind::Permission && stat(d.path.c_str(), &st) == 0)
        if (const group* g = getgrgid(st.st_gid)) d.group = g->gr_name;
    return d;
}

PortDiagnosis diagnose_port(const char* name) {
    PortDiagnosis d;
    const auto path = vemo::link::device_path_for(name);
    if (!path) {
        d.kind = PortDiagnosis::Kind::BadName;
        return d;
    }
    d.path = *path;
    struct stat st {};
    if (stat(path->c_str(), &st) != 0) {
        d.kind = PortDiagnosis::Kind::NoDevice;
        d.detail = std::strerror(errno);
        return d;
    }
    if (const group* g = getgrgid(st.st_gid)) d.group = g->gr_name;
    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        d.detail = std::strerror(err);
        d.kind = err == EACCES || err == EPERM                    ? PortDiagnosis::Kind::Permission
                 : err == EBUSY                                   ? PortDiagnosis::Kind::Busy
                 : err == ENOENT || err == ENXIO || err == ENODEV ? PortDiagnosis::Kind::NoDevice
                                                                  : PortDiagnosis::Kind::Other;
        return d;
    }
    if (!isatty(fd)) {
        d.kind = PortDiagnosis::Kind::NotSerial;
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        d.kind = PortDiagnosis::Kind::Busy;
    } else {
        flock(fd, LOCK_UN);
        d.kind = PortDiagnosis::Kind::Opens;
    }
    ::close(fd);
    return d;
}

std::string describe(const PortDiagnosis& d) {
    switch (d.kind) {
        case PortDiagnosis::Kind::Opens:
            return d.path + " opens now; try again";
        case PortDiagnosis::Kind::BadName:
            return "the port name is empty or too long";
        case PortDiagnosis::Kind::BadSpeed:
            return "the speed is not one the port supports";
        case PortDiagnosis::Kind::Settings:
            return d.path + " refused the line settings";
        case PortDiagnosis::Kind::NoDevice:
            return "no such device: " + d.path;
        case PortDiagnosis::Kind::NotSerial:
            return d.path + " is not a serial device";
        case PortDiagnosis::Kind::Busy:
            return d.path + " is in use by another process";
        case PortDiagnosis::Kind::Permission:
            return "permission denied on " + d.path +
                   (d.group.empty() ? std::string()
                                    : ": join the group '" + d.group + "' (sudo usermod -aG " +
                                          d.group + " $USER) and log in again");
        case PortDiagnosis::Kind::Other:
            break;
    }
    return "cannot open " + d.path + (d.detail.empty() ? "" : ": " + d.detail);
}

}  // namespace vemo::tools
