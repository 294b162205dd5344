#include "connect.h"

#include <cstring>
#include <vector>

#include "shell_texts.h"

namespace vemo::demo {
namespace {

ConnectOutcome open_failed(const QByteArray& port) {
    ConnectOutcome out;
    out.kind = ConnectOutcome::Kind::OpenFailed;
    out.diagnosis = vemo::tools::open_failure(port.constData());
    return out;
}

}  // namespace

bool read_version(const Link& link, QString& version) {
    unsigned char data[48 + 1] = {};  // one more, so the text always ends
    std::vector<char> record(VEMO_RECORD_MAX, '\0');
    if (Vemo_Reset(link.handle, link.use_addr, link.mac_addr, '2', data, record.data()) != 0)
        return false;
    version =
        QString::fromLatin1(reinterpret_cast<const char*>(data),
                            static_cast<int>(strnlen(reinterpret_cast<const char*>(data), 48)));
    return true;
}

ConnectOutcome connect_unit(const PortChoice& choice, const ProbeProgress& progress) {
    const QByteArray port = choice.port.toLocal8Bit();
    std::vector<char> record(VEMO_RECORD_MAX, '\0');
    ConnectOutcome out;
    out.address = choice.address;

    auto connected = [&](VemoHandle h, unsigned speed, std::uint8_t address) {
        out.kind = ConnectOutcome::Kind::Connected;
        out.handle = h;
        out.speed = speed;
        out.address = address;
        out.version_read = read_version(
            {h, static_cast<std::uint8_t>(choice.address_mode ? 1 : 0), address}, out.version);
        return out;
    };

    if (!choice.auto_detect) {
        VemoHandle h = Vemo_CommOpenWithBaud(port.constData(), choice.speed);
        if (!h) return open_failed(port);
        out.speed = choice.speed;
        unsigned char data[48] = {};
        const int rc =
            Vemo_Reset(h, choice.address_mode ? 1 : 0, choice.address, '2', data, record.data());
        if (rc == 0) return connected(h, choice.speed, choice.address);
        out.kind = ConnectOutcome::Kind::InitFailed;
        if (Vemo_CommClose(h) != 0) {
            out.close_failed = true;
            out.handle = h;
        }
        return out;
    }

    for (unsigned speed : kProbeSpeeds) {
        VemoHandle h = Vemo_CommOpenWithBaud(port.constData(), speed);
        if (!h) return open_failed(port);
        out.speed = speed;
        unsigned char data[48] = {};
        if (choice.address_mode) {
            for (std::uint8_t a = 0; a < 8; ++a) {
                if (progress) progress(speed, a);
                if (Vemo_AutoTestMachine(h, 1, a, data, record.data()) == 0)
                    return connected(h, speed, a);
            }
        } else {
            if (progress) progress(speed, -1);
            if (Vemo_AutoTestMachine(h, 0, choice.address, data, record.data()) == 0)
                return connected(h, speed, choice.address);
        }
        if (Vemo_CommClose(h) != 0) {
            out.kind = ConnectOutcome::Kind::CloseFailed;
            out.handle = h;
            return out;
        }
    }
    out.kind = ConnectOutcome::Kind::NotFound;
    return out;
}

QString open_failed_message(const vemo::tools::PortDiagnosis& diagnosis, Lang lang) {
    QString message = QString::fromUtf8(text::kOpenFailed.in(lang));
    if (diagnosis.kind == vemo::tools::PortDiagnosis::Kind::Permission) {
        const QByteArray path = QByteArray::fromStdString(diagnosis.path);
        // Serial devices belong to "dialout" on Debian when the device does not say otherwise.
        const QByteArray group = QByteArray::fromStdString(
            diagnosis.group.empty() ? std::string("dialout") : diagnosis.group);
        message += QString::asprintf(text::kJoinGroup.in(lang), path.constData(), group.constData(),
                                     group.constData());
    }
    return message;
}

}  // namespace vemo::demo
