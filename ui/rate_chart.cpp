#include "rate_chart.h"

#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace vemo::ui {

RateChart::RateChart(const std::vector<QColor>& colours, QWidget* parent)
    : QChartView(parent), points_(colours.size()) {
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    x_axis_ = new QValueAxis;
    y_axis_ = new QValueAxis;
    x_axis_->setLabelFormat(QStringLiteral("%d"));
    y_axis_->setLabelFormat(QStringLiteral("%.1f"));
    chart->addAxis(x_axis_, Qt::AlignBottom);
    chart->addAxis(y_axis_, Qt::AlignLeft);
    for (const QColor& c : colours) {
        auto* s = new QLineSeries;
        s->setColor(c);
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
    // Rates are percentages: the y axis reaches the next step of 10 above the highest point.
    const double top = std::clamp(std::ceil((max_y + 0.01) / 10.0) * 10.0, 10.0, 100.0);
    x_axis_->setRange(0, max_x);
    y_axis_->setRange(0, top);
}

}  // namespace vemo::ui
