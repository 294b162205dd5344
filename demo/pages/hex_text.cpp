#include "hex_text.h"

namespace vemo::demo {

std::optional<QByteArray> hex_bytes(const QString& text, int digits) {
    if (text.size() != digits || digits % 2 != 0) return std::nullopt;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

QString hex_text(const QByteArray& bytes, const QString& separator, const QString& prefix) {
    QString out;
    for (char b : bytes)
        out += prefix +
               QStringLiteral("%1")
                   .arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0'))
                   .toUpper() +
               separator;
    return out;
}

}  // namespace vemo::demo
