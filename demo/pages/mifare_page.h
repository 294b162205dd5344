// The S50 and S70 (Mifare Classic 1K and 4K) pages: one layout on the exports of either family.
// Detection, halt, serial number, key check, block read and write, value operations, the unit's
// EEPROM, and the dump of the whole card to an image file that can be written back (the rule of
// procedures/mifare_dump.h).  The grid marks value blocks and sector trailers, and shows "--"
// for a byte a dump could not read.
#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

#include "page.h"
#include "procedures/mifare_image.h"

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
    // Reads every sector that the key of the page or one of the "Keys" box opens into the grid,
    // and saves the image to `path`: a whole image at once, a partial one when the operator
    // agrees.
    void dump_to(const QString& path);
    // Shows the image in `path` and, once confirmed, writes back its data blocks (trailers too
    // when the box is ticked) that the image knows.
    void load_from(const QString& path);
    // What asks the operator to confirm a write-back or the save of a partial image (a question
    // box by default).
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
    void show_card(const MifareImage& image);
    // Marks grid row `row` holding absolute block `absolute` (`value_condition`: the trailer makes
    // it a value block).
    void mark_row(int row, int absolute, bool value_condition);
    void mark_card();
    // The byte of grid cell `index`, when the cell holds one.
    std::optional<std::uint8_t> cell_byte(int index) const;
    int block_row() const;
    std::optional<QByteArray> checked_key();
    // The key of the page, then those of the "Keys" box, each once.
    std::optional<std::vector<MifareKey>> checked_keys();
    // Saves through a temporary file in the same folder; false once the box says why not.
    bool save_image(const QString& path, const QByteArray& bytes);
    std::optional<MifareImage> read_image(const QString& path);
    std::optional<QByteArray> checked_value(QLineEdit* box, const Pair& message,
                                            const char* fallback);
    std::optional<std::pair<int, int>> checked_address(bool with_length);
    bool checked_sector_block(const Pair& no_sector, const Pair& no_block);
    // `card_command`: a command to the card (not to the unit's EEPROM), whose refusals stop it.
    void run_and_inform(const QAbstractButton* button, LibraryCall call, const Pair& success,
                        bool card_command = true, std::function<void()> fill = {});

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
    QLineEdit* keys_ = nullptr;
    QCheckBox* with_trailers_ = nullptr;
};

}  // namespace vemo::demo
