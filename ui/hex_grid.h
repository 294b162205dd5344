// A grid of card memory, one byte a cell shown as two upper-case hexadecimal digits, with row
// and column headers.  It is a table view, so its cells are reachable by screen readers and tests
// like any other item view.
//
// Editing (unless read-only) follows the key rules of the card pages: a hexadecimal digit is
// taken (made upper case), backspace clears the cell and steps one cell back, any other character
// beeps and is dropped.  After the second digit of a cell the cursor moves on to the next cell;
// the last column goes on to the first column of the next row and the last cell back to the
// first.  Backspace in the first column steps to the last column of the row above, and in the
// first row to the last column of the same row (never above the first row).  Arrow keys, Tab and
// the other navigation keys move as in any table.
//
// Ctrl+C copies the selected cells as hex text (cells separated by spaces, rows by new lines);
// Ctrl+V writes hex text (whitespace ignored) into the cells from the current one on, row by row;
// text that is not whole bytes of hex, or more bytes than the cells from there on, is refused
// (beep) and nothing changes.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTableWidget>
#include <optional>

namespace vemo::ui {

class HexGrid : public QTableWidget {
    Q_OBJECT
  public:
    // `rows` × `columns` byte cells; the headers read "00", "01", ... in hex.
    HexGrid(int rows, int columns, QWidget* parent = nullptr);

    void set_read_only(bool read_only);
    bool read_only() const { return read_only_; }
    // Header texts (addresses, say); by default the row and column numbers as "%02X".
    void set_row_labels(const QStringList& labels);
    void set_column_labels(const QStringList& labels);
    // How many rows the size hint leaves room for (more rows scroll); all rows by default.
    void set_visible_rows(int rows);

    // Rebuilds the grid as `rows` x `columns` empty cells with numbered headers.
    void set_shape(int rows, int columns);

    // A row's mark: a tint and a tooltip on its cells and header (value blocks, trailers, ...).
    enum class Mark { None, Value, Special, Malformed };
    void mark_row(int row, Mark mark, const QString& tooltip);
    Mark row_mark(int row) const;
    void clear_marks();

    int cell_count() const { return rowCount() * columnCount(); }
    // The cell at `index`, counted row by row from the top left.
    QTableWidgetItem* cell(int index) const;
    QString cell_text(int row, int column) const;

    // Empties every cell.
    void clear_cells();
    // Writes `bytes` into the cells from `first` on, row by row (as far as the grid goes).
    void set_bytes(int first, const QByteArray& bytes);
    // The `count` bytes from cell `first` on, row by row; nothing when one of them does not hold
    // exactly two hexadecimal digits (that cell is then `first_bad_cell()`).
    std::optional<QByteArray> bytes(int first, int count) const;
    int first_bad_cell() const { return bad_cell_; }

    // The copy text of the selected cells, and paste of hex text at the current cell (false and
    // nothing changed when the text is refused).
    QString selection_text() const;
    bool paste_text(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // A key or a paste was refused (the grid has beeped).
    void input_refused();
    // A cell's text was changed by typing or pasting.
    void cell_edited(int row, int column);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void refuse();
    void type_digit(QChar digit);
    void backspace();
    void step_forward();
    void step_back();
    void set_text(int row, int column, const QString& text);
    QTableWidgetItem* item_at(int row, int column);
    void fit_sections();
    void make_cells();

    bool read_only_ = false;
    // True once the first digit of the current cell has been typed: the next digit completes it.
    bool half_typed_ = false;
    int visible_rows_ = -1;
    mutable int bad_cell_ = -1;
};

}  // namespace vemo::ui
