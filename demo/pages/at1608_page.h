// The AT88SC1608 page: the zone list (eight user zones and the configuration zone), reset, read
// and write, the sixteen passwords, the fuses (report, and blowing after a confirmation), and
// the authentication.
#pragma once

#include "memory_page.h"

namespace vemo::demo {

class At1608Page : public MemoryPage {
    Q_OBJECT
  public:
    explicit At1608Page(Shell& shell, QWidget* parent = nullptr);

    QComboBox* zone_list() const { return zone_; }
    QComboBox* password_types() const { return password_type_; }
    QLineEdit* fuse_box(int i) const { return fuses_[i]; }
    QLineEdit* certification_box() const { return certification_; }

    void reset_card(const QAbstractButton* b);
    void read_data(const QAbstractButton* b);
    void write_data(const QAbstractButton* b);
    void verify_password(const QAbstractButton* b);
    void modify_password(const QAbstractButton* b);
    void read_fuses(const QAbstractButton* b);
    void write_fuse(const QAbstractButton* b);
    void init_certification(const QAbstractButton* b);
    void verify_certification(const QAbstractButton* b);

  protected:
    void fill_lists(Lang lang) override;
    std::vector<memory::Zone> map_zones() const override;
    std::vector<memory::Counter> counters() const override;
    std::pair<int, int> current_range() const override;
    void zone_chosen(int index) override;

  private:
    struct Target {
        unsigned char zone;
        std::uint8_t address;
        std::uint8_t length;
    };
    // The zone, address and length of a read or write; false after the message.
    bool target(Target& t);
    bool password_inputs(unsigned char& type, memory::Bytes& password);
    bool certification(memory::Bytes& data);
    // Where zone list item `item` starts in the card map.
    static int map_base(int item);

    QComboBox* zone_ = nullptr;
    QComboBox* password_type_ = nullptr;
    QLineEdit* fuses_[3] = {};
    QLineEdit* certification_ = nullptr;
};

}  // namespace vemo::demo
