#include "port_list.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "connection/unit_defaults.h"
#include "driver/api.h"

namespace vemo::demo {
namespace {

// /dev/PREFIXn entries in number order.
QStringList numbered(const QString& prefix) {
    QDir dev(QStringLiteral("/dev"));
    const QStringList names = dev.entryList({prefix + QStringLiteral("*")},
                                            QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    const QRegularExpression rx(QStringLiteral("^%1(\\d+)$").arg(prefix));
    std::vector<std::pair<int, QString>> found;
    for (const QString& n : names) {
        const auto m = rx.match(n);
        if (m.hasMatch()) found.emplace_back(m.captured(1).toInt(), QStringLiteral("/dev/") + n);
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto& f : found)
        out << f.second;
    return out;
}

}  // namespace

QString virtual_unit_link() {
    return QString::fromStdString(vemo::tools::announced_link_path());
}

QStringList existing_ports() {
    QStringList out;
    const QString link = virtual_unit_link();
    // exists() follows the link: a link left behind by a stopped unit is not offered.
    if (QFileInfo(link).isSymLink() && QFileInfo::exists(link)) out << link;
    out << numbered(QStringLiteral("ttyS")) << numbered(QStringLiteral("ttyUSB"))
        << numbered(QStringLiteral("ttyACM"));
    QDir by_id(QStringLiteral("/dev/serial/by-id"));
    for (const QString& n :
         by_id.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        out << by_id.filePath(n);
    return out;
}

QStringList ports_that_open(const QStringList& candidates) {
    QStringList out;
    for (const QString& name : candidates) {
        const QByteArray path = name.toLocal8Bit();
        if (VemoHandle h = Vemo_CommOpen(path.constData())) {
            out << name;
            Vemo_CommClose(h);
        }
    }
    return out;
}

QStringList port_list(const PortSource& candidates, bool auto_detect) {
    const QStringList all = candidates();
    return auto_detect ? ports_that_open(all) : all;
}

}  // namespace vemo::demo
