// The SLE4442 page: reset, read and write of the 256-byte memory, the security code, the
// protection of the first 32 bytes (read, and written for good after a confirmation), and the
// security memory with its error counter.
#pragma once

#include "memory_page.h"

namespace vemo::demo {

class Sle4442Page : public MemoryPage {
    Q_OBJECT
  public:
    explicit Sle4442Page(Shell& shell, QWidget* parent = nullptr);

    QLineEdit* psc_box() const { return psc_; }

    void reset_card(const QAbstractButton* b);
    void read_data(const QAbstractButton* b);
    void write_data(const QAbstractButton* b);
    void verify_password(const QAbstractButton* b);
    void modify_password(const QAbstractButton* b);
    void read_protection(const QAbstractButton* b);
    void write_protection(const QAbstractButton* b);
    void read_psc(const QAbstractButton* b);

  protected:
    void fill_lists(Lang) override {}
    std::vector<memory::Zone> map_zones() const override;
    std::vector<memory::Counter> counters() const override;
    std::pair<int, int> current_range() const override;
    void zone_chosen(int index) override;

  private:
    bool address_and_length(const QString& length_reset);
    bool password_ok();

    QLineEdit* psc_ = nullptr;
};

}  // namespace vemo::demo
