// The SLE4428 page: reset, read and write of the 1 KiB memory, the security code, and the
// protection bits (read, and written for good after a confirmation).
#pragma once

#include "memory_page.h"

namespace vemo::demo {

class Sle4428Page : public MemoryPage {
    Q_OBJECT
  public:
    explicit Sle4428Page(Shell& shell, QWidget* parent = nullptr);

    void reset_card(const QAbstractButton* b);
    void read_data(const QAbstractButton* b);
    void write_data(const QAbstractButton* b);
    void verify_password(const QAbstractButton* b);
    void modify_password(const QAbstractButton* b);
    void read_protection(const QAbstractButton* b);
    void write_protection(const QAbstractButton* b);

  protected:
    void fill_lists(Lang) override {}
    std::vector<memory::Zone> map_zones() const override;
    std::vector<memory::Counter> counters() const override;
    Pair map_unit() const override { return {"主存储区 ", "Main memory "}; }
    std::pair<int, int> current_range() const override;
    void zone_chosen(int index) override;

  private:
    // Address and length checked; false after the message.
    bool address_and_length(const Pair& length_message, const QString& length_reset);
    bool password_ok(const Pair& message);
};

}  // namespace vemo::demo
