// The machine operations page: resets, card entry, movement, stop position, status queries with
// their decoded results, the unit's line speed, contact and contactless detection, contact card
// power, the machine identity, and a drawing of the channel.
#pragma once

#include "page.h"

class QComboBox;
class QGroupBox;

namespace vemo::ui {
class ChannelDiagram;
}

namespace vemo::demo {

class MachinePage : public Page {
    Q_OBJECT
  public:
    explicit MachinePage(Shell& shell, QWidget* parent = nullptr);

    // The buttons' handlers that do more than one plain command; `button` captions the call.
    void get_version(const QAbstractButton* button);
    void set_stop_position(const QAbstractButton* button);
    void set_speed(const QAbstractButton* button);
    void get_machine_id(const QAbstractButton* button);
    void check_card_position(const QAbstractButton* button);
    void check_entry_state(const QAbstractButton* button);
    void check_sensor_states(const QAbstractButton* button);
    void check_sensor_voltage(const QAbstractButton* button);
    void detect_contact_card(const QAbstractButton* button);
    void contact_power_on(const QAbstractButton* button);
    void set_led(const QAbstractButton* button);
    void detect_contactless_card(const QAbstractButton* button);

    QComboBox* stop_positions() const { return stop_list_; }
    QComboBox* speeds() const { return speed_list_; }
    QComboBox* voltages() const { return voltage_list_; }
    QComboBox* leds() const { return led_list_; }
    vemo::ui::ChannelDiagram* diagram() const { return diagram_; }

  protected:
    void language_changed(Lang lang) override;

  private:
    // A status query: the reply data lands in a 48-byte buffer that `decoded` reads on success.
    void query(const QAbstractButton* button,
               int (*call)(VemoHandle, unsigned char, unsigned char, unsigned char*, char*),
               const Pair& success, std::function<void(const std::uint8_t* data)> decoded);

    QComboBox* stop_list_ = nullptr;
    QComboBox* speed_list_ = nullptr;
    QComboBox* voltage_list_ = nullptr;
    QComboBox* led_list_ = nullptr;
    vemo::ui::ChannelDiagram* diagram_ = nullptr;
};

}  // namespace vemo::demo
