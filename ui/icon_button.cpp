#include "icon_button.h"

#include <QPainter>

namespace vemo::ui {

IconButton::IconButton(const QIcon& icon, QWidget* parent) : QPushButton(parent) {
    setIcon(icon);
    setIconSize(QSize(24, 24));
    setMinimumHeight(34);
}

void IconButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hovered_ || !isEnabled()) return;
    // A thin frame in the highlight colour over the style's own drawing.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = palette().color(QPalette::Highlight);
    p.setPen(QPen(c, 2));
    c.setAlpha(40);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
}

}  // namespace vemo::ui
