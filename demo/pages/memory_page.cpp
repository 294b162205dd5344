#include "memory_page.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "demo/shell/file_save.h"
#include "demo/shell/hex_pair.h"
#include "demo/shell/shell_texts.h"
#include "ui/card_map.h"
#include "ui/eliding_combo_box.h"
#include "ui/hex_grid.h"

namespace vemo::demo {
namespace {

using memory::Bytes;

constexpr Pair kSaveAs{"另存为…", "Save as…"};
constexpr Pair kLoad{"载入…", "Load…"};
constexpr Pair kAttempts{"错误计数", "Attempts"};
constexpr Pair kConfirmTitle{"确认", "Confirm"};
constexpr Pair kConfirmText{"%1\r\n\r\n此操作不可恢复, 确定继续吗?",
                            "%1\r\n\r\nThis cannot be undone. Go on?"};
constexpr Pair kSaveTitle{"保存卡片数据", "Save card data"};
constexpr Pair kLoadTitle{"载入卡片数据", "Load card data"};
constexpr Pair kBinaryFilter{"二进制文件 (*.bin)", "Binary file (*.bin)"};
constexpr Pair kHexFilter{"十六进制文本 (*.txt *.hex)", "Hex text (*.txt *.hex)"};
constexpr Pair kAnyFilter{"所有文件 (*)", "All files (*)"};
constexpr Pair kWriteFailed{"不能写入文件 %1:\r\n\r\n%2", "Cannot write the file %1:\r\n\r\n%2"};
constexpr Pair kReadFailed{"不能读取文件 %1:\r\n\r\n%2", "Cannot read the file %1:\r\n\r\n%2"};
constexpr Pair kNotHex{"文件 %1 不是十六进制文本:\r\n\r\n第 %2 个字符不是十六进制数字",
                       "The file %1 is not hex text:\r\n\r\ncharacter %2 is not a hexadecimal "
                       "digit"};
constexpr Pair kOddDigits{"文件 %1 不是十六进制文本:\r\n\r\n从第 %2 个字符起的数字个数为奇数",
                          "The file %1 is not hex text:\r\n\r\nthe digits from character %2 on "
                          "are not whole bytes"};
constexpr Pair kTooLong{"文件 %1 有 %2 字节, 表格只能放 %3 字节",
                        "The file %1 holds %2 bytes; the grid holds %3"};

QColor colour_of(memory::ZoneKind kind) {
    switch (kind) {
        case memory::ZoneKind::Fixed:
            return {0xDD, 0xDD, 0xDD};
        case memory::ZoneKind::Secret:
            return {0xF6, 0xD5, 0x98};
        case memory::ZoneKind::Counter:
            return {0xF2, 0xAD, 0xAD};
        case memory::ZoneKind::Data:
            return {0xC4, 0xE6, 0xC4};
        case memory::ZoneKind::Config:
            return {0xC2, 0xD8, 0xF0};
    }
    return {0xFF, 0xFF, 0xFF};
}

}  // namespace

MemoryPage::MemoryPage(Shell& shell, const Pair& group_title, const Pair& tab, int columns,
                       QWidget* parent)
    : Page(shell, parent), tab_(tab), columns_(columns) {
    group_ = texted(new QGroupBox(tr_(group_title)), group_title);
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group_);

    auto* row = new QHBoxLayout(group_);
    // Narrow margins leave the card map room for its labels at 1280 px.
    row->setContentsMargins(4, 4, 4, 4);
    auto* inputs = new QVBoxLayout;
    form_ = new QGridLayout;
    form_->setVerticalSpacing(2);
    buttons_ = new QGridLayout;
    buttons_->setVerticalSpacing(2);
    inputs->addLayout(form_);
    inputs->addSpacing(6);
    inputs->addLayout(buttons_);
    inputs->addStretch();
    row->addLayout(inputs, 1);

