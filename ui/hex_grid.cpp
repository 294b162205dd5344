#include "hex_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <map>

namespace vemo::ui {

namespace {

bool is_hex_digit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool is_byte_text(const QString& s) {
    return s.size() == 2 && is_hex_digit(s[0]) && is_hex_digit(s[1]);
}

QStringList numbered(int count) {
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    return labels;
}

}  // namespace

HexGrid::HexGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);  // keys are taken by keyPressEvent
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // As wide as its cells; as tall as the rows it is given room for, or more.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    fit_sections();
    make_cells();
}

void HexGrid::make_cells() {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            setItem(r, c, item);
        }
    set_row_labels(numbered(rowCount()));
    set_column_labels(numbered(columnCount()));
    if (rowCount() > 0 && columnCount() > 0) setCurrentCell(0, 0);
    half_typed_ = false;
}

void HexGrid::set_shape(int rows, int columns) {
    clear();
    setRowCount(rows);
    setColumnCount(columns);
    make_cells();
    updateGeometry();
}

void HexGrid::mark_row(int row, Mark mark, const QString& tooltip) {
    if (row < 0 || row >= rowCount()) return;
    QBrush tint;
    switch (mark) {
        case Mark::None:
            break;
        case Mark::Value:
            tint = QColor(0xDF, 0xF0, 0xD8);
            break;
        case Mark::Special:
            tint = QColor(0xD9, 0xE8, 0xFB);
            break;
        case Mark::Malformed:
            tint = QColor(0xF8, 0xD0, 0xD0);
            break;
    }
    for (int c = 0; c < columnCount(); ++c) {
        QTableWidgetItem* i = item_at(row, c);
        i->setBackground(tint);
        i->setToolTip(tooltip);
        i->setData(Qt::UserRole, static_cast<int>(mark));
    }
    if (QTableWidgetItem* h = verticalHeaderItem(row)) h->setToolTip(tooltip);
}

HexGrid::Mark HexGrid::row_mark(int row) const {
    const QTableWidgetItem* i = item(row, 0);
    return i ? static_cast<Mark>(i->data(Qt::UserRole).toInt()) : Mark::None;
}

void HexGrid::clear_marks() {
    for (int r = 0; r < rowCount(); ++r)
        mark_row(r, Mark::None, QString());
}

void HexGrid::fit_sections() {
    const QFontMetrics fm(font());
    const int width = fm.horizontalAdvance(QStringLiteral("DD")) + 8;
    horizontalHeader()->setDefaultSectionSize(width);
    horizontalHeader()->setMinimumSectionSize(width);
    verticalHeader()->setDefaultSectionSize(fm.height() + 6);
    verticalHeader()->setMinimumSectionSize(fm.height() + 6);
}

void HexGrid::set_read_only(bool read_only) {
    read_only_ = read_only;
}

void HexGrid::set_row_labels(const QStringList& labels) {
    setVerticalHeaderLabels(labels);
    updateGeometry();
}

void HexGrid::set_column_labels(const QStringList& labels) {
    setHorizontalHeaderLabels(labels);
    updateGeometry();
}

void HexGrid::set_visible_rows(int rows) {
    visible_rows_ = rows;
    updateGeometry();
}

QTableWidgetItem* HexGrid::cell(int index) const {
    if (index < 0 || index >= cell_count()) return nullptr;
    return item(index / columnCount(), index % columnCount());
}

QString HexGrid::cell_text(int row, int column) const {
    const QTableWidgetItem* i = item(row, column);
    return i ? i->text() : QString();
}

QTableWidgetItem* HexGrid::item_at(int row, int column) {
    QTableWidgetItem* i = item(row, column);
    if (!i) {  // a caller may have taken the item away
        i = new QTableWidgetItem;
        i->setTextAlignment(Qt::AlignCenter);
        i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        setItem(row, column, i);
    }
    return i;
}

void HexGrid::set_text(int row, int column, const QString& text) {
    item_at(row, column)->setText(text);
}

void HexGrid::clear_cells() {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            set_text(r, c, QString());
}

void HexGrid::set_bytes(int first, const QByteArray& bytes) {
    if (first < 0) return;
    const int n = std::min<qsizetype>(bytes.size(), std::max(0, cell_count() - first));
    for (int k = 0; k < n; ++k) {
        const int index = first + k;
        set_text(index / columnCount(), index % columnCount(),
                 QStringLiteral("%1")
                     .arg(static_cast<int>(static_cast<unsigned char>(bytes[k])), 2, 16,
                          QLatin1Char('0'))
                     .toUpper());
    }
}

