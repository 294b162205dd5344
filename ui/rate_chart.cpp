#include "rate_chart.h"

#include <QChart>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace vemo::ui {
namespace {

// Dash patterns (in pen widths) and widths of the curves, in the order they are drawn.
const QList<qreal> kDashes[] = {{}, {6, 3}, {1, 2}, {6, 2, 1, 2}, {3, 3}, {6, 2, 1, 2, 1, 2}};
constexpr qreal kThinnest = 1.5;
constexpr qreal kWidthStep = 0.5;

}  // namespace

double tick_step(double span, int most) {
    if (!(span > 0) || most < 1) return 1;
    for (double scale = 1;; scale *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (span / (m * scale) <= most) return m * scale;
}

RateChart::RateChart(const std::vector<QColor>& colours, QWidget* parent)
    : QChartView(parent), points_(colours.size()) {
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    x_axis_ = new QValueAxis;
    y_axis_ = new QValueAxis;
    for (QValueAxis* a : {x_axis_, y_axis_}) {
        a->setLabelFormat(QStringLiteral("%d"));
        a->setTickType(QValueAxis::TicksDynamic);
        a->setTickAnchor(0);
    }
    chart->addAxis(x_axis_, Qt::AlignBottom);
    chart->addAxis(y_axis_, Qt::AlignLeft);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    const int n = static_cast<int>(colours.size());
    for (int i = 0; i < n; ++i) {
        auto* s = new QLineSeries;
        QPen pen(colours[static_cast<std::size_t>(i)]);
        pen.setWidthF(kThinnest + kWidthStep * (n - 1 - i));
        const QList<qreal>& dashes = kDashes[i % std::size(kDashes)];
        if (!dashes.isEmpty()) pen.setDashPattern(dashes);
        pen.setCapStyle(Qt::FlatCap);
        s->setPen(pen);
        chart->addSeries(s);
        s->attachAxis(x_axis_);
        s->attachAxis(y_axis_);
        s->setVisible(false);
        series_.push_back(s);
    }
    // The view made a chart of its own, whose ownership setChart() gives up rather than ends.
    QChart* made = this->chart();
    setChart(chart);
    delete made;
    setRenderHint(QPainter::Antialiasing);
    redraw_timer_.setSingleShot(true);
    connect(&redraw_timer_, &QTimer::timeout, this, &RateChart::redraw);
    redraw();
}

void RateChart::set_texts(const QString& title, const QString& x_title, const QString& y_title,
                          const QStringList& curve_names) {
    chart()->setTitle(title);
    x_axis_->setTitleText(x_title);
    y_axis_->setTitleText(y_title);
    for (std::size_t i = 0; i < series_.size() && i < static_cast<std::size_t>(curve_names.size());
         ++i)
        series_[i]->setName(curve_names[static_cast<qsizetype>(i)]);
}

QStringList RateChart::legend_texts() const {
    QStringList texts;
    QList<QGraphicsItem*> items = chart()->legend()->childItems();
    while (!items.isEmpty()) {
        QGraphicsItem* item = items.takeFirst();
        if (!item->isVisible()) continue;
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) texts << text->toPlainText();
        items << item->childItems();
    }
    return texts;
}

void RateChart::set_legend_alignment(Qt::Alignment alignment) {
    chart()->legend()->setAlignment(alignment);
}

void RateChart::add(int curve, double x, double y) {
    QList<QPointF>& p = points_.at(static_cast<std::size_t>(curve));
    p.append({x, y});
    if (p.size() > kMaxPoints) {
        // Every other point, the newest kept.
        QList<QPointF> kept;
        kept.reserve(p.size() / 2 + 1);
        for (qsizetype i = p.size() - 1; i >= 0; i -= 2)
            kept.prepend(p[i]);
        p = std::move(kept);
    }
    dirty_ = true;
    if (!redraw_timer_.isActive()) redraw_timer_.start(kRedrawMs);
}

void RateChart::clear() {
    for (auto& p : points_)
        p.clear();
    dirty_ = true;
    redraw();
}

void RateChart::redraw() {
    dirty_ = false;
    double max_x = 10, max_y = 0;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        series_[i]->replace(points_[i]);
        series_[i]->setVisible(!points_[i].isEmpty());
        for (const QPointF& q : points_[i]) {
            max_x = std::max(max_x, q.x());
            max_y = std::max(max_y, q.y());
        }
    }
    // The counts axis ends on a tick.
    const double x_step = tick_step(max_x, kMostTicks);
    x_axis_->setTickInterval(x_step);
    x_axis_->setRange(0, std::ceil(max_x / x_step) * x_step);
    // Rates are percentages: the y axis reaches the next step of 10 above the highest point,
    // and past 100 % once it gets there.
    double top = std::clamp(std::ceil((max_y + 0.01) / 10.0) * 10.0, 10.0, 100.0);
    y_axis_->setTickInterval(tick_step(top, kMostTicks));
    if (top >= 100) top = 105;
    y_axis_->setRange(0, top);
}

}  // namespace vemo::ui
