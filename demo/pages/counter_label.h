// The label the endurance test pages show their counters and captions in: bold, in the colour
// of its track or step.
#pragma once

#include <QColor>
#include <QString>

class QLabel;

namespace vemo::demo {

QLabel* counter_label(const QString& text, const QColor& colour);

}  // namespace vemo::demo
