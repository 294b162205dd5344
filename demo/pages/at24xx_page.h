// The AT24Cxx page: the card type list (AT24C01 to AT24C64), read and write.
#pragma once

#include "memory_page.h"

namespace vemo::demo {

class At24xxPage : public MemoryPage {
    Q_OBJECT
  public:
    explicit At24xxPage(Shell& shell, QWidget* parent = nullptr);

    // Detection codes 0x30..0x36 choose the card type.
    void card_detected(std::uint8_t type_code) override;

    QComboBox* type_list() const { return type_; }

    void read_data(const QAbstractButton* b);
    void write_data(const QAbstractButton* b);

  protected:
    void fill_lists(Lang lang) override;
    std::vector<memory::Zone> map_zones() const override;
    std::pair<int, int> current_range() const override;
    void zone_chosen(int index) override;

  private:
    // Card type, address and length; false after the message.
    bool inputs(unsigned char& type, int& address, int& length);

    QComboBox* type_ = nullptr;
};

}  // namespace vemo::demo
