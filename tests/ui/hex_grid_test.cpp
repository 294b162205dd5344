// The hex grid: its key rules and wrap, copy and paste, read-only mode, reading bytes back, and
// a size that shows a whole 16 x 16 grid.
#include <QAccessible>
#include <QAccessibleTableCellInterface>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "ui/hex_grid.h"

using vemo::ui::HexGrid;

Q_DECLARE_METATYPE(Qt::Key)

namespace {

// Types `keys` into `grid`: a letter or digit is typed as itself, '<' is backspace, '!' is
// Delete, '#' is a space.
void type(HexGrid& grid, const QString& keys) {
    for (QChar k : keys) {
        if (k == u'<')
            QTest::keyClick(&grid, Qt::Key_Backspace);
        else if (k == u'!')
            QTest::keyClick(&grid, Qt::Key_Delete);
        else if (k == u'#')
            QTest::keyClick(&grid, Qt::Key_Space, Qt::NoModifier);
        else
            QTest::keyClicks(&grid, QString(k));
    }
}

}  // namespace

class HexGridTest : public QObject {
    Q_OBJECT
  private slots:
    void headers();
    void keys_data();
    void keys();
    void read_only();
    void copy_and_paste();
    void bytes_back();
    void accessible_cells();
    void shows_whole_grid();
};

void HexGridTest::headers() {
    HexGrid grid(16, 16);
    QCOMPARE(grid.horizontalHeaderItem(0)->text(), QStringLiteral("00"));
    QCOMPARE(grid.horizontalHeaderItem(15)->text(), QStringLiteral("0F"));
    QCOMPARE(grid.verticalHeaderItem(10)->text(), QStringLiteral("0A"));
    grid.set_row_labels({"0000", "0010"});
    QCOMPARE(grid.verticalHeaderItem(1)->text(), QStringLiteral("0010"));
}

// Each row: the grid's shape, the cell the cursor starts in, the keys typed; then the texts of
// the cells listed (by index; every cell holds 55 before), the cell the cursor ends in, and how
// many keys were refused.
void HexGridTest::keys_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<int>>("cells");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("refused");

    QTest::newRow("digits upper-cased, cursor moves on")
        << 16 << 0 << "ab" << QList<int>{0, 1} << QStringList{"AB", "55"} << 1 << 0;
    QTest::newRow("one digit stays in the cell")
        << 16 << 0 << "7" << QList<int>{0} << QStringList{"7"} << 0 << 0;
    QTest::newRow("two cells in a row")
        << 16 << 0 << "1f2E" << QList<int>{0, 1} << QStringList{"1F", "2E"} << 2 << 0;
    QTest::newRow("non-hex keys dropped with a beep")
        << 16 << 0 << "g1z#!2" << QList<int>{0} << QStringList{"12"} << 1 << 4;
    QTest::newRow("last column goes on to the next row")
        << 16 << 15 << "C3" << QList<int>{15, 16} << QStringList{"C3", "55"} << 16 << 0;
    QTest::newRow("last cell goes back to the first")
        << 16 << 255 << "99" << QList<int>{255} << QStringList{"99"} << 0 << 0;
    QTest::newRow("single row: last column back to the first")
        << 1 << 15 << "0a" << QList<int>{15} << QStringList{"0A"} << 0 << 0;
    QTest::newRow("backspace clears and steps back")
        << 16 << 5 << "12<<" << QList<int>{5, 6} << QStringList{"", ""} << 4 << 0;
    QTest::newRow("backspace after one digit clears that cell")
        << 16 << 5 << "4<" << QList<int>{5} << QStringList{""} << 4 << 0;
    QTest::newRow("backspace in the first column goes to the row above")
        << 16 << 32 << "<" << QList<int>{32, 31} << QStringList{"", "55"} << 31 << 0;
    QTest::newRow("backspace never goes above the first row")
        << 16 << 0 << "<" << QList<int>{0} << QStringList{""} << 15 << 0;
    QTest::newRow("single row: backspace from the first column to the last")
        << 1 << 0 << "<" << QList<int>{0} << QStringList{""} << 15 << 0;
}

void HexGridTest::keys() {
    QFETCH(int, rows);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(QList<int>, cells);
    QFETCH(QStringList, texts);
    QFETCH(int, end);
    QFETCH(int, refused);

    HexGrid grid(rows, 16);
    grid.set_bytes(0, QByteArray(grid.cell_count(), '\x55'));
    grid.setCurrentCell(start / 16, start % 16);
    QSignalSpy beeps(&grid, &HexGrid::input_refused);
    type(grid, keys);
    for (int k = 0; k < cells.size(); ++k)
        QCOMPARE(grid.cell(cells[k])->text(), texts[k]);
    QCOMPARE(grid.currentRow() * 16 + grid.currentColumn(), end);
    QCOMPARE(beeps.count(), refused);
}

