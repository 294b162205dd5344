// What the memory-card pages have in common: a group box titled with the card name around the
// inputs (hexadecimal boxes with their defaults, lists), the command buttons, the hex grid of the
// card's bytes (byte i at row i / columns, column i % columns), the card map beside it with the
// current address range, the decoded attempts counters, and saving and loading the grid's bytes.
//
// A button's press follows one flow: check the inputs in order (the first failing check shows
// its message in an "Error" box, puts its box back to its default and ends the press, nothing
// sent), ask before anything that cannot be undone (Cancel sends nothing), clear the grid before
// a read, take a write's bytes from the grid by the hex-pair rule (a blank cell is 0), run the
// call through the shell's pattern, and on success show the read bytes, the success text in the
// status line and, unless the page says otherwise, in an "Information" box.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "memory_logic.h"
#include "page.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vemo::ui {
class CardMap;
class HexGrid;
}  // namespace vemo::ui

namespace vemo::demo {

class MemoryPage : public Page {
    Q_OBJECT
  public:
    // `columns` bytes to a grid row (16 rows); `tab` the sub-tab caption.
    MemoryPage(Shell& shell, const Pair& group_title, const Pair& tab, int columns = 16,
               QWidget* parent = nullptr);

    Pair tab_title() const override { return tab_; }

    vemo::ui::HexGrid* grid() const { return grid_; }
    vemo::ui::CardMap* card_map() const { return map_; }
    // The decoded attempts counters as last read.
    QPlainTextEdit* attempts_view() const { return attempts_; }
    QGroupBox* group() const { return group_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* load_button() const { return load_; }
    // The start address, length and security code boxes of the pages that have them (null on
    // the others); the pages make them with hex_box().
    QLineEdit* address_box() const { return address_; }
    QLineEdit* length_box() const { return length_; }
    QLineEdit* password_box() const { return password_; }

    // Cell `index`'s text ("" when blank).
    QString cell(int index) const;
    void set_cell(int index, const QString& text);
    // The bytes of cells 0..count-1 by the hex-pair rule.
    memory::Bytes grid_bytes(int count) const;

    // The grid's bytes up to its last filled cell, written to `path` as binary or hex text (by
    // the name's ending); false and an error box when the file cannot be written.
    bool save_grid_to(const QString& path);
    // Fills the grid from a file written by save_grid_to (or any binary or hex text of at most
    // the grid's size); on a refused file an error box says why and the grid stays as it was.
    bool load_grid_from(const QString& path);
    // Ask for a file, then save_grid_to / load_grid_from.
    void save_grid();
    void load_grid();

  protected:
    void language_changed(Lang lang) override;
    // The memory pages' own typing rules for the grid's digits and backspace (the grid keeps
    // its other keys): a digit is added to a cell of fewer than two characters and replaces a
    // fuller one, and a cell that then holds two moves the cursor on (the last cell to the
    // first); backspace clears the cell and steps back, from the first column to the last of
    // the row above, and stays in the first cell.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The page's lists refill (and select their defaults) in `lang`.
    virtual void fill_lists(Lang lang) = 0;
    // The page's card map zones and the counters its reads decode (names in both languages).
    virtual std::vector<memory::Zone> map_zones() const = 0;
    virtual std::vector<memory::Counter> counters() const { return {}; }
    // What the card map counts in, put before the range of a zone without a name.
    virtual Pair map_unit() const { return {"", ""}; }
    // The range the boxes name, in the card map's addresses; {0, 0} when there is none.
    virtual std::pair<int, int> current_range() const = 0;
    // A click on card map zone `index`.
    virtual void zone_chosen(int index) = 0;

    // Building the page: a hexadecimal box (a line of the input form), a list, a button in the
    // button block.  Object names are the control ids, for the tests.  A `wide` list (long
    // items) sits under its caption across the form.
    QLineEdit* hex_box(const Pair& text, const QString& default_text, const char* id);
    QComboBox* list(const Pair& text, const char* id, bool wide = false);
    // Buttons go two to a row; a `wide` one (a long caption) takes a row of its own.
    QPushButton* button(const Pair& caption, std::function<void(const QAbstractButton*)> handler,
                        const char* id, bool wide = false);
    template <class P>
    QPushButton* button(const Pair& caption, void (P::*handler)(const QAbstractButton*),
                        const char* id, bool wide = false) {
        P* self = static_cast<P*>(this);
        return button(
            caption, [self, handler](const QAbstractButton* b) { (self->*handler)(b); }, id, wide);
    }
    // Ends the building: the lists, the card map and the texts in the current language.
    void finish();
    // A widget across the whole width of the input form.
    void add_to_form(QWidget* widget);
    // A label and an output-only box (or several) in the input form.
    void output_row(const Pair& text, const std::vector<QWidget*>& widgets);
    // The card map and the range follow the boxes; call after building.
    void watch(QLineEdit* box);
    void watch(QComboBox* list);
    void refresh_map();

    // Input checks: false after the "Error" box, with `box` back at `reset_to`.
    bool exact_length(QLineEdit* box, int length, const Pair& message, const QString& reset_to);
    void refuse(const Pair& message);
    // The chosen item of `list` among its first `count`; -1 after the message `none` (nothing
    // chosen) or `wrong` (another item).
    int choice(const QComboBox* list, int count, const Pair& none, const Pair& wrong);
    // The confirmation before an operation that cannot be undone: true for OK.
    bool confirm_irreversible(const QString& what);

    // The `start` of a read that is not of the memory itself (protection flags): no counters.
    static constexpr int kNotMemory = -0x10000;
    using ReadCall = std::function<int(const Link& link, char* record, std::uint8_t* data)>;
    using PlainCall = LibraryCall;
    enum class Box { Shown, StatusOnly };
    // A read into the grid: the grid is cleared now; on success `shown` bytes go to cells
    // 0..shown-1, and the counters among them (read from map address `start`) are decoded.
    void read(const QAbstractButton* b, int start, int shown, ReadCall call, const Pair& success,
              Box box, std::function<void(const memory::Bytes&)> also = {});
    // A call that sends the grid's first `count` bytes (taken now) to `call`.
    void write(const QAbstractButton* b, int count,
               std::function<int(const Link&, char*, const std::uint8_t*)> call,
               const Pair& success, std::function<void(const memory::Bytes&)> also = {});
    // Any other call; `also` runs on success before the box.
    void plain(const QAbstractButton* b, PlainCall call, const Pair& success, Box box = Box::Shown,
               std::function<void()> also = {});

    void clear_grid();
    void show_bytes(const memory::Bytes& bytes);
    // Decodes the page's counters among `data`, read from map address `start` just now; the
    // others keep their values from earlier reads.
    void show_attempts(int start, const memory::Bytes& data);
    static QString hex2(int value);
    static QString hex4(int value);

    // Redraws the card map from map_zones() (after a change of card type, say).
    void rebuild_map();

    QLineEdit* address_ = nullptr;
    QLineEdit* length_ = nullptr;
    QLineEdit* password_ = nullptr;

  private:
    Pair tab_;
    int columns_;
    QGroupBox* group_ = nullptr;
    QGridLayout* form_ = nullptr;
    QGridLayout* buttons_ = nullptr;
    int button_slot_ = 0;  // the next free place in the button block, two to a row
    vemo::ui::HexGrid* grid_ = nullptr;
    vemo::ui::CardMap* map_ = nullptr;
    QPlainTextEdit* attempts_ = nullptr;
    QLabel* attempts_label_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* load_ = nullptr;
    memory::KnownAttempts attempts_read_;
};

}  // namespace vemo::demo
