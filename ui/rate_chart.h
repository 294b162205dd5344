// A live chart of a test's rates: one curve per track or step against the reads or cycles done.
// Points are kept in memory and drawn at most four times a second, however fast they come;
// past kMaxPoints a curve keeps every other point, so a test of any length stays cheap to draw.
// The counts axis has whole-number ticks; the rate axis reaches 105 % once a rate nears 100 %,
// so a rate of 100 % is drawn clear of the frame; each curve has a dash pattern and a width of
// its own, wider ones under narrower ones, so curves on top of each other can still be told
// apart, and the legend shows each curve's line.
#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <vector>

class QLineSeries;
class QValueAxis;

namespace vemo::ui {

// The step between the ticks of an axis from 0 to `span`: 1, 2 or 5 times a power of ten, the
// smallest that gives at most `most` steps (at least 1).
double tick_step(double span, int most);

class RateChart : public QChartView {
    Q_OBJECT
  public:
    static constexpr int kMaxPoints = 2000;
    static constexpr int kRedrawMs = 250;
    static constexpr int kMostTicks = 6;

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
    const std::vector<QLineSeries*>& curves() const { return series_; }
    QValueAxis* x_axis() const { return x_axis_; }
    QValueAxis* y_axis() const { return y_axis_; }
    // The names the legend shows (cut with "..." where it is short of room).
    QStringList legend_texts() const;
    // Draws what was added now, without waiting for the next redraw.
    void redraw();
    QSize sizeHint() const override { return {520, 240}; }
    QSize minimumSizeHint() const override { return {320, 200}; }

  private:
    std::vector<QList<QPointF>> points_;
    std::vector<QLineSeries*> series_;
    QValueAxis* x_axis_ = nullptr;
    QValueAxis* y_axis_ = nullptr;
    QTimer redraw_timer_;
    bool dirty_ = false;
};

}  // namespace vemo::ui