void HexGridTest::read_only() {
    HexGrid grid(2, 16);
    grid.set_bytes(0, QByteArray::fromHex("0102"));
    grid.set_read_only(true);
    QSignalSpy beeps(&grid, &HexGrid::input_refused);
    type(grid, "ab<");
    QCOMPARE(grid.cell(0)->text(), QStringLiteral("01"));
    QCOMPARE(beeps.count(), 3);
    QVERIFY(!grid.paste_text("FF"));
    QCOMPARE(grid.cell(0)->text(), QStringLiteral("01"));
    // Copying still works.
    grid.setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 1), true);
    QCOMPARE(grid.selection_text(), QStringLiteral("01 02"));
}

void HexGridTest::copy_and_paste() {
    HexGrid grid(4, 16);
    grid.setCurrentCell(0, 14);
    QVERIFY(grid.paste_text("de ad\nbe\tef"));
    QCOMPARE(grid.bytes(14, 4).value(), QByteArray::fromHex("DEADBEEF"));
    QCOMPARE(grid.cell(17)->text(), QStringLiteral("EF"));

    grid.clearSelection();
    grid.setRangeSelected(QTableWidgetSelectionRange(0, 14, 1, 15), true);
    QCOMPARE(grid.selection_text(), QStringLiteral("DE AD\n.. .."));  // empty cells as ".."
    // Ctrl+C / Ctrl+V through the clipboard.
    grid.clearSelection();
    grid.setRangeSelected(QTableWidgetSelectionRange(0, 15, 1, 15), true);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AD\n.."));
    grid.clearSelection();
    grid.setRangeSelected(QTableWidgetSelectionRange(0, 14, 0, 15), true);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    grid.setCurrentCell(3, 0);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(grid.bytes(48, 2).value(), QByteArray::fromHex("DEAD"));
    QCOMPARE(grid.cell(50)->text(), QString());
    // Refused pastes change nothing.
    QSignalSpy beeps(&grid, &HexGrid::input_refused);
    grid.setCurrentCell(2, 0);
    QVERIFY(!grid.paste_text("ABC"));    // half a byte
    QVERIFY(!grid.paste_text("12 G4"));  // not hex
    QVERIFY(!grid.paste_text(""));
    grid.setCurrentCell(3, 14);
    QVERIFY(!grid.paste_text("01 02 03"));  // past the last cell
    QCOMPARE(beeps.count(), 4);
    QCOMPARE(grid.cell(32)->text(), QString());
    QCOMPARE(grid.cell(62)->text(), QString());
}

void HexGridTest::bytes_back() {
    HexGrid grid(2, 16);
    grid.set_bytes(30, QByteArray::fromHex("A1B2C3"));  // the third byte falls off the end
    QCOMPARE(grid.cell(31)->text(), QStringLiteral("B2"));
    QCOMPARE(grid.bytes(30, 2).value(), QByteArray::fromHex("A1B2"));
    QVERIFY(!grid.bytes(29, 2).has_value());  // an empty cell
    QCOMPARE(grid.first_bad_cell(), 29);
    QVERIFY(!grid.bytes(31, 2).has_value());  // past the end
    grid.setCurrentCell(1, 0);
    type(grid, "5");  // half a byte
    QVERIFY(!grid.bytes(16, 1).has_value());
    QCOMPARE(grid.first_bad_cell(), 16);
    grid.clear_cells();
    QCOMPARE(grid.cell(31)->text(), QString());
}

void HexGridTest::accessible_cells() {
    HexGrid grid(16, 16);
    grid.set_bytes(0, QByteArray::fromHex("00112233"));
    grid.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(iface);
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 16);
    QCOMPARE(table->columnCount(), 16);
    QAccessibleInterface* cell = table->cellAt(0, 3);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("33"));
    // The header cells come as new interfaces the caller owns.
    const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
    QCOMPARE(headers.size(), 1);
    const QString header = headers[0]->text(QAccessible::Name);
    for (QAccessibleInterface* h : headers)
        QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(h));
    QCOMPARE(header, QStringLiteral("03"));
}

void HexGridTest::shows_whole_grid() {
    HexGrid grid(16, 16);
    grid.resize(grid.sizeHint());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QRect last = grid.visualRect(grid.model()->index(15, 15));
    QVERIFY2(grid.viewport()->rect().contains(last), "the last cell is cut off");
    QVERIFY(!grid.verticalScrollBar()->isVisible());
    QVERIFY(!grid.horizontalScrollBar()->isVisible());
    // Two digits fit a cell.
    const QFontMetrics fm(grid.font());
    QVERIFY(fm.horizontalAdvance(QStringLiteral("DD")) < grid.columnWidth(0));

    // A long grid scrolls within the rows it is given room for.
    HexGrid memory(64, 16);
    memory.set_visible_rows(8);
    QVERIFY(memory.sizeHint().height() < grid.sizeHint().height());
}

QTEST_MAIN(HexGridTest)
#include "hex_grid_test.moc"
