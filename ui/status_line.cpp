#include "status_line.h"

#include <QResizeEvent>
#include <QTextLayout>

namespace vemo::ui {

namespace {

constexpr int kLines = 2;

}  // namespace

StatusLine::StatusLine(const QColor& colour, QWidget* parent) : StatusField(colour, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);  // the lines are broken here, so that the last one can be elided
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusLine::set_status(const QString& text) {
    full_ = text;
    QString tip = text;
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setToolTip(tip);
    fit();
}

QSize StatusLine::sizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(text()) + m.left() + m.right(),
            kLines * fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

QSize StatusLine::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {0, kLines * fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    StatusField::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) fit();
}

void StatusLine::fit() {
    QString one = full_;
    one.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    one = one.simplified();
    const int width = contentsRect().width();
    if (width <= 0) {
        setText(one);
        return;
    }
    QTextLayout layout(one, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == kLines - 1) {
            // The last line takes the rest, cut with "…" if it is too long.
            lines << fontMetrics().elidedText(one.mid(line.textStart()).trimmed(), Qt::ElideRight,
                                              width);
            break;
        }
        lines << one.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    setText(lines.join(QLatin1Char('\n')));
}

}  // namespace vemo::ui
