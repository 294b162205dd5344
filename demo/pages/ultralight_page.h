// The UltraLight page: detection, halt, the 7-byte serial number, and reading and writing the
// card four pages (16 bytes) at a time from the chosen page.
#pragma once

#include "page.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace vemo::ui {
class HexGrid;
}

namespace vemo::demo {

class UltralightPage : public Page {
    Q_OBJECT
  public:
    explicit UltralightPage(Shell& shell, QWidget* parent = nullptr);

    void read_sector(const QAbstractButton* button);
    void write_sector(const QAbstractButton* button);

    vemo::ui::HexGrid* grid() const { return grid_; }

  protected:
    void language_changed(Lang lang) override;

  private:
    void run_and_inform(const QAbstractButton* button, LibraryCall call, const Pair& success,
                        std::function<void()> fill = {});

    vemo::ui::HexGrid* grid_ = nullptr;
    QLabel* grid_caption_ = nullptr;
    QLabel* sector_caption_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QComboBox* sector_ = nullptr;
};

}  // namespace vemo::demo
