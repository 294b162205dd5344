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

    void set_colour(const QColor& colour);
    QColor colour() const { return colour_; }

  private:
    QColor colour_;
};

}  // namespace vemo::ui
