#include "status_field.h"

#include <QFont>
#include <QPalette>

namespace vemo::ui {

StatusField::StatusField(const QColor& colour, QWidget* parent) : QLabel(parent) {
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
    set_colour(colour);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void StatusField::set_colour(const QColor& colour) {
    colour_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

}  // namespace vemo::ui
