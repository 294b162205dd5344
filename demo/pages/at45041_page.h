// The AT45DB041 page: reset, and read and write of one 264-byte page, shown 17 bytes to a row.
#pragma once

#include "memory_page.h"

namespace vemo::demo {

class At45041Page : public MemoryPage {
    Q_OBJECT
  public:
    static constexpr int kPageSize = 264;
    static constexpr int kColumns = 17;

    explicit At45041Page(Shell& shell, QWidget* parent = nullptr);

    QLineEdit* page_box() const { return page_; }

    void reset_card(const QAbstractButton* b);
    void read_page(const QAbstractButton* b);
    void write_page(const QAbstractButton* b);

  protected:
    void fill_lists(Lang) override {}
    std::vector<memory::Zone> map_zones() const override;
    Pair map_unit() const override { return {"页 ", "Pages "}; }
    std::pair<int, int> current_range() const override;
    void zone_chosen(int index) override;

  private:
    bool page_ok();

    QLineEdit* page_ = nullptr;
};

}  // namespace vemo::demo
