// The S50 and S70 (Mifare Classic 1K and 4K) pages: one layout on the exports of either family.
// Detection, halt, serial number, key check, block read and write, value operations, the unit's
// EEPROM, and a dump of the whole card to a binary image (16 bytes a block, trailers included)
// that can be written back.  The grid marks value blocks and sector trailers.
#pragma once

#include <QByteArray>
#include <functional>

#include "page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vemo::ui {
class HexGrid;
}

namespace vemo::demo {

struct MifareFamily;

class MifarePage : public Page {
    Q_OBJECT
  public:
    enum class Kind { S50, S70 };
    MifarePage(Shell& shell, Kind kind, QWidget* parent = nullptr);

    // The buttons' handlers; `button` captions the call.
    void verify_key(const QAbstractButton* button);
    void read_block(const QAbstractButton* button);
    void write_block(const QAbstractButton* button);
    void value_operation(const QAbstractButton* button, int which);  // 0 inc, 1 dec, 2 init
    void read_eeprom(const QAbstractButton* button);
    void write_eeprom(const QAbstractButton* button);
    void import_key(const QAbstractButton* button);
    // Reads every sector with the key of the page into the grid and saves the image to `path`.
    void dump_to(const QString& path);
    // Shows the image in `path` and, once confirmed, writes its data blocks back (trailers too
    // when the box is ticked).
    void load_from(const QString& path);
    // What asks the operator to confirm a write-back (a question box by default).
    void set_confirmation(std::function<bool(const QString& text)> confirm) {
        confirm_ = std::move(confirm);
    }

    vemo::ui::HexGrid* grid() const { return grid_; }
    // The grid shows the whole card (after a dump or a loaded image) rather than one block.
    bool card_view() const { return card_view_; }

  protected:
    void language_changed(Lang lang) override;

  private:
    void update_captions();
    // Back to the 16-row layout of one block (all cells empty).
    void show_block_layout();
    void show_card(const QByteArray& image);
    // Marks grid row `row` holding absolute block `absolute` (`value_condition`: the trailer makes
    // it a value block).
    void mark_row(int row, int absolute, bool value_condition);
    void mark_card();
    int block_row() const;
    std::optional<QByteArray> checked_key();
    std::optional<QByteArray> checked_value(QLineEdit* box, const Pair& message,
                                            const char* fallback);
    std::optional<std::pair<int, int>> checked_address(bool with_length);
    bool checked_sector_block(const Pair& no_sector, const Pair& no_block);
    void run_and_inform(const QAbstractButton* button, LibraryCall call, const Pair& success,
                        std::function<void()> fill = {});

    const MifareFamily& family_;
    bool card_view_ = false;
    int shown_block_ = -1;  // the absolute block the block layout shows, -1 for none
    std::function<bool(const QString&)> confirm_;

    vemo::ui::HexGrid* grid_ = nullptr;
    QLabel* grid_caption_ = nullptr;
    QLabel* block_caption_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QComboBox* key_type_ = nullptr;
    QComboBox* key_sector_ = nullptr;
    QLineEdit* key_ = nullptr;
    QComboBox* sector_ = nullptr;
    QComboBox* block_ = nullptr;
    QLineEdit* increase_ = nullptr;
    QLineEdit* decrease_ = nullptr;
    QLineEdit* initial_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* length_ = nullptr;
    QCheckBox* with_trailers_ = nullptr;
};

}  // namespace vemo::demo