    // The grid, and the counters decoded from its last read below it.
    auto* middle = new QVBoxLayout;
    grid_ = new vemo::ui::HexGrid(16, columns_);
    grid_->setObjectName(QStringLiteral("grid"));
    // Cells just wide enough for two digits, so a page fits beside the record.
    const int cell = grid_->fontMetrics().horizontalAdvance(QStringLiteral("DD")) + 6;
    grid_->horizontalHeader()->setMinimumSectionSize(cell);
    grid_->horizontalHeader()->setDefaultSectionSize(cell);
    const int line = grid_->fontMetrics().height() + 2;
    grid_->verticalHeader()->setMinimumSectionSize(line);
    grid_->verticalHeader()->setDefaultSectionSize(line);
    grid_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid_->installEventFilter(this);
    middle->addWidget(grid_);
    attempts_ = new QPlainTextEdit;
    attempts_->setReadOnly(true);
    attempts_->setObjectName(QStringLiteral("attempts"));
    attempts_label_ = caption(kAttempts, attempts_);
    middle->addWidget(attempts_label_);
    // Two whole lines; more scroll.
    attempts_->setFixedHeight(2 * attempts_->fontMetrics().lineSpacing() +
                              static_cast<int>(attempts_->document()->documentMargin()) +
                              2 * attempts_->frameWidth());
    middle->addWidget(attempts_);
    middle->addStretch();
    row->addLayout(middle);

    // The card map, and the grid's file buttons under it.
    auto* side = new QVBoxLayout;
    map_ = new vemo::ui::CardMap;
    map_->setObjectName(QStringLiteral("card map"));
    connect(map_, &vemo::ui::CardMap::zone_clicked, this, [this](int i) {
        zone_chosen(i);
        refresh_map();
    });
    side->addWidget(map_, 1);
    auto* files = new QHBoxLayout;
    save_ = texted(new QPushButton(tr_(kSaveAs)), kSaveAs);
    load_ = texted(new QPushButton(tr_(kLoad)), kLoad);
    save_->setObjectName(QStringLiteral("save as"));
    load_->setObjectName(QStringLiteral("load"));
    connect(save_, &QPushButton::clicked, this, &MemoryPage::save_grid);
    connect(load_, &QPushButton::clicked, this, &MemoryPage::load_grid);
    files->addWidget(save_);
    files->addWidget(load_);
    side->addLayout(files);
    row->addLayout(side);
}

void MemoryPage::finish() {
    // A chip without attempts counters has nothing to decode.
    attempts_label_->setVisible(!counters().empty());
    attempts_->setVisible(!counters().empty());
    language_changed(shell_.lang());
}

QLineEdit* MemoryPage::hex_box(const Pair& text, const QString& default_text, const char* id) {
    auto* box = new QLineEdit(default_text);
    box->setObjectName(QString::fromLatin1(id));
    const int r = form_->rowCount();
    form_->addWidget(caption(text, box), r, 0);
    form_->addWidget(box, r, 1);
    watch(box);
    return box;
}

QComboBox* MemoryPage::list(const Pair& text, const char* id, bool wide) {
    // As wide as the form allows: a long item is cut with "…" and whole in its tool tip.
    auto* l = new vemo::ui::ElidingComboBox;
    l->setObjectName(QString::fromLatin1(id));
    const int r = form_->rowCount();
    if (wide) {
        form_->addWidget(caption(text, l), r, 0, 1, 2);
        form_->addWidget(l, r + 1, 0, 1, 2);
    } else {
        form_->addWidget(caption(text, l), r, 0);
        form_->addWidget(l, r, 1);
    }
    sending_control(l);
    watch(l);
    return l;
}

void MemoryPage::add_to_form(QWidget* widget) {
    form_->addWidget(widget, form_->rowCount(), 0, 1, 2);
}

void MemoryPage::output_row(const Pair& text, const std::vector<QWidget*>& widgets) {
    const int r = form_->rowCount();
    // The caption leads to the first box (the others may have labels of their own).
    QWidget* first = widgets.front();
    for (QWidget* w : widgets)
        if (!qobject_cast<QLabel*>(w)) {
            first = w;
            break;
        }
    form_->addWidget(caption(text, first), r, 0);
    auto* cells = new QHBoxLayout;
    for (QWidget* w : widgets)
        cells->addWidget(w);
    form_->addLayout(cells, r, 1);
}

QPushButton* MemoryPage::button(const Pair& caption,
                                std::function<void(const QAbstractButton*)> handler, const char* id,
                                bool wide) {
    QPushButton* b = sending_button(caption, std::move(handler));
    b->setObjectName(QString::fromLatin1(id));
    if (wide) {
        button_slot_ += button_slot_ % 2;
        buttons_->addWidget(b, button_slot_ / 2, 0, 1, 2);
        button_slot_ += 2;
    } else {
        buttons_->addWidget(b, button_slot_ / 2, button_slot_ % 2);
        ++button_slot_;
    }
    return b;
}

void MemoryPage::watch(QLineEdit* box) {
    connect(box, &QLineEdit::textChanged, this, &MemoryPage::refresh_map);
}

