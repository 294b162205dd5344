#include "at1608_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "memory_texts.h"

namespace vemo::demo {
namespace {

using namespace memory_text;

constexpr Pair kGroup{"卡片信息(AT1608)", "Card Information(AT1608)"};
constexpr Pair kTab{"AT1608", "AT1608"};
constexpr Pair kZoneNo{"区号", "Zone No"};
constexpr Pair kFuseStatus{"熔丝状态", "Fuse Status"};
constexpr Pair kCertificationData{"认证数据", "Certification data"};
constexpr Pair kReadFuses{"读熔丝", "Read Fuse Status"};
constexpr Pair kWriteFuse{"写熔丝", "Write Fuse"};
constexpr Pair kInitCertification{"初始化认证", "Initialize Certification data"};
constexpr Pair kVerifyCertification{"校验认证", "Verify Certification data"};

constexpr Pair kZones[9] = {
    {"应用一区", "App Zone 1"}, {"应用二区", "App Zone 2"}, {"应用三区", "App Zone 3"},
    {"应用四区", "App Zone 4"}, {"应用五区", "App Zone 5"}, {"应用六区", "App Zone 6"},
    {"应用七区", "App Zone 7"}, {"应用八区", "App Zone 8"}, {"设置区", "Setting Zone"},
};
constexpr int kSettingZone = 8;
constexpr Pair kPasswordTypes[16] = {
    {"一区读密码", "Zone 1 Read PSW"},  {"二区读密码", "Zone 2 Read PSW"},
    {"三区读密码", "Zone 3 Read PSW"},  {"四区读密码", "Zone 4 Read PSW"},
    {"五区读密码", "Zone 5 Read PSW"},  {"六区读密码", "Zone 6 Read PSW"},
    {"七区读密码", "Zone 7 Read PSW"},  {"八区读密码", "Zone 8 Read PSW"},
    {"一区写密码", "Zone 1 Write PSW"}, {"二区写密码", "Zone 2 Write PSW"},
    {"三区写密码", "Zone 3 Write PSW"}, {"四区写密码", "Zone 4 Write PSW"},
    {"五区写密码", "Zone 5 Write PSW"}, {"六区写密码", "Zone 6 Write PSW"},
    {"七区写密码", "Zone 7 Write PSW"}, {"八区写密码/主密码", "Zone 8 Write PSW/Main PSW"},
};
constexpr int kDefaultPasswordType = 15;

constexpr Pair kResetOk = VEMO_MEMORY_OK("AT88SC1608 卡复位操作成功", "AT88SC1608 card reset");
constexpr Pair kVerifyOk =
    VEMO_MEMORY_OK("AT88SC1608 卡验证密码操作成功", "AT88SC1608 Verify password");
constexpr Pair kReadOk = VEMO_MEMORY_OK("AT88SC1608 卡读数据操作成功", "AT88SC1608 card Read data");
constexpr Pair kWriteOk =
    VEMO_MEMORY_OK("AT88SC1608 卡写数据操作成功", "AT88SC1608 card Write data");
constexpr Pair kReadFusesOk =
    VEMO_MEMORY_OK("AT88SC1608 卡读熔丝作成功", "AT88SC1608 card Read Fuse Status");
constexpr Pair kWriteFuseOk = VEMO_MEMORY_OK("AT88SC1608 卡写熔丝操作成功", "AT88SC1608 burn fuse");
constexpr Pair kInitOk = VEMO_MEMORY_OK("AT88SC1608 卡初始化认证操作成功",
                                        "AT88SC1608 Initialize Certification Information");
constexpr Pair kVerifyAuthOk =
    VEMO_MEMORY_OK("AT88SC1608 卡初校验证操作成功", "AT88SC1608 Verify Certification Information");
constexpr Pair kModifyOk =
    VEMO_MEMORY_OK("AT88SC1608 卡修改密码操作成功", "AT88SC1608 Modify password");

constexpr Pair kLengthWrong1608{
    "输入到长度框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n1个字节十六进制形式(如0A)"
    "\r\n\r\n范围:0x01 - 0x80",
    "Input wrong data in \"Length\" EditBox\r\n\r\nPlease input data (hexadeimal "
    "number)\r\n\r\nFor example: 0A\r\n\r\nRange:0x01 - 0x80"};
constexpr Pair kLengthTooLong{"数据的有效长度\r\n\r\n(0x01-0x80)",
                              "Valid length of data is \r\n\r\n(0x00-0x80)"};
constexpr Pair kSettingAddress{"设置区的地址范围\r\n\r\n(0x00-0x80)",
                               "Setting Zone (Address Range)\r\n\r\n(0x00-0x80)"};
constexpr Pair kNoZone{"不能得到区号参数", "Cann't get zone number"};
constexpr Pair kWrongZone{"错误区号参数", "Wrong zone number"};
constexpr Pair kNoPasswordType{"不能得到密码类型", "Cann't get Password Type"};
constexpr Pair kWrongPasswordType{"错误的密码类型", "Wrong Password Type"};
constexpr Pair kPasswordWrong1608{
    "错误的密码数据\r\n\r\n请在\"密码\"文本框中输入3个十六进制数据\r\n\r\n例如: 5E7A91",
    kPasswordWrongEnglish};
constexpr Pair kCertificationWrong{
    "错误的认证数据长度\r\n\r\n请在\"认证数据\"文本框中输入8个十六进制数据\r\n\r\n例如: "
    "9F8E7D6C5B4A3928",
    "Wrong Certification data in  \"Certification Information\"  TextBox \r\n\r\nPlease input 8 "
    "hexadecimal number in \"Certification Information\" TextBox\r\n\r\nFor example: "
    "9F8E7D6C5B4A3928"};
constexpr Pair kBurnWhat{
    "写熔丝: 下一根熔丝(FAB, CMA, PER 依次)将被永久熔断, 它锁定的区域以后不能再写",
    "Write Fuse: the next fuse (FAB, CMA, then PER) is blown for good; the "
    "part of the configuration zone it locks can never be written again"};
constexpr Pair kConfigZone{"设置区", "Configuration zone"};
constexpr Pair kAuthentication{"认证", "Authentication"};

constexpr const char* kDefaultPassword = "7C1E64";
constexpr const char* kDefaultCertification = "9F8E7D6C5B4A3928";
constexpr int kConfigSize = 0x80, kZoneSize = 0x100;
constexpr int kAac = 0x28, kPasswordSets = 0x40;

}  // namespace

At1608Page::At1608Page(Shell& shell, QWidget* parent)
    : MemoryPage(shell, kGroup, kTab, 16, parent) {
    zone_ = list(kZoneNo, "1001");
    address_ = hex_box(kAddress, QStringLiteral("00"), "1210");
    length_ = hex_box(kLength, QStringLiteral("80"), "1211");
    password_type_ = list(kPasswordType, "1002");
    password_ = hex_box(kPassword, QString::fromLatin1(kDefaultPassword), "1212");
    std::vector<QWidget*> fuse_cells;
    const char* fuse_ids[3] = {"1019", "1020", "1021"};
    const char* fuse_names[3] = {"FAB", "CMA", "PER"};
    for (int i = 0; i < 3; ++i) {
        auto* name = new QLabel(QString::fromLatin1(fuse_names[i]));
        fuse_cells.push_back(name);
        fuses_[i] = new QLineEdit;
        name->setBuddy(fuses_[i]);
        fuses_[i]->setObjectName(QString::fromLatin1(fuse_ids[i]));
        fuses_[i]->setReadOnly(true);
        fuses_[i]->setMaximumWidth(
            fuses_[i]->fontMetrics().horizontalAdvance(QStringLiteral("DDDD")));
        fuse_cells.push_back(fuses_[i]);
    }
    output_row(kFuseStatus, fuse_cells);
    certification_ =
        hex_box(kCertificationData, QString::fromLatin1(kDefaultCertification), "1213");

    button(kReset, &At1608Page::reset_card, "1011");
    button(kReadData, &At1608Page::read_data, "1010");
    button(kWriteData, &At1608Page::write_data, "1009");
    button(kVerifyPassword, &At1608Page::verify_password, "1007");
    button(kModifyPassword, &At1608Page::modify_password, "1008");
    button(kReadFuses, &At1608Page::read_fuses, "1249");
    button(kWriteFuse, &At1608Page::write_fuse, "1250");
    button(kInitCertification, &At1608Page::init_certification, "1005", true);
    button(kVerifyCertification, &At1608Page::verify_certification, "1006", true);
    finish();
}

void At1608Page::fill_lists(Lang lang) {
    zone_->clear();
    for (const Pair& p : kZones)
        zone_->addItem(QString::fromUtf8(p.in(lang)));
    zone_->setCurrentIndex(0);
    password_type_->clear();
    for (const Pair& p : kPasswordTypes)
        password_type_->addItem(QString::fromUtf8(p.in(lang)));
    password_type_->setCurrentIndex(kDefaultPasswordType);
}

int At1608Page::map_base(int item) {
    return item == kSettingZone ? 0 : kConfigSize + kZoneSize * item;
}

std::vector<memory::Zone> At1608Page::map_zones() const {
    std::vector<memory::Zone> out{{kConfigZone, 0, kConfigSize, memory::ZoneKind::Config}};
    for (int z = 0; z < 8; ++z)
        out.push_back({kZones[z], map_base(z), kZoneSize, memory::ZoneKind::Data});
    return out;
}

std::vector<memory::Counter> At1608Page::counters() const {
    // In the configuration zone: the authentication counter, then per password set the write
    // password's counter and, four bytes on, the read password's.
    std::vector<memory::Counter> out{{kAuthentication, kAac, 8}};
    for (int set = 0; set < 8; ++set) {
        out.push_back({kPasswordTypes[8 + set], kPasswordSets + 8 * set, 8});
        out.push_back({kPasswordTypes[set], kPasswordSets + 8 * set + 4, 8});
    }
    return out;
}

std::pair<int, int> At1608Page::current_range() const {
    const int item = zone_->currentIndex();
    if (item < 0 || item > kSettingZone || address_->text().size() != 2 ||
        length_->text().size() != 2)
        return {0, 0};
    return {map_base(item) + memory::hex_bytes(address_->text(), 1)[0],
            memory::hex_bytes(length_->text(), 1)[0]};
}

void At1608Page::zone_chosen(int index) {
    if (index < 0 || index > 8) return;
    zone_->setCurrentIndex(index == 0 ? kSettingZone : index - 1);
    address_->setText(QStringLiteral("00"));
    length_->setText(QStringLiteral("80"));
}

bool At1608Page::target(Target& t) {
    if (!exact_length(address_, 2, kAddressWrong, QStringLiteral("00"))) return false;
    if (!exact_length(length_, 2, kLengthWrong1608, QStringLiteral("80"))) return false;
    t.address = memory::hex_bytes(address_->text(), 1)[0];
    t.length = memory::hex_bytes(length_->text(), 1)[0];
    if (t.length > 0x80) {
        refuse(kLengthTooLong);
        length_->setText(QStringLiteral("80"));
        return false;
    }
    const int item = choice(zone_, kSettingZone + 1, kNoZone, kWrongZone);
    if (item < 0) return false;
    if (item == kSettingZone && t.address > 0x80) {
        refuse(kSettingAddress);
        address_->setText(QStringLiteral("80"));
        return false;
    }
    t.zone = static_cast<unsigned char>('0' + item);
    return true;
}

bool At1608Page::password_inputs(unsigned char& type, memory::Bytes& password) {
    const int i = choice(password_type_, 16, kNoPasswordType, kWrongPasswordType);
    if (i < 0) return false;
    if (!exact_length(password_, 6, kPasswordWrong1608, QString::fromLatin1(kDefaultPassword)))
        return false;
    type = static_cast<unsigned char>('0' + i);
    password = memory::hex_bytes(password_->text(), 3);
    return true;
}

bool At1608Page::certification(memory::Bytes& data) {
    if (!exact_length(certification_, 16, kCertificationWrong,
                      QString::fromLatin1(kDefaultCertification)))
        return false;
    data = memory::hex_bytes(certification_->text(), 8);
    return true;
}

void At1608Page::reset_card(const QAbstractButton* b) {
    plain(
        b,
        [](const Link& l, char* rec) {
            return Vemo_AT88SC1608Reset(l.handle, l.use_addr, l.mac_addr, rec);
        },
        kResetOk);
}

void At1608Page::read_data(const QAbstractButton* b) {
    Target t{};
    if (!target(t)) return;
    const int start = map_base(t.zone - '0') + t.address;
    read(
        b, start, t.length,
        [t](const Link& l, char* rec, std::uint8_t* data) {
            return Vemo_AT88SC1608Read(l.handle, l.use_addr, l.mac_addr, t.zone, t.address,
                                       t.length, data, rec);
        },
        kReadOk, Box::Shown);
}

void At1608Page::write_data(const QAbstractButton* b) {
    Target t{};
    if (!target(t)) return;
    write(
        b, t.length,
        [t](const Link& l, char* rec, const std::uint8_t* data) {
            return Vemo_AT88SC1608Write(l.handle, l.use_addr, l.mac_addr, t.zone, t.address,
                                        t.length, data, rec);
        },
        kWriteOk);
}

void At1608Page::verify_password(const QAbstractButton* b) {
    unsigned char type = 0;
    memory::Bytes password;
    if (!password_inputs(type, password)) return;
    plain(
        b,
        [type, password](const Link& l, char* rec) {
            return Vemo_AT88SC1608VerifyPWD(l.handle, l.use_addr, l.mac_addr, type, password.data(),
                                            rec);
        },
        kVerifyOk);
}

void At1608Page::modify_password(const QAbstractButton* b) {
    unsigned char type = 0;
    memory::Bytes password;
    if (!password_inputs(type, password)) return;
    plain(
        b,
        [type, password](const Link& l, char* rec) {
            return Vemo_AT88SC1608WritePWD(l.handle, l.use_addr, l.mac_addr, type, password.data(),
                                           rec);
        },
        kModifyOk);
}

void At1608Page::read_fuses(const QAbstractButton* b) {
    auto fuses = std::make_shared<memory::Bytes>(3, 0);
    plain(
        b,
        [fuses](const Link& l, char* rec) {
            std::uint8_t* f = fuses->data();
            return Vemo_AT88SC1608ReadFUSE(l.handle, l.use_addr, l.mac_addr, f, f + 1, f + 2, rec);
        },
        kReadFusesOk, Box::StatusOnly,
        [this, fuses] {
            for (int i = 0; i < 3; ++i)
                fuses_[i]->setText(hex2((*fuses)[static_cast<std::size_t>(i)]));
            shell_.information_box(QString::fromUtf8(
                vemo::texts::fuse_report((*fuses)[0], (*fuses)[1], (*fuses)[2], shell_.lang())));
        });
}

void At1608Page::write_fuse(const QAbstractButton* b) {
    if (!confirm_irreversible(tr_(kBurnWhat))) return;
    plain(
        b,
        [](const Link& l, char* rec) {
            return Vemo_AT88SC1608WriteFUSE(l.handle, l.use_addr, l.mac_addr, rec);
        },
        kWriteFuseOk);
}

void At1608Page::init_certification(const QAbstractButton* b) {
    memory::Bytes data;
    if (!certification(data)) return;
    plain(
        b,
        [data](const Link& l, char* rec) {
            return Vemo_AT88SC1608InitAuth(l.handle, l.use_addr, l.mac_addr, data.data(), rec);
        },
        kInitOk);
}

void At1608Page::verify_certification(const QAbstractButton* b) {
    memory::Bytes data;
    if (!certification(data)) return;
    plain(
        b,
        [data](const Link& l, char* rec) {
            return Vemo_AT88SC1608VerifyAuth(l.handle, l.use_addr, l.mac_addr, data.data(), rec);
        },
        kVerifyAuthOk);
}

}  // namespace vemo::demo
