#include "channel_diagram.h"

#include <QPainter>
#include <QPainterPath>

namespace vemo::ui {
namespace {

using vemo::texts::Pair;

constexpr Pair kStops[5] = {
    {"前端不夹卡位", "Front non-clip"},
    {"前端夹卡位", "Front clip"},
    {"读磁卡位", "Magcard"},
    {"IC卡位", "IC card"},
    {"后端夹卡位", "Rear clip"},
};
constexpr Pair kHead{"磁头", "Magnetic head"};
constexpr Pair kIcStation{"IC卡触点", "IC contacts"};
constexpr Pair kAntenna{"射频天线", "RF antenna"};
constexpr Pair kCardBox{"发卡箱", "Card box"};
constexpr Pair kRetrieveBox{"回收箱", "Retrieve box"};
constexpr Pair kHasCard{"有卡", "Has card"};
constexpr Pair kNoCard{"无卡", "No card"};
constexpr Pair kCardPrefix{"卡片位置: ", "Card: "};
constexpr Pair kNotQueried{"未查询", "not queried"};
constexpr Pair kChannelEmpty{"通道无卡", "No card in the channel"};
constexpr Pair kUndefined{"卡不在标准位置", "Card at an undefined position"};
constexpr Pair kLongCard{"不标准卡片【长卡】", "Long card"};
constexpr Pair kShortCard{"不标准卡片【短卡】", "Short card"};

}  // namespace

ChannelDiagram::Labels ChannelDiagram::labels_in(vemo::texts::Lang lang) {
    auto t = [lang](const Pair& p) { return QString::fromUtf8(p.in(lang)); };
    Labels l;
    for (int i = 0; i < 5; ++i)
        l.stops[i] = t(kStops[i]);
    l.head = t(kHead);
    l.ic_station = t(kIcStation);
    l.antenna = t(kAntenna);
    l.card_box = t(kCardBox);
    l.retrieve_box = t(kRetrieveBox);
    l.has_card = t(kHasCard);
    l.no_card = t(kNoCard);
    l.card_prefix = t(kCardPrefix);
    l.not_queried = t(kNotQueried);
    l.no_card_in_channel = t(kChannelEmpty);
    l.undefined_position = t(kUndefined);
    l.long_card = t(kLongCard);
    l.short_card = t(kShortCard);
    return l;
}

ChannelDiagram::ChannelDiagram(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ChannelDiagram::set_labels(const Labels& labels) {
    labels_ = labels;
    update();
}

void ChannelDiagram::set_channel_status(std::uint8_t channel) {
    stop_ = -1;
    if (channel >= 0x30 && channel <= 0x34) {
        card_ = CardState::AtStop;
        stop_ = channel - 0x30;
    } else if (channel == 0x35) {
        card_ = CardState::NoCard;
    } else if (channel == 0x39) {
        card_ = CardState::LongCard;
    } else if (channel == 0x3A) {
        card_ = CardState::ShortCard;
    } else {
        card_ = CardState::Undefined;
    }
    update();
}

void ChannelDiagram::set_sensors(const std::uint8_t* states) {
    for (std::size_t i = 0; i < sensors_.size(); ++i) {
        if (states[i] == 0x31)
            sensors_[i] = true;
        else if (states[i] == 0x30)
            sensors_[i] = false;
        else
            sensors_[i].reset();
    }
    update();
}

void ChannelDiagram::clear() {
    card_ = CardState::NotQueried;
    stop_ = -1;
    sensors_.fill(std::nullopt);
    update();
}

QString ChannelDiagram::card_caption() const {
    switch (card_) {
        case CardState::NotQueried:
            return labels_.card_prefix + labels_.not_queried;
        case CardState::NoCard:
            return labels_.card_prefix + labels_.no_card_in_channel;
        case CardState::AtStop:
            return labels_.card_prefix + labels_.stops[stop_];
        case CardState::Undefined:
            return labels_.card_prefix + labels_.undefined_position;
        case CardState::LongCard:
            return labels_.card_prefix + labels_.long_card;
        case CardState::ShortCard:
            return labels_.card_prefix + labels_.short_card;
    }
    return {};
}

void ChannelDiagram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor ink = pal.color(QPalette::WindowText);
    const QColor metal(120, 130, 145);
    const QColor card_colour(60, 130, 230);
    const QColor covered(220, 40, 40);
    const QColor free(40, 170, 70);

    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.9);
    p.setFont(small);
    const QFontMetrics fm(small);

    // Horizontal scale: the gate line, five stops one step apart, the boxes behind the rear.
    const double left = 24;
    const double step = (width() - left - 20) / 6.4;
    const double gate_x = left + 0.35 * step;
    auto stop_x = [&](double p_) { return gate_x + p_ * step; };
    const double rear_x = stop_x(4.75);

    const double sensor_y = 56;
    const double top = 74, bottom = 100;  // the channel
    const double mid = (top + bottom) / 2;

    // The channel.
    p.setPen(QPen(ink, 1.5));
    p.setBrush(pal.color(QPalette::Base));
    p.drawRect(QRectF(gate_x, top, rear_x - gate_x, bottom - top));
    // The gate: a thick bar at the front.
    p.setPen(QPen(ink, 4));
    p.drawLine(QPointF(gate_x, top - 8), QPointF(gate_x, bottom + 8));

