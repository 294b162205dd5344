#include "at102_page.h"

#include <QComboBox>
#include <QLineEdit>

#include "memory_texts.h"

namespace vemo::demo {
namespace {

using namespace memory_text;

constexpr Pair kGroup{"卡片信息(AT102)", "Card Information(AT102)"};
constexpr Pair kTab{"AT102", "AT102"};
constexpr Pair kStorageZone{"存储区", "Strorage Zone"};
constexpr Pair kStartAddress{"起始地址", "Start Addr"};
constexpr Pair kFuseStatus{"熔丝状态", "Fuse Status"};
constexpr Pair kEraseZone{"擦除区域", "Erase Zone"};
constexpr Pair kErasePassword{"擦除密码", "Erase Password"};
constexpr Pair kMode{"模式", "Mode"};
constexpr Pair kEraseApp{"擦应用区数据", "Erase App Zone"};
constexpr Pair kPersonalise{"个人化", "Personalized"};
constexpr Pair kDisableEc2{"EC2无效", "Disable EC2"};

constexpr Pair kPasswordTypes[3] = {
    {"主密码", "Main PSW"},
    {"一区擦密码", "Zone 1 Erase PSW"},
    {"二区擦密码", "Zone 2 Erase PSW"},
};
// Per password type: its default text and its length in characters.
constexpr const char* kPasswordDefaults[3] = {"3C5A", "3C5A69A5C3E1", "3C5A69A5"};
constexpr int kPasswordLengths[3] = {4, 12, 8};
constexpr Pair kFuses[2] = {{"未熔丝", "Unfused"}, {"已熔丝", "Fused"}};
constexpr Pair kEraseZones[2] = {{"应用区一", "App Zone 1"}, {"应用区二", "App Zone 2"}};
constexpr const char* kEraseDefaults[2] = {"A1B2C3D4E5F6", "2D4B6E81"};
constexpr int kEraseLengths[2] = {12, 8};
constexpr int kDefaultArea = 6;  // App Zone 1

constexpr Pair kResetOk = VEMO_MEMORY_OK("AT88SC102 卡复位操作成功", "AT88SC102 card reset");
constexpr Pair kVerifyOk =
    VEMO_MEMORY_OK("AT88SC102 卡验证密码操作成功", "AT88SC102 card Verify Password");
constexpr Pair kReadOk = VEMO_MEMORY_OK("AT88SC102 卡读数据成功", "AT88SC102 Card Read Data");
constexpr Pair kEraseOk = VEMO_MEMORY_OK("AT88SC102 卡擦数据成功", "AT88SC102 Card Erase Data");
constexpr Pair kEraseAppOk[2] = {
    VEMO_MEMORY_OK("AT88SC102 卡擦除应用区一成功", "AT88SC102 Card Erase Application zone 1 data"),
    VEMO_MEMORY_OK("AT88SC102 卡擦除应用区二成功", "AT88SC102 Card Erase Application zone 2 data"),
};
constexpr Pair kWriteOk = VEMO_MEMORY_OK("AT88SC102 卡写数据成功", "AT88SC102 Card Write Data");
constexpr Pair kModifyOk[3] = {
    VEMO_MEMORY_OK("AT88SC102 卡修改主密码成功", "AT88SC102 card Verify Main Password"),
    VEMO_MEMORY_OK("AT88SC102 卡修改一区擦密码成功", "AT88SC102 card Verify Zone 1 Erase Password"),
    VEMO_MEMORY_OK("AT88SC102 卡修改二区擦密码成功", "AT88SC102 card Verify Zone 2 Erase Password"),
};
constexpr Pair kModeOk = VEMO_MEMORY_OK("AT88SC102 卡设置模式成功", "AT88SC102 Set Work Mode");
constexpr Pair kEc2Ok = VEMO_MEMORY_OK("AT88SC102 卡EC2操作成功", "AT88SC102 EC2 Command");

constexpr Pair kVerifyPasswordWrong{
    "错误的密码数据\r\n\r\n请在\"密码\"文本框中输入2个十六进制数据\r\n\r\n例如: 4D2C",
    "Wrong Password data in  \"Password\"  TextBox \r\n\r\nPlease input 2 hexadecimal number in "
    "\"Password\" TextBox\r\n\r\nFor example: 3C5A"};
constexpr Pair kVerifyNeedsMain{"\"验证密码\"必须是主密码",
                                "\"Verify Password\"must be Main Password"};
constexpr Pair kModifyWrong[3] = {
    {"如果是修改\"主密码\"\r\n\r\n必须\"密码\"文本框中输入2个字节十六进制数据\r\n\r\n例如: 3C5A",
     "If \"Verify Password\" is \"Main Passwrod\",  \r\n\r\n\"Password\"  TextBox \r\n\r\nPlease "
     "input 2 hexadecimal number in \"Password\" TextBox\r\n\r\nFor example: 3C5A"},
    {"如果是修改\"一区擦密码\"\r\n\r\n必须\"密码\"文本框中输入6个字节十六进制数据\r\n\r\n例如: "
     "3C5A69A5C3E1",
     "If \"Verify Password\" is \"Zone 1 Erase Passwrod\",  \r\n\r\n\"Password\"  TextBox "
     "\r\n\r\nPlease input 6 hexadecimal number in \"Password\" TextBox\r\n\r\nFor example: "
     "3C5A69A5C3E1"},
    {"如果是修改\"二区擦密码\"\r\n\r\n必须\"密码\"文本框中输入4个字节十六进制数据\r\n\r\n例如: "
     "3C5A69A5",
     "If \"Verify Password\" is \"Zone 2 Erase Passwrod\",  \r\n\r\n\"Password\"  TextBox "
     "\r\n\r\nPlease input 4 hexadecimal number in \"Password\" TextBox\r\n\r\nFor example: "
     "3C5A69A5"},
};
constexpr Pair kEraseKeyWrong[2] = {
    {"如果是擦除\"应用区一\"\r\n\r\n必须\"擦除密码\"文本框中输入6个字节十六进制数据\r\n\r\n例如: "
     "A1B2C3D4E5F6",
     "If \"Erase Zone\" is \"App Zone 1\",  \r\n\r\n\"Erase Password\"  TextBox \r\n\r\nPlease "
     "input 6 hexadecimal number in \"Erase Password\" TextBox\r\n\r\nFor example: A1B2C3D4E5F6"},
    {"如果是擦除\"应用区二\"\r\n\r\n必须\"擦除密码\"文本框中输入4个字节十六进制数据\r\n\r\n例如: "
     "2D4B6E81",
     "If \"Erase Zone\" is \"App Zone 2\",  \r\n\r\n\"Erase Password\"  TextBox \r\n\r\nPlease "
     "input 4 hexadecimal number in \"Erase Password\" TextBox\r\n\r\nFor example: 2D4B6E81"},
};
constexpr Pair kNoEraseZone{"不能得到擦除区", "Cann't get Erase Zone"};
constexpr Pair kWrongEraseZone{"错误的擦出区域选项", "Wrong Erase Zone"};
constexpr Pair kNoFuse{"不能得熔丝状态", "Cann't get Fuse parameter"};
constexpr Pair kWrongFuse{"错误的熔丝参数", "Wrong Erase parameter"};
constexpr Pair kNoPasswordOption{"不能得到密码选项", "Cann't get Password option"};
constexpr Pair kWrongPasswordOption{"错误的密码选项", "Wrong Password option"};
constexpr Pair kNoMode{"不能得到模式选项", "Cann't get Mode option"};
constexpr Pair kWrongMode{"错误的模式选项", "Wrong Mode option"};

constexpr Pair kRealPersonalisation{
    "真个人化: 熔丝将被熔断, 发行商代码区从此固定, 卡片永久处于安全级别2, 不能恢复",
    "Real Personalize: the fuse is blown; the issuer zone is fixed and the card stays at "
    "security level 2 for good"};
constexpr Pair kEc2Off{"EC2无效: 应用区二的擦除计数器将被永久关闭",
                       "Disable EC2: the erase counter of application zone 2 is switched off "
                       "for good"};
constexpr Pair kMainPsw{"主密码", "Main PSW"};

constexpr int kSize = 0xB2;
constexpr int kCounterAt = 0x0C;

}  // namespace

At102Page::At102Page(Shell& shell, QWidget* parent) : MemoryPage(shell, kGroup, kTab, 16, parent) {
    areas_ = list(kStorageZone, "1001");
    address_ = hex_box(kStartAddress, QStringLiteral("17"), "1251");
    length_ = hex_box(kLength, QStringLiteral("3F"), "1252");
    password_type_ = list(kPasswordType, "1253");
    password_ = hex_box(kPassword, QStringLiteral("3C5A"), "1254");
    password_->setMaxLength(4);
    fuse_ = list(kFuseStatus, "1255");
    erase_zone_ = list(kEraseZone, "1013");
    erase_password_ = hex_box(kErasePassword, QStringLiteral("A1B2C3D4E5F6"), "1256");
    erase_password_->setMaxLength(12);
    mode_ = list(kMode, "1016", true);
    connect(areas_, &QComboBox::activated, this, &At102Page::area_chosen);
    connect(password_type_, &QComboBox::activated, this, &At102Page::password_type_chosen);
    connect(erase_zone_, &QComboBox::activated, this, &At102Page::erase_zone_chosen);

    button(kReset, &At102Page::reset_card, "1222");
    button(kReadData, &At102Page::read_data, "1223");
    button(kWriteData, &At102Page::write_data, "1224");
    button(kEraseData, &At102Page::erase_data, "1225");
    button(kVerifyPassword, &At102Page::verify_password, "1226");
    button(kModifyPassword, &At102Page::modify_password, "1227");
    button(kEraseApp, &At102Page::erase_app_zone, "1015");
    button(kPersonalise, &At102Page::personalise, "1228");
    button(kDisableEc2, &At102Page::disable_ec2, "1229");
    finish();
}

void At102Page::fill_lists(Lang lang) {
    auto fill = [lang](QComboBox* l, const Pair* items, std::size_t n, int selected) {
        const int before = l->currentIndex();
        l->clear();
        for (std::size_t i = 0; i < n; ++i)
            l->addItem(QString::fromUtf8(items[i].in(lang)));
        l->setCurrentIndex(selected);
        return before;
    };
    const auto areas = vemo::texts::at88sc102_areas();
    std::vector<Pair> names;
    for (std::size_t i = 0; i < areas.count; ++i)
        names.push_back(areas.areas[i].name);
    // A list that comes back to its default item takes that item's boxes and rules with it.
    if (fill(areas_, names.data(), names.size(), kDefaultArea) != kDefaultArea)
        area_chosen(kDefaultArea);
    if (fill(password_type_, kPasswordTypes, 3, 0) > 0) password_type_chosen(0);
    fill(fuse_, kFuses, 2, 0);
    if (fill(erase_zone_, kEraseZones, 2, 0) > 0) erase_zone_chosen(0);
    fill(mode_, kModes, 3, 0);
}

std::vector<memory::Zone> At102Page::map_zones() const {
    return memory::zones_of(vemo::texts::at88sc102_areas(), kSize);
}

std::vector<memory::Counter> At102Page::counters() const {
    return {{kMainPsw, kCounterAt, 4}};
}

std::pair<int, int> At102Page::current_range() const {
    if (address_->text().size() != 2 || length_->text().size() != 2) return {0, 0};
    return {memory::hex_bytes(address_->text(), 1)[0], memory::hex_bytes(length_->text(), 1)[0]};
}

void At102Page::zone_chosen(int index) {
    if (index < 0 || index >= areas_->count()) return;
    areas_->setCurrentIndex(index);
    area_chosen(index);
}

void At102Page::area_chosen(int index) {
    const auto areas = vemo::texts::at88sc102_areas();
    if (index < 0 || static_cast<std::size_t>(index) >= areas.count) return;
    address_->setText(QString::fromLatin1(areas.areas[index].address));
    length_->setText(QString::fromLatin1(areas.areas[index].length));
}

void At102Page::password_type_chosen(int index) {
    if (index < 0 || index > 2) return;
    password_->setMaxLength(kPasswordLengths[index]);
    password_->setText(QString::fromLatin1(kPasswordDefaults[index]));
}

void At102Page::erase_zone_chosen(int index) {
    if (index < 0 || index > 1) return;
    erase_password_->setMaxLength(kEraseLengths[index]);
    erase_password_->setText(QString::fromLatin1(kEraseDefaults[index]));
}

bool At102Page::address_and_length() {
    return exact_length(address_, 2, kAddressWrong, QStringLiteral("00")) &&
           exact_length(length_, 2, kLengthWrong, QStringLiteral("80"));
}

void At102Page::reset_card(const QAbstractButton* b) {
    plain(
        b,
        [](const Link& l, char* rec) {
            return Vemo_AT88SC102Reset(l.handle, l.use_addr, l.mac_addr, rec);
        },
        kResetOk, Box::StatusOnly);
}

void At102Page::read_data(const QAbstractButton* b) {
    if (!address_and_length()) return;
    const std::uint8_t address = memory::hex_bytes(address_->text(), 1)[0];
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    read(
        b, address, length,
        [address, length](const Link& l, char* rec, std::uint8_t* data) {
            return Vemo_AT88SC102Read(l.handle, l.use_addr, l.mac_addr, address, length, data, rec);
        },
        kReadOk, Box::StatusOnly);
}

void At102Page::write_data(const QAbstractButton* b) {
    if (!address_and_length()) return;
    const std::uint8_t address = memory::hex_bytes(address_->text(), 1)[0];
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    write(
        b, length,
        [address, length](const Link& l, char* rec, const std::uint8_t* data) {
            return Vemo_AT88SC102Write(l.handle, l.use_addr, l.mac_addr, address, length, data,
                                       rec);
        },
        kWriteOk,
        // The cells show the bytes as they were sent.
        [this](const memory::Bytes& sent) { show_bytes(sent); });
}

void At102Page::erase_data(const QAbstractButton* b) {
    if (!address_and_length()) return;
    const std::uint8_t address = memory::hex_bytes(address_->text(), 1)[0];
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    plain(
        b,
        [address, length](const Link& l, char* rec) {
            return Vemo_AT88SC102Security1Erasure(l.handle, l.use_addr, l.mac_addr, address, length,
                                                  rec);
        },
        kEraseOk, Box::Shown, [this] { clear_grid(); });
}

void At102Page::verify_password(const QAbstractButton* b) {
    const int type = choice(password_type_, 3, kNoPasswordOption, kWrongPasswordOption);
    if (type < 0) return;
    if (type != 0) {
        refuse(kVerifyNeedsMain);
        password_type_->setCurrentIndex(0);
        password_type_chosen(0);
        return;
    }
    if (!exact_length(password_, 4, kVerifyPasswordWrong, QStringLiteral("3C5A"))) return;
    const memory::Bytes psc = memory::hex_bytes(password_->text(), 2);
    plain(
        b,
        [psc](const Link& l, char* rec) {
            return Vemo_AT88SC102VerifyPWD(l.handle, l.use_addr, l.mac_addr, psc.data(), rec);
        },
        kVerifyOk);
}

void At102Page::modify_password(const QAbstractButton* b) {
    const int type = choice(password_type_, 3, kNoPasswordOption, kWrongPasswordOption);
    if (type < 0) return;
    if (password_->text().size() != kPasswordLengths[type]) {
        refuse(kModifyWrong[type]);
        password_type_chosen(type);  // the type's default, and its limit with it
        return;
    }
    const memory::Bytes psc = memory::hex_bytes(password_->text(), kPasswordLengths[type] / 2);
    const unsigned char index = static_cast<unsigned char>('0' + type);
    plain(
        b,
        [psc, index](const Link& l, char* rec) {
            return Vemo_AT88SC102WritePWD(l.handle, l.use_addr, l.mac_addr, index, psc.data(), rec);
        },
        kModifyOk[type]);
}

void At102Page::erase_app_zone(const QAbstractButton* b) {
    const int zone = choice(erase_zone_, 2, kNoEraseZone, kWrongEraseZone);
    if (zone < 0) return;
    if (erase_password_->text().size() != kEraseLengths[zone]) {
        refuse(kEraseKeyWrong[zone]);
        erase_zone_chosen(zone);  // the zone's default key, and its limit with it
        return;
    }
    const memory::Bytes key = memory::hex_bytes(erase_password_->text(), kEraseLengths[zone] / 2);
    if (zone == 0) {
        plain(
            b,
            [key](const Link& l, char* rec) {
                return Vemo_AT88SC102Security2ErasureApp1(l.handle, l.use_addr, l.mac_addr,
                                                          key.data(), rec);
            },
            kEraseAppOk[0]);
        return;
    }
    const int fuse = choice(fuse_, 2, kNoFuse, kWrongFuse);
    if (fuse < 0) return;
    const unsigned char fuse_code = static_cast<unsigned char>('0' + fuse);
    plain(
        b,
        [key, fuse_code](const Link& l, char* rec) {
            return Vemo_AT88SC102Security2ErasureApp2(l.handle, l.use_addr, l.mac_addr, fuse_code,
                                                      key.data(), rec);
        },
        kEraseAppOk[1]);
}

void At102Page::personalise(const QAbstractButton* b) {
    const int mode = choice(mode_, 3, kNoMode, kWrongMode);
    if (mode < 0) return;
    if (mode == 2 && !confirm_irreversible(tr_(kRealPersonalisation))) return;
    const unsigned char code = static_cast<unsigned char>('0' + mode);
    plain(
        b,
        [code](const Link& l, char* rec) {
            return Vemo_AT88SC102SetMode(l.handle, l.use_addr, l.mac_addr, code, rec);
        },
        kModeOk);
}

void At102Page::disable_ec2(const QAbstractButton* b) {
    if (!confirm_irreversible(tr_(kEc2Off))) return;
    plain(
        b,
        [](const Link& l, char* rec) {
            return Vemo_AT88SC102DisableEC2(l.handle, l.use_addr, l.mac_addr, rec);
        },
        kEc2Ok);
}

}  // namespace vemo::demo