void MemoryPage::watch(QComboBox* l) {
    connect(l, &QComboBox::currentIndexChanged, this, &MemoryPage::refresh_map);
}

void MemoryPage::refresh_map() {
    const auto [start, length] = current_range();
    map_->set_range(start, length);
}

void MemoryPage::language_changed(Lang lang) {
    fill_lists(lang);
    // A list shows its default item whole; a longer one is cut with "…" where room is short.
    for (auto* l : group_->findChildren<vemo::ui::ElidingComboBox*>())
        l->keep_whole(l->currentText());
    rebuild_map();
    // The decoded counters follow the language too.
    attempts_->setPlainText(attempts_read_.report(counters(), lang));
}

void MemoryPage::rebuild_map() {
    std::vector<vemo::ui::CardMap::Zone> zones;
    for (const memory::Zone& z : map_zones()) {
        const QString range = z.length <= 1 ? hex4(z.start)
                                            : QStringLiteral("%1-%2").arg(
                                                  hex4(z.start), hex4(z.start + z.length - 1));
        // A zone without a name is labelled by its range.
        const QString name = *z.name.en ? tr_(z.name) : tr_(map_unit()) + range;
        zones.push_back(
            {name, name + QStringLiteral("\n") + range, z.start, z.length, colour_of(z.kind)});
    }
    map_->set_zones(std::move(zones));
    refresh_map();
}

// ---- Grid -------------------------------------------------------------------------------------

QString MemoryPage::cell(int index) const {
    const QTableWidgetItem* item = grid_->cell(index);
    return item ? item->text() : QString();
}

void MemoryPage::set_cell(int index, const QString& text) {
    const int row = index / columns_;
    const int column = index % columns_;
    if (row >= grid_->rowCount()) return;
    QTableWidgetItem* item = grid_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(row, column, item);
    }
    item->setText(text);
}

Bytes MemoryPage::grid_bytes(int count) const {
    Bytes out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QString text = cell(i);
        out.push_back(hex_pair_to_byte(text));
    }
    return out;
}

void MemoryPage::clear_grid() {
    grid_->clear_cells();
}

void MemoryPage::show_bytes(const Bytes& bytes) {
    const int n = std::min(static_cast<int>(bytes.size()), grid_->cell_count());
    for (int i = 0; i < n; ++i)
        set_cell(i, hex2(bytes[static_cast<std::size_t>(i)]));
}

QString MemoryPage::hex2(int value) {
    return QString::asprintf("%02X", value & 0xFF);
}

QString MemoryPage::hex4(int value) {
    return QString::asprintf("%04X", value & 0xFFFF);
}

bool MemoryPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_ || event->type() != QEvent::KeyPress)
        return Page::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int row = grid_->currentRow(), column = grid_->currentColumn();
    if (row < 0 || column < 0) return false;
    const int index = row * columns_ + column;
    if (key->key() == Qt::Key_Backspace) {
        set_cell(index, QString());
        if (index > 0) grid_->setCurrentCell((index - 1) / columns_, (index - 1) % columns_);
        return true;
    }
    const QString typed = key->text().toUpper();
    const bool digit = typed.size() == 1 && memory::all_hex(typed) &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!digit) return false;  // navigation, copy and paste, and the beep for other keys
    const QString now = cell(index);
    const QString text = now.size() >= 2 ? typed : now + typed;
    set_cell(index, text);
    if (text.size() == 2) {
        const int next = (index + 1) % grid_->cell_count();
        grid_->setCurrentCell(next / columns_, next % columns_);
    }
    return true;
}

// ---- Files ------------------------------------------------------------------------------------

bool MemoryPage::save_grid_to(const QString& path) {
    int used = 0;
    for (int i = 0; i < grid_->cell_count(); ++i)
        if (!cell(i).isEmpty()) used = i + 1;
    const QByteArray content =
        memory::grid_file(grid_bytes(used), memory::format_for(path), columns_);
    QString why;
    if (!save_file(path, content, &why)) {
        shell_.error_box(tr_(kWriteFailed).arg(path, why));
        return false;
    }
    return true;
}

