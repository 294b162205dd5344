// How the program writes and reads the operator's files.  A save writes a temporary file in the
// target's folder, flushes it to the disk and renames it over the target, so a save that fails
// part way (a full disk, a size limit) leaves the old file as it was.  What is not a regular file
// (a folder, a device, a named pipe) is refused before it is opened: opening a pipe would hold
// the window until some other program opened its other end.
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace vemo::demo {

// Writes `content` to `path`; false with `why` set to the system's reason.
bool save_file(const QString& path, const QByteArray& content, QString* why);
// Opens the regular file `path` into `file` for reading; false with `why` set otherwise.
bool open_for_reading(QFile& file, const QString& path, QString* why);

}  // namespace vemo::demo
