#include "card_map.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace vemo::ui {
namespace {

constexpr int kMargin = 2;
constexpr int kTextInset = 4;  // between a zone's edge and its label
constexpr int kMinimumWidth = 100;

}  // namespace

CardMap::CardMap(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.8);
    setFont(f);
}

void CardMap::set_zones(std::vector<Zone> zones) {
    zones_ = std::move(zones);
    updateGeometry();
    update();
}

void CardMap::set_range(int start, int length) {
    range_start_ = start;
    range_length_ = std::max(0, length);
    update();
}

std::vector<int> CardMap::highlighted() const {
    std::vector<int> out;
    if (range_length_ <= 0) return out;
    const int end = range_start_ + range_length_;
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        const Zone& z = zones_[i];
        if (z.start < end && range_start_ < z.start + z.length) out.push_back(static_cast<int>(i));
    }
    return out;
}

std::vector<int> CardMap::heights() const {
    const int n = static_cast<int>(zones_.size());
    std::vector<int> h(static_cast<std::size_t>(n), 0);
    if (n == 0) return h;
    const int available = std::max(n, height() - 2 * kMargin);
    const int line = std::min(fontMetrics().height() + 1, available / n);
    long long total = 0;
    for (const Zone& z : zones_)
        total += std::max(1, z.length);
    const int spare = available - line * n;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const long long share =
            spare * static_cast<long long>(std::max(1, zones_[i].length)) / total;
        h[static_cast<std::size_t>(i)] = line + static_cast<int>(share);
        used += h[static_cast<std::size_t>(i)];
    }
    h.back() += available - used;  // what rounding left over
    return h;
}

QRect CardMap::zone_rect(int index) const {
    const std::vector<int> h = heights();
    if (index < 0 || index >= static_cast<int>(h.size())) return {};
    int y = kMargin;
    for (int i = 0; i < index; ++i)
        y += h[static_cast<std::size_t>(i)];
    return QRect(kMargin, y, width() - 2 * kMargin, h[static_cast<std::size_t>(index)]);
}

QString CardMap::shown_label(int index) const {
    const QRect r = zone_rect(index);
    if (r.isNull() || r.height() < fontMetrics().height()) return {};
    return fontMetrics().elidedText(zones_[static_cast<std::size_t>(index)].label, Qt::ElideRight,
                                    r.width() - 2 * kTextInset);
}

int CardMap::zone_under(const QPoint& p) const {
    const std::vector<int> h = heights();
    int y = kMargin;
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (p.y() >= y && p.y() < y + h[i] && p.x() >= kMargin && p.x() < width() - kMargin)
            return static_cast<int>(i);
        y += h[i];
    }
    return -1;
}

int CardMap::strip_width() const {
    // Wide enough for every label whole.
    int widest = 0;
    for (const Zone& z : zones_)
        widest = std::max(widest, fontMetrics().horizontalAdvance(z.label));
    // (A pixel more than the rounded advance: eliding measures the text unrounded.)
    return std::max(kMinimumWidth, widest + 1 + 2 * kTextInset + 2 * kMargin);
}

QSize CardMap::sizeHint() const {
    return {strip_width(),
            static_cast<int>(zones_.size()) * (fontMetrics().height() + 1) + 2 * kMargin};
}

QSize CardMap::minimumSizeHint() const {
    return {strip_width(), 120};
}

void CardMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const std::vector<int> marked = highlighted();
    const QColor mark = palette().highlight().color();
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        const QRect r = zone_rect(static_cast<int>(i));
        const bool on =
            std::find(marked.begin(), marked.end(), static_cast<int>(i)) != marked.end();
        p.fillRect(r, zones_[i].colour);
        if (on) {
            // The part of the zone the range covers, at least two pixels high.
            const Zone& z = zones_[i];
            const double scale = r.height() / static_cast<double>(std::max(1, z.length));
            const int from = std::max(range_start_, z.start) - z.start;
            const int to = std::min(range_start_ + range_length_, z.start + z.length) - z.start;
            const int top = r.top() + static_cast<int>(from * scale);
            const int height = std::max(2, static_cast<int>((to - from) * scale + 0.5));
            QColor tint = mark;
            tint.setAlpha(110);
            p.fillRect(QRect(r.left(), top, r.width(), std::min(height, r.bottom() - top + 1)),
                       tint);
        }
        // A touched zone is framed in the highlight colour.
        p.setPen(on ? QPen(mark, 2) : QPen(palette().mid().color()));
        p.drawRect(on ? r.adjusted(1, 1, -1, -1) : r.adjusted(0, 0, -1, -1));
        p.setPen(palette().text().color());
        p.drawText(r.adjusted(kTextInset, 0, -kTextInset, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   shown_label(static_cast<int>(i)));
    }
}

void CardMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int i = zone_under(event->position().toPoint());
    if (i >= 0) emit zone_clicked(i);
}

bool CardMap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = zone_under(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), zones_[static_cast<std::size_t>(i)].tooltip,
                               this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace vemo::ui
