#include "at24xx_page.h"

#include <QComboBox>
#include <QLineEdit>

#include "memory_texts.h"

namespace vemo::demo {
namespace {

using namespace memory_text;

constexpr Pair kGroup{"卡片信息(AT24XX)", "Card Information(AT24XX)"};
constexpr Pair kTab{"AT24xx", "AT24xx"};
constexpr Pair kCardType{"卡片类型", "Card Type"};
constexpr const char* kTypes[7] = {"AT24C01", "AT24C02", "AT24C04", "AT24C08",
                                   "AT24C16", "AT24C32", "AT24C64"};
constexpr int kSizes[7] = {128, 256, 512, 1024, 2048, 4096, 8192};

constexpr Pair kReadOk = VEMO_MEMORY_OK("At24 系列卡读数据成功", "At24 series card Read data");
constexpr Pair kWriteOk = VEMO_MEMORY_OK("At24 系列卡写数据成功", "At24 series card Write data");

constexpr Pair kAddressWrongAt24{
    kAddressWrong.zh,
    "Input wrong data in \"Address\" EditBox\r\n\r\nPlease input data (hexadeimal "
    "number)\r\n\r\nFor example: 000A"};
constexpr const char* kTypeErrorTitle = "Errror";
constexpr Pair kNoType{"错误的At24系列的卡片类型", "Wrong At24 series card type"};
constexpr Pair kWrongType{"错误的At24系列的卡片参数", "Wrong At24 series card type parameter"};

constexpr std::uint8_t kFirstCode = 0x30, kLastCode = 0x36;
// The map shows the memory in blocks of at most this many bytes.
constexpr int kBlock = 0x100;

}  // namespace

At24xxPage::At24xxPage(Shell& shell, QWidget* parent)
    : MemoryPage(shell, kGroup, kTab, 16, parent) {
    type_ = list(kCardType, "1001");
    address_ = hex_box(kAddress, QStringLiteral("0000"), "1179");
    length_ = hex_box(kLength, QStringLiteral("80"), "1180");
    for (const char* t : kTypes)
        type_->addItem(QString::fromLatin1(t));
    type_->setCurrentIndex(0);
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { rebuild_map(); });
    button(kReadData, &At24xxPage::read_data, "1172");
    button(kWriteData, &At24xxPage::write_data, "1173");
    finish();
}

void At24xxPage::card_detected(std::uint8_t type_code) {
    if (type_code >= kFirstCode && type_code <= kLastCode)
        type_->setCurrentIndex(type_code - kFirstCode);
}

void At24xxPage::fill_lists(Lang) {
    // The type names are the same in both languages: the list keeps its choice.
}

std::vector<memory::Zone> At24xxPage::map_zones() const {
    const int type = type_->currentIndex();
    const int size = kSizes[type >= 0 && type < 7 ? type : 0];
    std::vector<memory::Zone> out;
    const int block = std::min(size, kBlock);
    for (int start = 0; start < size; start += block)
        out.push_back({{"", ""}, start, block, memory::ZoneKind::Data});
    return out;
}

std::pair<int, int> At24xxPage::current_range() const {
    if (address_->text().size() != 4 || length_->text().size() != 2) return {0, 0};
    return {memory::hex_address(address_->text()), memory::hex_bytes(length_->text(), 1)[0]};
}

void At24xxPage::zone_chosen(int index) {
    const auto zones = map_zones();
    if (index < 0 || index >= static_cast<int>(zones.size())) return;
    address_->setText(hex4(zones[static_cast<std::size_t>(index)].start));
    length_->setText(hex2(std::min(zones[static_cast<std::size_t>(index)].length, 0xFF)));
}

bool At24xxPage::inputs(unsigned char& type, int& address, int& length) {
    const QString a = address_->text();
    if (a.size() != 4 || !memory::all_hex(a)) {
        refuse(kAddressWrongAt24);
        address_->setText(QStringLiteral("0000"));
        return false;
    }
    const QString n = length_->text();
    if (n.size() != 2 || !memory::all_hex(n)) {
        refuse(kLengthWrong);
        length_->setText(QStringLiteral("80"));
        return false;
    }
    const int t = type_->currentIndex();
    if (t < 0 || t > 6) {
        shell_.reporter().box(BoxIcon::Error, QString::fromLatin1(kTypeErrorTitle),
                              tr_(t < 0 ? kNoType : kWrongType));
        return false;
    }
    type = static_cast<unsigned char>('0' + t);
    address = memory::hex_address(a);
    length = memory::hex_bytes(n, 1)[0];
    return true;
}

void At24xxPage::read_data(const QAbstractButton* b) {
    unsigned char type = 0;
    int address = 0, length = 0;
    if (!inputs(type, address, length)) return;
    read(
        b, address, length,
        [type, address, length](const Link& l, char* rec, std::uint8_t* data) {
            return Vemo_AT24CXXRead(l.handle, l.use_addr, l.mac_addr, type, address, length, data,
                                    rec);
        },
        kReadOk, Box::Shown);
}

void At24xxPage::write_data(const QAbstractButton* b) {
    unsigned char type = 0;
    int address = 0, length = 0;
    if (!inputs(type, address, length)) return;
    write(
        b, length,
        [type, address, length](const Link& l, char* rec, const std::uint8_t* data) {
            return Vemo_AT24CXXWrite(l.handle, l.use_addr, l.mac_addr, type, address, length, data,
                                     rec);
        },
        kWriteOk);
}

}  // namespace vemo::demo
