// A live chart of a test's rates: one curve per track or step against the reads or cycles done.
// Points are kept in memory and drawn at most four times a second, however fast they come;
// past kMaxPoints a curve keeps every other point, so a test of any length stays cheap to draw.
#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <vector>

class QLineSeries;
class QValueAxis;

namespace vemo::ui {

class RateChart : public QChartView {
    Q_OBJECT
  public:
    static constexpr int kMaxPoints = 2000;
    static constexpr int kRedrawMs = 250;

    // `colours` gives the curves' colours (and their number).
    explicit RateChart(const std::vector<QColor>& colours, QWidget* parent = nullptr);

    void set_texts(const QString& title, const QString& x_title, const QString& y_title,
                   const QStringList& curve_names);
    // Where the legend goes: at the bottom (the default) or on the right.
    void set_legend_alignment(Qt::Alignment alignment);
    // Adds the point (x, y) to curve `curve`; drawn at the next redraw.
    void add(int curve, double x, double y);
    void clear();
    // Curves without points are left out of the drawing and the legend.
    int points(int curve) const { return static_cast<int>(points_.at(curve).size()); }
    QSize sizeHint() const override { return {520, 240}; }
    QSize minimumSizeHint() const override { return {320, 200}; }

  private:
    void redraw();

    std::vector<QList<QPointF>> points_;
    std::vector<QLineSeries*> series_;
    QValueAxis* x_axis_ = nullptr;
    QValueAxis* y_axis_ = nullptr;
    QTimer redraw_timer_;
    bool dirty_ = false;
};

}  // namespace vemo::ui
