// The AT88SC1604 page: the card layout (unequal or equal zones) choosing the storage-area list,
// reset, read, erasure and write, the nine passwords, and the personalisation modes.
#pragma once

#include "memory_page.h"

class QRadioButton;

namespace vemo::demo {

class At1604Page : public MemoryPage {
    Q_OBJECT
  public:
    explicit At1604Page(Shell& shell, QWidget* parent = nullptr);

    void card_detected(std::uint8_t type_code) override;

    // The card layout: false the unequal-zone card (the start), true the equal-zone card.
    bool equal_zones() const { return equal_; }
    void set_equal_zones(bool equal);

    QRadioButton* unequal_button() const { return unequal_; }
    QRadioButton* equal_button() const { return equal_button_; }
    QComboBox* area_list() const { return areas_; }
    QComboBox* password_types() const { return password_type_; }
    QComboBox* mode_list() const { return mode_; }

    void reset_card(const QAbstractButton* b);
    void read_data(const QAbstractButton* b);
    void erase_data(const QAbstractButton* b);
    void write_data(const QAbstractButton* b);
    void verify_password(const QAbstractButton* b);
    void modify_password(const QAbstractButton* b);
    void set_work_mode(const QAbstractButton* b);

  protected:
    void fill_lists(Lang lang) override;
    std::vector<memory::Zone> map_zones() const override;
    std::vector<memory::Counter> counters() const override;
    std::pair<int, int> current_range() const override;
    void zone_chosen(int index) override;

  private:
    // Refills the area list in `lang` with its default item chosen; the item chosen before.
    int fill_areas(Lang lang);
    void area_chosen(int index);
    bool address_and_length();
    // The password type and its two bytes; false after the message.
    bool password_inputs(unsigned char& type, memory::Bytes& password);

    bool equal_ = false;
    QRadioButton* unequal_ = nullptr;
    QRadioButton* equal_button_ = nullptr;
    QComboBox* areas_ = nullptr;
    QComboBox* password_type_ = nullptr;
    QComboBox* mode_ = nullptr;
};

}  // namespace vemo::demo
