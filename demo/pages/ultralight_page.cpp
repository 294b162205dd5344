#include "ultralight_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <array>
#include <memory>

#include "hex_text.h"
#include "ui/hex_grid.h"

namespace vemo::demo {
namespace {

constexpr Pair kDetect{"寻卡", "Detect Card"};
constexpr Pair kHalt{"停机", "Halt"};
constexpr Pair kSerial{"读序列号", "Read SN"};
constexpr Pair kRead{"读当前扇区数据", "Read Current Sector"};
constexpr Pair kWrite{"写当前扇区数据", "Write Current Sector"};
constexpr Pair kSerialLabel{"序列号", "Serial No."};
constexpr Pair kSectorLabel{"扇区", "Sector"};
constexpr Pair kCardGroup{"卡片操作", "Card"};

constexpr Pair kDetectOk{"UL卡寻卡成功", "\"UL Card detect card\"  command executed successfully"};
constexpr Pair kHaltOk{"UL卡停机成功", "\"UL Card Halt\"  command executed successfully"};
constexpr Pair kSerialOk{"UL卡读序列号成功", "\"UL Card Read SN\"  command executed successfully"};
constexpr Pair kReadOk{"UL卡读当前块数据成功",
                       "\"UL Card Read current Block data\"  command executed successfully"};
constexpr Pair kWriteOk{"Ul卡写当前块数据成功",
                        "\"Ul Card Write current Block data\"  command executed successfully"};

constexpr Pair kGridCaption{"Utral Light 卡片: %1扇区的数据", "Utral Light Card: %1 Sector's data"};
constexpr Pair kSectorCaption{"(当前扇区: %1 扇区)", "(Current Block: %1 Sector)"};
constexpr Pair kNoSector{"不能得到扇区的序号", "Cann't get the sector Address"};
constexpr Pair kBadCell{
    "第%1列的单元格不是2个十六进制数字\r\n\r\n请在每个单元格中输入2个十六进制数字",
    "The cell in column %1 does not hold 2 hexadecimal digits\r\n\r\n"
    "Please input 2 hexadecimal digits in every cell"};

}  // namespace

UltralightPage::UltralightPage(Shell& shell, QWidget* parent) : Page(shell, parent) {
    auto plain = [this](const Pair& caption,
                        int (*call)(VemoHandle, unsigned char, unsigned char, char*),
                        const Pair& success) {
        return sending_button(caption, [this, call, success](const QAbstractButton* b) {
            run_and_inform(
                b,
                [call](const Link& l, char* rec) {
                    return call(l.handle, l.use_addr, l.mac_addr, rec);
                },
                success);
        });
    };

    grid_ = new vemo::ui::HexGrid(1, 16);
    named(grid_, "1324");
    grid_->verticalHeader()->hide();
    grid_caption_ = new QLabel;
    grid_caption_->setBuddy(grid_);
    sector_caption_ = new QLabel;
    serial_ = new QLineEdit;
    named(serial_, "1327");
    serial_->setReadOnly(true);
    serial_->setMinimumWidth(serial_->fontMetrics().horizontalAdvance(
                                 QStringLiteral("0x04 0xA2 0x3B 0x5C 0x6D 0x7E 0x80")) +
                             16);
    sector_ = new QComboBox;
    named(sector_, "1332");
    for (int i = 0; i < 16; ++i)
        sector_->addItem(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper());
    sector_->setCurrentIndex(0);
    sending_control(sector_);
    connect(sector_, &QComboBox::currentIndexChanged, this,
            [this] { language_changed(shell_.lang()); });

    auto* detect = named(plain(kDetect, Vemo_ULDetectCard, kDetectOk), "1325");
    auto* halt = named(plain(kHalt, Vemo_ULHalt, kHaltOk), "1326");
    auto* serial = named(
        sending_button(
            kSerial,
            [this](const QAbstractButton* b) {
                auto id = std::make_shared<std::array<unsigned char, 10>>();
                run_and_inform(
                    b,
                    [id](const Link& l, char* rec) {
                        return Vemo_ULGetCardID(l.handle, l.use_addr, l.mac_addr, id->data(), rec);
                    },
                    kSerialOk,
                    [this, id] {
                        serial_->setText(
                            hex_text(QByteArray(reinterpret_cast<const char*>(id->data()), 7),
                                     QStringLiteral(" "), QStringLiteral("0x"))
                                .trimmed());
                    });
            }),
        "1329");
    auto* read =
        named(sending_button(kRead, [this](const QAbstractButton* b) { read_sector(b); }), "1333");
    auto* write = named(
        sending_button(kWrite, [this](const QAbstractButton* b) { write_sector(b); }), "1334");

    auto* card = texted(new QGroupBox(tr_(kCardGroup)), kCardGroup);
    auto* cl = new QGridLayout(card);
    cl->addWidget(detect, 0, 0);
    cl->addWidget(halt, 0, 1);
    cl->addWidget(serial, 1, 0);
    cl->addWidget(serial_, 1, 1, 1, 2);
    cl->addWidget(texted(new QLabel(tr_(kSerialLabel)), kSerialLabel), 2, 0);

    auto* sector = new QGroupBox;
    auto* sl = new QGridLayout(sector);
    sl->addWidget(sector_caption_, 0, 0, 1, 3);
    sl->addWidget(caption(kSectorLabel, sector_), 1, 0);
    sl->addWidget(sector_, 1, 1);
    sl->addWidget(read, 2, 0, 1, 2);
    sl->addWidget(write, 2, 2);

    auto* top = new QVBoxLayout(body());
    top->addWidget(grid_caption_);
    top->addWidget(grid_);
    auto* row = new QHBoxLayout;
    row->addWidget(card);
    row->addWidget(sector);
    row->addStretch();
    top->addLayout(row);
    top->addStretch();
    language_changed(shell.lang());
}

void UltralightPage::language_changed(Lang) {
    const QString s = sector_->currentText();
    grid_caption_->setText(tr_(kGridCaption).arg(s));
    sector_caption_->setText(tr_(kSectorCaption).arg(s));
}

void UltralightPage::run_and_inform(const QAbstractButton* b, LibraryCall call, const Pair& success,
                                    std::function<void()> fill) {
    send(b, std::move(call), success, [this, success, fill = std::move(fill)] {
        if (fill) fill();
        shell_.information_box(tr_(success));
    });
}

void UltralightPage::read_sector(const QAbstractButton* b) {
    if (sector_->currentIndex() < 0) {
        shell_.error_box(tr_(kNoSector));
        return;
    }
    const auto page = static_cast<unsigned char>(sector_->currentIndex());
    auto data = std::make_shared<std::array<unsigned char, 16>>();
    run_and_inform(
        b,
        [page, data](const Link& l, char* rec) {
            return Vemo_ULReadBlock(l.handle, l.use_addr, l.mac_addr, page, data->data(), rec);
        },
        kReadOk,
        [this, data] {
            grid_->clear_cells();
            grid_->set_bytes(0, QByteArray(reinterpret_cast<const char*>(data->data()), 16));
        });
}

void UltralightPage::write_sector(const QAbstractButton* b) {
    if (sector_->currentIndex() < 0) {
        shell_.error_box(tr_(kNoSector));
        return;
    }
    const auto bytes = grid_->bytes(0, 16);
    if (!bytes) {
        shell_.error_box(tr_(kBadCell).arg(grid_->first_bad_cell()));
        return;
    }
    const auto page = static_cast<unsigned char>(sector_->currentIndex());
    run_and_inform(
        b,
        [page, data = *bytes](const Link& l, char* rec) {
            return Vemo_ULWriteBlock(l.handle, l.use_addr, l.mac_addr, page,
                                     reinterpret_cast<const unsigned char*>(data.constData()), rec);
        },
        kWriteOk);
}

}  // namespace vemo::demo
