// The AT88SC102 page: the storage-area list filling address and length, reset, read, write and
// erasure, the security code and the erase keys of the two application zones, the erasure of a
// zone with its key, the personalisation modes and the zone 2 erase counter.
#pragma once

#include "memory_page.h"

namespace vemo::demo {

class At102Page : public MemoryPage {
    Q_OBJECT
  public:
    explicit At102Page(Shell& shell, QWidget* parent = nullptr);

    QComboBox* area_list() const { return areas_; }
    QComboBox* password_types() const { return password_type_; }
    QComboBox* fuse_list() const { return fuse_; }
    QComboBox* erase_zones() const { return erase_zone_; }
    QLineEdit* erase_password_box() const { return erase_password_; }
    QComboBox* mode_list() const { return mode_; }

    void reset_card(const QAbstractButton* b);
    void read_data(const QAbstractButton* b);
    void write_data(const QAbstractButton* b);
    void erase_data(const QAbstractButton* b);
    void verify_password(const QAbstractButton* b);
    void modify_password(const QAbstractButton* b);
    void erase_app_zone(const QAbstractButton* b);
    void personalise(const QAbstractButton* b);
    void disable_ec2(const QAbstractButton* b);

  protected:
    void fill_lists(Lang lang) override;
    std::vector<memory::Zone> map_zones() const override;
    std::vector<memory::Counter> counters() const override;
    std::pair<int, int> current_range() const override;
    void zone_chosen(int index) override;

  private:
    void area_chosen(int index);
    void password_type_chosen(int index);
    void erase_zone_chosen(int index);
    bool address_and_length();

    QComboBox* areas_ = nullptr;
    QComboBox* password_type_ = nullptr;
    QComboBox* fuse_ = nullptr;
    QComboBox* erase_zone_ = nullptr;
    QLineEdit* erase_password_ = nullptr;
    QComboBox* mode_ = nullptr;
};

}  // namespace vemo::demo