bool MemoryPage::load_grid_from(const QString& path) {
    QFile f(path);
    const int capacity = grid_->cell_count();
    // A file far larger than the grid is refused without reading it whole.
    const qint64 limit = static_cast<qint64>(capacity) * 4 + 4096;
    if (QString why; !open_for_reading(f, path, &why)) {
        shell_.error_box(tr_(kReadFailed).arg(path, why));
        return false;
    }
    const QByteArray content = f.read(limit + 1);
    if (content.size() > limit) {
        shell_.error_box(tr_(kTooLong).arg(path).arg(f.size()).arg(capacity));
        return false;
    }
    const memory::ParsedGrid parsed =
        memory::parse_grid_file(content, memory::format_for(path), capacity);
    using P = memory::ParsedGrid::Problem;
    switch (parsed.problem) {
        case P::NotHex:
            shell_.error_box(tr_(kNotHex).arg(path).arg(parsed.where + 1));
            return false;
        case P::OddDigits:
            shell_.error_box(tr_(kOddDigits).arg(path).arg(parsed.where + 1));
            return false;
        case P::TooLong:
            shell_.error_box(tr_(kTooLong).arg(path).arg(parsed.where).arg(capacity));
            return false;
        case P::None:
            break;
    }
    clear_grid();
    show_bytes(parsed.bytes);
    return true;
}

void MemoryPage::save_grid() {
    QFileDialog dialog(this, tr_(kSaveTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({tr_(kBinaryFilter), tr_(kHexFilter)});
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, this](const QString& f) {
        dialog.setDefaultSuffix(f == tr_(kHexFilter) ? QStringLiteral("txt")
                                                     : QStringLiteral("bin"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    save_grid_to(dialog.selectedFiles().constFirst());
}

void MemoryPage::load_grid() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr_(kLoadTitle), QString(),
                                     tr_(kBinaryFilter) + QStringLiteral(";;") + tr_(kHexFilter) +
                                         QStringLiteral(";;") + tr_(kAnyFilter));
    if (!path.isEmpty()) load_grid_from(path);
}

// ---- Checks and commands ----------------------------------------------------------------------

void MemoryPage::refuse(const Pair& message) {
    shell_.error_box(tr_(message));
}

int MemoryPage::choice(const QComboBox* l, int count, const Pair& none, const Pair& wrong) {
    const int i = l->currentIndex();
    if (i >= 0 && i < count) return i;
    refuse(i < 0 ? none : wrong);
    return -1;
}

bool MemoryPage::exact_length(QLineEdit* box, int length, const Pair& message,
                              const QString& reset_to) {
    if (box->text().size() == length) return true;
    refuse(message);
    box->setText(reset_to);
    return false;
}

bool MemoryPage::confirm_irreversible(const QString& what) {
    return shell_.reporter().confirm(tr_(kConfirmTitle), tr_(kConfirmText).arg(what));
}

void MemoryPage::read(const QAbstractButton* b, int start, int shown, ReadCall call,
                      const Pair& success, Box box, std::function<void(const Bytes&)> also) {
    clear_grid();
    // Room for any read of these chips: a 264-byte page, or at least four bytes.
    auto data = std::make_shared<Bytes>(1024, 0);
    send(
        b,
        [call = std::move(call), data](const Link& l, char* rec) {
            return call(l, rec, data->data());
        },
        success,
        [this, data, start, shown, success, box, also = std::move(also)] {
            const Bytes got(data->begin(), data->begin() + shown);
            show_bytes(got);
            show_attempts(start, got);
            if (also) also(got);
            if (box == Box::Shown) shell_.information_box(tr_(success));
        });
}

void MemoryPage::write(const QAbstractButton* b, int count,
                       std::function<int(const Link&, char*, const std::uint8_t*)> call,
                       const Pair& success, std::function<void(const Bytes&)> also) {
    auto bytes = std::make_shared<Bytes>(grid_bytes(count));
    // Never hand the driver an empty vector's null pointer.
    if (bytes->empty()) bytes->reserve(1);
    send(
        b,
        [call = std::move(call), bytes](const Link& l, char* rec) {
            return call(l, rec, bytes->data());
        },
        success,
        [this, bytes, success, also = std::move(also)] {
            if (also) also(*bytes);
            shell_.information_box(tr_(success));
        });
}

void MemoryPage::plain(const QAbstractButton* b, PlainCall call, const Pair& success, Box box,
                       std::function<void()> also) {
    send(b, std::move(call), success, [this, success, box, also = std::move(also)] {
        if (also) also();
        if (box == Box::Shown) shell_.information_box(tr_(success));
    });
}

void MemoryPage::show_attempts(int start, const Bytes& data) {
    attempts_read_.read(counters(), start, data, QTime::currentTime());
    attempts_->setPlainText(attempts_read_.report(counters(), shell_.lang()));
}

}  // namespace vemo::demo