std::optional<QByteArray> HexGrid::bytes(int first, int count) const {
    bad_cell_ = -1;
    if (first < 0 || count < 0 || first + count > cell_count()) {
        bad_cell_ = std::max(0, std::min(first, cell_count()));
        return std::nullopt;
    }
    QByteArray out;
    out.reserve(count);
    for (int k = 0; k < count; ++k) {
        const QString t = cell(first + k)->text();
        if (!is_byte_text(t)) {
            bad_cell_ = first + k;
            return std::nullopt;
        }
        out.append(static_cast<char>(t.toUInt(nullptr, 16)));
    }
    return out;
}

QString HexGrid::selection_text() const {
    std::map<int, std::map<int, QString>> rows;
    for (const QModelIndex& i : selectedIndexes())
        rows[i.row()][i.column()] = cell_text(i.row(), i.column());
    QStringList lines;
    for (const auto& [row, cells] : rows) {
        QStringList parts;
        for (const auto& [column, text] : cells)
            parts << (text.isEmpty() ? QStringLiteral("..") : text);
        lines << parts.join(u' ');
    }
    return lines.join(u'\n');
}

bool HexGrid::paste_text(const QString& text) {
    QString digits;
    for (QChar c : text) {
        if (c.isSpace()) continue;
        if (!is_hex_digit(c)) {
            refuse();
            return false;
        }
        digits += c.toUpper();
    }
    const int start = currentRow() * columnCount() + currentColumn();
    const int count = static_cast<int>(digits.size() / 2);
    if (read_only_ || digits.isEmpty() || digits.size() % 2 != 0 || currentRow() < 0 ||
        start + count > cell_count()) {
        refuse();
        return false;
    }
    for (int k = 0; k < count; ++k) {
        const int index = start + k;
        set_text(index / columnCount(), index % columnCount(), digits.mid(2 * k, 2));
        emit cell_edited(index / columnCount(), index % columnCount());
    }
    half_typed_ = false;
    return true;
}

void HexGrid::refuse() {
    QApplication::beep();
    emit input_refused();
}

void HexGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selection_text());
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste_text(QApplication::clipboard()->text());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            QTableWidget::keyPressEvent(event);
            return;
        default:
            break;
    }
    if (currentRow() < 0 || currentColumn() < 0) {
        event->ignore();
        return;
    }
    if (read_only_) {
        if (!event->text().isEmpty()) refuse();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        backspace();
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && is_hex_digit(text[0]) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        type_digit(text[0].toUpper());
        return;
    }
    // Every other key, printable or not (Delete, Enter, F-keys, ...), is dropped with a beep;
    // bare modifier presses are not keys of their own.
    switch (event->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return;
        default:
            refuse();
    }
}

void HexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableWidget::currentChanged(current, previous);
    half_typed_ = false;
}

void HexGrid::type_digit(QChar digit) {
    const int r = currentRow(), c = currentColumn();
    if (!half_typed_) {
        set_text(r, c, QString(digit));
        half_typed_ = true;
        emit cell_edited(r, c);
        return;
    }
    set_text(r, c, cell_text(r, c).left(1) + digit);
    half_typed_ = false;
    emit cell_edited(r, c);
    step_forward();
}

void HexGrid::backspace() {
    const int r = currentRow(), c = currentColumn();
    set_text(r, c, QString());
    emit cell_edited(r, c);
    step_back();
}

void HexGrid::step_forward() {
    int r = currentRow(), c = currentColumn() + 1;
    if (c >= columnCount()) {
        c = 0;
        r = r + 1 >= rowCount() ? 0 : r + 1;
    }
    setCurrentCell(r, c);
}

void HexGrid::step_back() {
    int r = currentRow(), c = currentColumn() - 1;
    if (c < 0) {
        c = columnCount() - 1;
        if (r > 0) --r;
    }
    setCurrentCell(r, c);
}

QSize HexGrid::sizeHint() const {
    const int rows = visible_rows_ < 0 ? rowCount() : std::min(visible_rows_, rowCount());
    int w = (verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width()) +
            2 * frameWidth();
    for (int c = 0; c < columnCount(); ++c)
        w += columnWidth(c);
    int h = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    for (int r = 0; r < rows; ++r)
        h += rowHeight(r);
    if (rows < rowCount()) w += verticalScrollBar()->sizeHint().width();
    return {w, h};
}

QSize HexGrid::minimumSizeHint() const {
    const QSize full = sizeHint();
    const int header = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    return {full.width(),
            std::min(full.height(), header + 4 * verticalHeader()->defaultSectionSize())};
}

}  // namespace vemo::ui