    // Stops: ticks under the channel and their names, alternating rows so they never overlap.
    p.setPen(QPen(ink, 1));
    for (int i = 0; i < 5; ++i) {
        const double x = stop_x(i);
        p.drawLine(QPointF(x, bottom), QPointF(x, bottom + 5));
        const double y = bottom + 18 + (i % 2) * 15;
        const QString& name = labels_.stops[i];
        p.drawText(QRectF(x - step, y - fm.ascent(), 2 * step, fm.height()), Qt::AlignHCenter,
                   name);
    }

    // Magnetic head above the magnetic stop, IC contacts above the IC stop, the antenna below
    // the channel, its field covering both stops.
    auto block = [&](double x, double y, double w, double h, const QColor& c) {
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(x - w / 2, y, w, h), 2, 2);
    };
    // Their names reach away from each other, so a narrow drawing does not run them together.
    const double head_w = step * 0.35, ic_w = step * 0.45;
    block(stop_x(2), 20, head_w, 12, metal);
    p.setPen(ink);
    p.drawText(QRectF(stop_x(2) + head_w / 2 - 2 * step, 4, 2 * step, fm.height()), Qt::AlignRight,
               labels_.head);
    block(stop_x(3), 20, ic_w, 12, QColor(200, 160, 50));
    p.setPen(ink);
    p.drawText(QRectF(stop_x(3) - ic_w / 2, 4, 2 * step, fm.height()), Qt::AlignLeft,
               labels_.ic_station);
    // Antenna: a flat coil under the channel between the magnetic and the IC stop.
    const double coil_x = (stop_x(2) + stop_x(3)) / 2;
    p.setPen(QPen(QColor(150, 60, 170), 1.5));
    p.setBrush(Qt::NoBrush);
    for (int r = 0; r < 3; ++r)
        p.drawEllipse(QPointF(coil_x, bottom + 52), step * 0.5 + r * 5, 4 + r * 2);
    p.setPen(ink);
    const double coil_right = coil_x + step * 0.5 + 10;
    p.drawText(QRectF(coil_right + 4, bottom + 46, 1.6 * step, fm.height()), Qt::AlignLeft,
               labels_.antenna);

    // Card box above and retrieve box below the space behind the rear.
    const double box_x = rear_x + step * 0.25, box_w = step * 1.05;
    p.setPen(QPen(ink, 1.5));
    p.setBrush(QColor(235, 235, 210));
    p.drawRect(QRectF(box_x, 8, box_w, top - 18));
    p.setBrush(QColor(230, 215, 215));
    p.drawRect(QRectF(box_x, bottom + 10, box_w, 46));
    p.drawText(QRectF(box_x, 10, box_w, top - 22), Qt::AlignCenter | Qt::TextWordWrap,
               labels_.card_box);
    p.drawText(QRectF(box_x, bottom + 12, box_w, 42), Qt::AlignCenter | Qt::TextWordWrap,
               labels_.retrieve_box);
    // Paths from the rear of the channel into both boxes.
    p.setPen(QPen(ink, 1, Qt::DashLine));
    p.drawLine(QPointF(rear_x, mid), QPointF(box_x + box_w / 2, top - 10));
    p.drawLine(QPointF(rear_x, mid), QPointF(box_x + box_w / 2, bottom + 10));

    // The card.
    const double card_w = step * 1.2, card_h = bottom - top - 8;
    if (card_ == CardState::AtStop) {
        p.setPen(QPen(card_colour.darker(140), 1.5));
        p.setBrush(card_colour);
        p.drawRoundedRect(QRectF(stop_x(stop_) - card_w / 2, top + 4, card_w, card_h), 3, 3);
    } else if (card_ == CardState::Undefined || card_ == CardState::LongCard ||
               card_ == CardState::ShortCard) {
        const double w = card_ == CardState::LongCard    ? card_w * 1.6
                         : card_ == CardState::ShortCard ? card_w * 0.6
                                                         : card_w;
        p.setPen(QPen(card_colour.darker(140), 1.5, Qt::DashLine));
        p.setBrush(QBrush(card_colour, Qt::BDiagPattern));
        p.drawRoundedRect(QRectF(stop_x(2) - w / 2, top + 4, w, card_h), 3, 3);
    }

    // Sensors between the stops; a card at a stop covers the one or two beside it.
    for (int i = 0; i < 5; ++i) {
        const QPointF c(stop_x(i + 0.5), sensor_y);
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(c.x(), sensor_y + 6), QPointF(c.x(), top));
        if (sensors_[i])
            p.setBrush(*sensors_[i] ? covered : free);
        else
            p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 6, 6);
        // The name above the sensor, clear of the boxes behind the rear.
        p.drawText(QRectF(c.x() - step / 2, sensor_y - 7 - fm.height(), step, fm.height()),
                   Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("C_S%1").arg(i + 1));
    }

    // Legend and what the last query said.
    const double legend_y = height() - 10;
    auto dot = [&](double x, const QColor& c, const QString& text) {
        p.setPen(QPen(ink, 1));
        p.setBrush(c);
        p.drawEllipse(QPointF(x, legend_y - fm.ascent() / 2.0 + 1), 5, 5);
        p.drawText(QPointF(x + 9, legend_y), text);
        return x + 9 + fm.horizontalAdvance(text) + 16;
    };
    double x = dot(left, covered, labels_.has_card);
    x = dot(x, free, labels_.no_card);
    p.setPen(ink);
    p.setBrush(card_colour);
    p.drawRoundedRect(QRectF(x, legend_y - fm.ascent(), 18, fm.ascent()), 2, 2);
    p.drawText(QPointF(x + 24, legend_y), card_caption());
}

}  // namespace vemo::ui
