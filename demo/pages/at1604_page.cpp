#include "at1604_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <cstring>

#include "memory_texts.h"

namespace vemo::demo {
namespace {

using namespace memory_text;

constexpr Pair kGroup{"卡片信息(AT1604)", "Card Information(AT1604)"};
constexpr Pair kTab{"AT1604", "AT1604"};
constexpr Pair kCardType{"AT88SC1604卡片类型", "AT88SC1604 Card Type"};
constexpr Pair kUnequal{"不等分区卡", "Unaverage Storage Area"};
constexpr Pair kEqual{"等分区卡", "Average Storage Area"};
constexpr Pair kStorageArea{"存储区", "Storage Area"};
constexpr Pair kWorkMode{"工作模式", "Work Mode"};
constexpr Pair kSetMode{"设置模式", "Set Work Mode"};

constexpr Pair kPasswordTypes[9] = {
    {"主密码", "Main PSW"},
    {"一区密码", "Zone 1 PSW"},
    {"一区擦密码", "Zone 1 Erase PSW"},
    {"二区密码", "Zone 2 PSW"},
    {"二区擦密码", "Zone 2 Erase PSW"},
    {"三区密码", "Zone 3 PSW"},
    {"三区擦密码", "Zone 3 Erase PSW"},
    {"四区密码", "Zone 4 PSW"},
    {"四区擦密码", "Zone 4 Erase PSW"},
};
constexpr int kDefaultArea = 9;  // App Zone 1

constexpr Pair kResetOk = VEMO_MEMORY_OK("AT88SC1604 卡复位操作成功", "AT88SC1604 card reset");
constexpr Pair kVerifyOk =
    VEMO_MEMORY_OK("AT88SC1604 卡验证密码操作成功", "AT88SC1604 Verify password");
constexpr Pair kReadOk = VEMO_MEMORY_OK("AT88SC1604 卡 读数据成功", "AT88SC1604 Card Read Data");
constexpr Pair kEraseOk = VEMO_MEMORY_OK("AT88SC1604卡 擦数据成功", "AT88SC1604 Card Erase Data");
constexpr Pair kWriteOk = VEMO_MEMORY_OK("AT88SC1604卡写数据成功", "AT88SC1604 Card Write Data");
constexpr Pair kModifyOk =
    VEMO_MEMORY_OK("AT88SC1604 卡修改密码操作成功", "AT88SC1604 Modify password");
constexpr Pair kModeOk =
    VEMO_MEMORY_OK("AT88SC1604 卡个人化操作成功", "AT88SC1604 card Personalize");

constexpr Pair kNoPasswordType{"不能得到密码类型", "Cann't get Password Type"};
constexpr Pair kWrongPasswordType{"错误的密码类型", "Wrong Password Type"};
constexpr Pair kNoMode{"不能得到模式类型", "Cann't get Mode Type"};
constexpr Pair kWrongMode{"错误的模式类型", "Wrong Mode Type"};
constexpr Pair kRealPersonalisation{
    "真个人化: 卡片将永久进入安全级别2, 发行者区从此固定, 不能恢复",
    "Real Personalize: the card goes to security level 2 for good; the issuer zone is fixed "
    "and cannot be changed again"};

constexpr int kSize = 0x800;
constexpr std::uint8_t kUnequalCode = 0x39, kEqualCode = 0x3F;

}  // namespace

At1604Page::At1604Page(Shell& shell, QWidget* parent)
    : MemoryPage(shell, kGroup, kTab, 16, parent) {
    auto* layout_group = texted(new QGroupBox(tr_(kCardType)), kCardType);
    layout_group->setObjectName(QStringLiteral("1268"));
    unequal_ = texted(new QRadioButton(tr_(kUnequal)), kUnequal);
    equal_button_ = texted(new QRadioButton(tr_(kEqual)), kEqual);
    unequal_->setObjectName(QStringLiteral("1023"));
    equal_button_->setObjectName(QStringLiteral("1024"));
    auto* radios = new QButtonGroup(this);
    radios->addButton(unequal_);
    radios->addButton(equal_button_);
    auto* rl = new QVBoxLayout(layout_group);
    rl->addWidget(unequal_);
    rl->addWidget(equal_button_);
    unequal_->setChecked(true);
    connect(unequal_, &QRadioButton::clicked, this, [this] { set_equal_zones(false); });
    connect(equal_button_, &QRadioButton::clicked, this, [this] { set_equal_zones(true); });
    add_to_form(layout_group);

    areas_ = list(kStorageArea, "1001");
    address_ = hex_box(kAddress, QStringLiteral("001B"), "1257");
    length_ = hex_box(kLength, QStringLiteral("80"), "1258");
    password_type_ = list(kPasswordType, "1260");
    password_ = hex_box(kPassword, QStringLiteral("3C5A"), "1259");
    mode_ = list(kWorkMode, "1261", true);
    connect(areas_, &QComboBox::activated, this, &At1604Page::area_chosen);

    button(kReset, &At1604Page::reset_card, "1235");
    button(kReadData, &At1604Page::read_data, "1236");
    button(kEraseData, &At1604Page::erase_data, "1237");
    button(kWriteData, &At1604Page::write_data, "1238");
    button(kVerifyPassword, &At1604Page::verify_password, "1239");
    button(kModifyPassword, &At1604Page::modify_password, "1240");
    button(kSetMode, &At1604Page::set_work_mode, "1241");
    finish();
}

void At1604Page::card_detected(std::uint8_t type_code) {
    if (type_code == kUnequalCode) set_equal_zones(false);
    if (type_code == kEqualCode) set_equal_zones(true);
}

void At1604Page::set_equal_zones(bool equal) {
    equal_ = equal;
    (equal ? equal_button_ : unequal_)->setChecked(true);
    // Another layout is another list: the boxes follow its default item.
    fill_areas(shell_.lang());
    area_chosen(kDefaultArea);
    rebuild_map();
}

int At1604Page::fill_areas(Lang lang) {
    const int before = areas_->currentIndex();
    const auto areas = vemo::texts::at88sc1604_areas(equal_);
    areas_->clear();
    for (std::size_t i = 0; i < areas.count; ++i)
        areas_->addItem(QString::fromUtf8(areas.areas[i].name.in(lang)));
    areas_->setCurrentIndex(kDefaultArea);
    return before;
}

void At1604Page::fill_lists(Lang lang) {
    // The layout flag outlives the language: the list is rebuilt from it and its button checked.
    // A list that comes back to its default item takes that item's address and length with it.
    (equal_ ? equal_button_ : unequal_)->setChecked(true);
    if (fill_areas(lang) != kDefaultArea) area_chosen(kDefaultArea);
    password_type_->clear();
    for (const Pair& p : kPasswordTypes)
        password_type_->addItem(QString::fromUtf8(p.in(lang)));
    password_type_->setCurrentIndex(0);
    mode_->clear();
    for (const Pair& p : kModes)
        mode_->addItem(QString::fromUtf8(p.in(lang)));
    mode_->setCurrentIndex(0);
}

std::vector<memory::Zone> At1604Page::map_zones() const {
    return memory::zones_of(vemo::texts::at88sc1604_areas(equal_), kSize);
}

std::vector<memory::Counter> At1604Page::counters() const {
    // Every counting area of the layout is one counter of eight attempts, named by the password
    // it counts: the main password, or zone n's password (2n - 1) or erase password (2n).
    std::vector<memory::Counter> out;
    for (const memory::Zone& z : map_zones()) {
        if (z.kind != memory::ZoneKind::Counter) continue;
        const char* zone = std::strstr(z.name.en, "Zone ");
        const int n = zone ? zone[5] - '0' : 0;
        const int index = n == 0 ? 0 : 2 * n - 1 + (std::strstr(z.name.en, "Erase") ? 1 : 0);
        out.push_back({kPasswordTypes[index], z.start, 8});
    }
    return out;
}

std::pair<int, int> At1604Page::current_range() const {
    if (address_->text().size() != 4 || length_->text().size() != 2) return {0, 0};
    return {memory::hex_address(address_->text()), memory::hex_bytes(length_->text(), 1)[0]};
}

void At1604Page::zone_chosen(int index) {
    if (index < 0 || index >= areas_->count()) return;
    areas_->setCurrentIndex(index);
    area_chosen(index);
}

void At1604Page::area_chosen(int index) {
    const auto areas = vemo::texts::at88sc1604_areas(equal_);
    if (index < 0 || static_cast<std::size_t>(index) >= areas.count) return;
    address_->setText(QString::fromLatin1(areas.areas[index].address));
    length_->setText(QString::fromLatin1(areas.areas[index].length));
}

bool At1604Page::address_and_length() {
    return exact_length(address_, 4, kAddressWrong, QStringLiteral("0000")) &&
           exact_length(length_, 2, kLengthWrong, QStringLiteral("80"));
}

bool At1604Page::password_inputs(unsigned char& type, memory::Bytes& password) {
    const int i = choice(password_type_, 9, kNoPasswordType, kWrongPasswordType);
    if (i < 0) return false;
    if (!exact_length(password_, 4, kPasswordWrong, QStringLiteral("3C5A"))) return false;
    type = static_cast<unsigned char>('0' + i);
    password = memory::hex_bytes(password_->text(), 2);
    return true;
}

void At1604Page::reset_card(const QAbstractButton* b) {
    plain(
        b,
        [](const Link& l, char* rec) {
            return Vemo_AT88SC1604Reset(l.handle, l.use_addr, l.mac_addr, rec);
        },
        kResetOk);
}

void At1604Page::read_data(const QAbstractButton* b) {
    if (!address_and_length()) return;
    const int address = memory::hex_address(address_->text());
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    read(
        b, address, length,
        [address, length](const Link& l, char* rec, std::uint8_t* data) {
            return Vemo_AT88SC1604Read(l.handle, l.use_addr, l.mac_addr, address, length, data,
                                       rec);
        },
        kReadOk, Box::Shown);
}

void At1604Page::erase_data(const QAbstractButton* b) {
    if (!address_and_length()) return;
    const int address = memory::hex_address(address_->text());
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    plain(
        b,
        [address, length](const Link& l, char* rec) {
            return Vemo_AT88SC1604Erasure(l.handle, l.use_addr, l.mac_addr, address, length, rec);
        },
        kEraseOk, Box::Shown, [this] { clear_grid(); });
}

void At1604Page::write_data(const QAbstractButton* b) {
    if (!address_and_length()) return;
    const int address = memory::hex_address(address_->text());
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    write(
        b, length,
        [address, length](const Link& l, char* rec, const std::uint8_t* data) {
            return Vemo_AT88SC1604Write(l.handle, l.use_addr, l.mac_addr, address, length, data,
                                        rec);
        },
        kWriteOk);
}

void At1604Page::verify_password(const QAbstractButton* b) {
    unsigned char type = 0;
    memory::Bytes password;
    if (!password_inputs(type, password)) return;
    plain(
        b,
        [type, password](const Link& l, char* rec) {
            return Vemo_AT88SC1604VerifyPWD(l.handle, l.use_addr, l.mac_addr, type, password.data(),
                                            rec);
        },
        kVerifyOk);
}

void At1604Page::modify_password(const QAbstractButton* b) {
    unsigned char type = 0;
    memory::Bytes password;
    if (!password_inputs(type, password)) return;
    plain(
        b,
        [type, password](const Link& l, char* rec) {
            return Vemo_AT88SC1604WritePWD(l.handle, l.use_addr, l.mac_addr, type, password.data(),
                                           rec);
        },
        kModifyOk);
}

void At1604Page::set_work_mode(const QAbstractButton* b) {
    const int mode = choice(mode_, 3, kNoMode, kWrongMode);
    if (mode < 0) return;
    if (mode == 2 && !confirm_irreversible(tr_(kRealPersonalisation))) return;
    const unsigned char code = static_cast<unsigned char>('0' + mode);
    plain(
        b,
        [code](const Link& l, char* rec) {
            return Vemo_AT88SC1604Personalization(l.handle, l.use_addr, l.mac_addr, code, rec);
        },
        kModeOk);
}

}  // namespace vemo::demo
