#include "settings_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace vemo::demo {
namespace {

// Where the settings went instead of an unread file; lives as long as the process and is
// removed with what the session wrote into it.
std::unique_ptr<QTemporaryDir>& apart() {
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

}  // namespace

QString settings_file_path() {
    const QString folder =
        apart() ? apart()->path()
                : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/') +
           QCoreApplication::applicationName() + QStringLiteral(".conf");
}

QString SettingsNotice::text(vemo::texts::Lang lang) const {
    return QString::fromUtf8(kSettingsTooLarge.in(lang))
        .arg(path)
        .arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

std::optional<SettingsNotice> guard_settings_file() {
    const QFileInfo file(settings_file_path());
    if (!file.exists() || file.size() <= kMaxSettingsFile) return std::nullopt;
    apart() = std::make_unique<QTemporaryDir>();
    for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(f, QSettings::UserScope, apart()->path());
    return SettingsNotice{file.filePath(), file.size()};
}

}  // namespace vemo::demo
