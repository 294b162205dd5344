// The program's settings file (~/.config/vemo/vemo-3.conf: the C-APDU lists, the factory
// marker).  The settings are read whole each time they are opened, so a file far larger than
// anything the program writes (damaged, or filled by something else) would make every start slow
// and large: such a file is left as it is and unread, the session's settings are kept apart
// (and not past its end), and the operator is told once.
#pragma once

#include <QString>
#include <optional>

#include "texts/language.h"

namespace vemo::demo {

// Far more than the program writes (its C-APDU lists at their bounds take well under 1 MiB).
inline constexpr qint64 kMaxSettingsFile = 4 * 1024 * 1024;

inline constexpr vemo::texts::Pair kSettingsTooLarge{
    "设置文件 %1 有 %2 MiB, 远大于本程序写入的大小: 它没有被读取, 也不会被改动; 本次运行的设置"
    "不会保存。",
    "The settings file %1 holds %2 MiB, far more than this program writes: it was not read and "
    "is left as it is; the settings of this session will not be kept."};

// The file the program's settings are kept in now (named by the application's organisation and
// name, as the settings library names it).
QString settings_file_path();

struct SettingsNotice {
    QString path;
    qint64 bytes;
    QString text(vemo::texts::Lang lang) const;
};

// Looks at the settings file: when it holds more than kMaxSettingsFile bytes, the settings of this
// process go to an empty temporary folder from now on (so the next look finds that one) and what
// to tell the operator is returned.  nullopt otherwise.
std::optional<SettingsNotice> guard_settings_file();

}  // namespace vemo::demo
