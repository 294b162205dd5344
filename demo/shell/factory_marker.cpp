#include "factory_marker.h"

#include <QSettings>
#include <QSysInfo>

namespace vemo::demo {

QString factory_marker() {
    if (qEnvironmentVariableIsSet(kFactoryMarkerVariable))
        return qEnvironmentVariable(kFactoryMarkerVariable);
    const QSettings settings(QStringLiteral("vemo"), QStringLiteral("vemo-3"));
    return settings.value(QString::fromLatin1(kFactoryMarkerKey)).toString();
}

bool is_factory_computer(const QString& computer_name) {
    const QString marker = factory_marker();
    if (marker.isEmpty()) return false;
    const QString name = computer_name.isNull() ? QSysInfo::machineHostName() : computer_name;
    return name.contains(marker);
}

}  // namespace vemo::demo
