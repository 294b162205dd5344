// A drawing of the unit's card channel: the gate at the front, the stops along the channel, the
// sensors C_S1..C_S5 between them, the magnetic head, the IC contact station and the RF antenna,
// and the card box and retrieve box behind the rear.  It shows the card where the last position
// query found it and the sensors as the last sensor query reported them.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "texts/language.h"

namespace vemo::ui {

class ChannelDiagram : public QWidget {
    Q_OBJECT
  public:
    // Every text the drawing shows, in the language of the moment.
    struct Labels {
        std::array<QString, 5> stops;  // gate, front holding, magnetic, IC, rear clip
        QString head, ic_station, antenna, card_box, retrieve_box;
        QString has_card, no_card;  // sensor legend
        QString card_prefix;        // put before what the last position query said
        QString not_queried, no_card_in_channel, undefined_position, long_card, short_card;
    };

    // What the last position query said about the channel.
    enum class CardState { NotQueried, NoCard, AtStop, Undefined, LongCard, ShortCard };

    explicit ChannelDiagram(QWidget* parent = nullptr);

    // The program's labels in `lang`.
    static Labels labels_in(vemo::texts::Lang lang);
    void set_labels(const Labels& labels);
    const Labels& labels() const { return labels_; }

    // The channel byte of a position reply: 0x30..0x34 a stop, 0x35 no card, 0x39 long card,
    // 0x3A short card, anything else an undefined position.
    void set_channel_status(std::uint8_t channel);
    // The first five bytes of a sensor-state reply (0x31 covered); other values show as unknown.
    void set_sensors(const std::uint8_t* states);
    void clear();

    CardState card_state() const { return card_; }
    int card_stop() const { return stop_; }  // 0..4 with AtStop, -1 otherwise
    std::optional<bool> sensor(int index) const { return sensors_.at(index); }

    QSize sizeHint() const override { return {640, 190}; }
    QSize minimumSizeHint() const override { return {420, 170}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString card_caption() const;

    Labels labels_;
    CardState card_ = CardState::NotQueried;
    int stop_ = -1;
    std::array<std::optional<bool>, 5> sensors_{};
};

}  // namespace vemo::ui
