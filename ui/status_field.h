// A label drawn in one colour with a 12-point font: the caption and value fields of the status
// line.
#pragma once

#include <QColor>
#include <QLabel>

namespace vemo::ui {

class StatusField : public QLabel {
    Q_OBJECT
  public:
    explicit StatusField(const QColor& colour, QWidget* parent = nullptr);
};

}  // namespace vemo::ui
