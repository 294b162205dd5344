#include "counter_label.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

namespace vemo::demo {

QLabel* counter_label(const QString& text, const QColor& colour) {
    auto* l = new QLabel(text);
    QFont f(QStringLiteral("Microsoft Sans Serif"));
    f.setPointSize(10);
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

}  // namespace vemo::demo
