#include "file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace vemo::demo {
namespace {

bool fail(QString* why, const QString& reason) {
    if (why) *why = reason;
    return false;
}

QString system_reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a file of mode `mode` is not one the program reads or replaces; empty for a regular file.
QString not_regular(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return system_reason(EISDIR);
    return QStringLiteral("not a regular file");
}

}  // namespace

bool save_file(const QString& path, const QByteArray& content, QString* why) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        if (const QString reason = not_regular(st.st_mode); !reason.isEmpty())
            return fail(why, reason);
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails when it is flushed is not seen by commit() (Qt
    // 6.4 then renames the cut file into place).  Written on until all is written or a write
    // fails, so the failing write gives its reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(why, file.errorString());
    for (qint64 done = 0; done < content.size();) {
        const qint64 n = file.write(content.constData() + done, content.size() - done);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(why, reason);
        }
        done += n;
    }
    // Syncs and renames; on failure the temporary file is removed.
    if (!file.commit()) return fail(why, file.errorString());
    return true;
}

bool open_for_reading(QFile& file, const QString& path, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return fail(why, system_reason(errno));
    if (const QString reason = not_regular(st.st_mode); !reason.isEmpty()) return fail(why, reason);
    // Without waiting, and checked again on what was opened, in case the name changed hands.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(why, system_reason(errno));
    QString reason = ::fstat(fd, &st) == 0 ? not_regular(st.st_mode) : system_reason(errno);
    if (reason.isEmpty()) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
        reason = file.errorString();
    }
    ::close(fd);
    return fail(why, reason);
}

}  // namespace vemo::demo
