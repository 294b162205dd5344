#include "status_field.h"

#include <QFont>
#include <QPalette>

namespace vemo::ui {

StatusField::StatusField(const QColor& colour, QWidget* parent) : QLabel(parent) {
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

}  // namespace vemo::ui
