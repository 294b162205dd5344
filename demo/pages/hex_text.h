// Hexadecimal text of the card pages' input boxes and displays.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vemo::demo {

// The bytes of `text` when it is exactly `digits` hexadecimal digits (either case), first pair
// first; nothing otherwise.
std::optional<QByteArray> hex_bytes(const QString& text, int digits);
// Each byte as "%02X" followed by `separator` (so "%02X " gives "0A 1B ").
QString hex_text(const QByteArray& bytes, const QString& separator = QStringLiteral(" "),
                 const QString& prefix = QString());

}  // namespace vemo::demo
