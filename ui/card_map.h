// A card map: the zones of a memory chip drawn as a vertical strip, top to bottom in address
// order, with the address range of the page's boxes highlighted.  The strip is as wide as its
// longest label; every zone gets at least a line of text's height, the rest of the strip is shared
// out by size, so the one-byte counters of a 2 KiB chip stay visible and clickable; within a zone
// the covered part of the range is tinted.  A click on a zone reports its index.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

namespace vemo::ui {

class CardMap : public QWidget {
    Q_OBJECT
  public:
    struct Zone {
        QString label;    // drawn when the zone is tall enough
        QString tooltip;  // always shown on hover
        int start = 0;
        int length = 0;
        QColor colour;
    };

    explicit CardMap(QWidget* parent = nullptr);

    void set_zones(std::vector<Zone> zones);
    const std::vector<Zone>& zones() const { return zones_; }
    // The range [start, start + length) is highlighted; length 0 highlights nothing.
    void set_range(int start, int length);
    int range_start() const { return range_start_; }
    int range_length() const { return range_length_; }
    // Zones the current range touches.
    std::vector<int> highlighted() const;
    // The strip's rectangle of zone `index` in widget coordinates.
    QRect zone_rect(int index) const;
    // The text drawn in zone `index`: its label, cut with "…" where the strip is too narrow, or
    // nothing where the zone is lower than a line.
    QString shown_label(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void zone_clicked(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int strip_width() const;
    std::vector<int> heights() const;
    int zone_under(const QPoint& p) const;

    std::vector<Zone> zones_;
    int range_start_ = 0;
    int range_length_ = 0;
};

}  // namespace vemo::ui
