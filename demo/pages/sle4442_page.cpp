#include "sle4442_page.h"

#include <QLineEdit>
#include <memory>

#include "memory_texts.h"

namespace vemo::demo {
namespace {

using namespace memory_text;

constexpr Pair kGroup{"卡片信息(SLE4442)", "Card Information(SLE4442)"};
constexpr Pair kTab{"SLE4442", "SLE4442"};
constexpr Pair kVerify{"校验密码", "Verify PSW"};
constexpr Pair kModify{"修改密码", "Modify PSW"};
constexpr Pair kReadProtection{"读保护位", "Read Protecton Bytes"};
constexpr Pair kWriteProtection{"写保护位", "Write Protecton Bytes"};
constexpr Pair kReadPsc{"读PSC值", "Red PSC Value"};
constexpr Pair kPscValue{"PSC区值", "PSC Zone Value"};

constexpr Pair kResetOk = VEMO_MEMORY_OK("SLE4442卡复位成功", "SLE4442 Reset");
constexpr Pair kReadOk = VEMO_MEMORY_OK("SLE4442读数据成功", "SLE4442 Card Read Data");
constexpr Pair kVerifyOk = VEMO_MEMORY_OK("SLE4442卡验证密码成功", "SLE4442 Card Verify Password");
constexpr Pair kReadProtectionOk =
    VEMO_MEMORY_OK("SLE4442读32字节的保护位数据成功", "SLE4442 Card Read Protecton Data(32 bytes)");
constexpr Pair kReadPscOk =
    VEMO_MEMORY_OK("SLE4442卡读取PSC区数据成功", "SLE4442 Card Read PSC Zone Value");
constexpr Pair kWriteOk = VEMO_MEMORY_OK("SLE4442写数据成功", "SLE4442 Card Write Data");
constexpr Pair kWriteProtectionOk =
    VEMO_MEMORY_OK("SLE4442写保护位数据成功", "SLE4442 Card Write Protecton Data");
constexpr Pair kModifyOk = VEMO_MEMORY_OK("SLE4442卡修改密码成功", "SLE4442 Card Write Password");

constexpr Pair kProtectLengthTooLong{
    "SLE4442卡的保护位的最大长度为32 "
    "(0x20)\r\n\r\n请以十六进制形式输入数据\r\n\r\n1个字节十六进制形"
    "式(如0A)",
    "Input wrong data in \"Length\" EditBox\r\n\r\nSLE4442 card protecton byte's length is "
    "32(0x20)\r\n\r\nPlease input data (hexadeimal number)\r\n\r\nFor example: 0A"};
constexpr Pair kProtectWhat{"写保护位: 从地址 %1 起的 %2 个字节将被永久写保护, 以后不能再修改",
                            "Write Protecton Bytes: the %2 bytes from address %1 are protected "
                            "for good and can never be written again"};

constexpr Pair kProtectable{"保护区(前32字节)", "Protectable area (first 32 bytes)"};
constexpr Pair kMainMemory{"主存储区", "Main memory"};
constexpr Pair kCounter{"错误计数器", "Error counter"};

constexpr int kProtectableSize = 0x20;
// The security memory read by "Red PSC Value" sits after the main memory in the page's address
// space: its first byte is the error counter (three attempts, one bit each).
constexpr int kSecurityMemory = 0x100;

}  // namespace

Sle4442Page::Sle4442Page(Shell& shell, QWidget* parent)
    : MemoryPage(shell, kGroup, kTab, 16, parent) {
    address_ = hex_box(kAddress, QStringLiteral("00"), "1200");
    length_ = hex_box(kLength, QStringLiteral("80"), "1201");
    password_ = hex_box(kPassword, QStringLiteral("5E7A91"), "1202");
    psc_ = new QLineEdit;
    psc_->setObjectName(QStringLiteral("1019"));
    psc_->setReadOnly(true);
    output_row(kPscValue, {psc_});
    button(kReset, &Sle4442Page::reset_card, "1203");
    button(kReadData, &Sle4442Page::read_data, "1204");
    button(kWriteData, &Sle4442Page::write_data, "1205");
    button(kVerify, &Sle4442Page::verify_password, "1206");
    button(kModify, &Sle4442Page::modify_password, "1207");
    button(kReadProtection, &Sle4442Page::read_protection, "1208");
    button(kWriteProtection, &Sle4442Page::write_protection, "1209");
    button(kReadPsc, &Sle4442Page::read_psc, "1212");
    finish();
}

std::vector<memory::Zone> Sle4442Page::map_zones() const {
    using K = memory::ZoneKind;
    return {{kProtectable, 0, kProtectableSize, K::Config},
            {kMainMemory, kProtectableSize, 0x100 - kProtectableSize, K::Data}};
}

std::vector<memory::Counter> Sle4442Page::counters() const {
    return {{kCounter, kSecurityMemory, 3}};
}

std::pair<int, int> Sle4442Page::current_range() const {
    if (address_->text().size() != 2 || length_->text().size() != 2) return {0, 0};
    return {memory::hex_bytes(address_->text(), 1)[0], memory::hex_bytes(length_->text(), 1)[0]};
}

void Sle4442Page::zone_chosen(int index) {
    const auto zones = map_zones();
    if (index < 0 || index >= static_cast<int>(zones.size())) return;
    address_->setText(hex2(zones[static_cast<std::size_t>(index)].start));
    length_->setText(hex2(std::min(zones[static_cast<std::size_t>(index)].length, 0xFF)));
}

bool Sle4442Page::address_and_length(const QString& length_reset) {
    return exact_length(address_, 2, kAddressWrong, QStringLiteral("00")) &&
           exact_length(length_, 2, kLengthWrong, length_reset);
}

bool Sle4442Page::password_ok() {
    return exact_length(password_, 6, kPasswordWrongSle, QStringLiteral("5E7A91"));
}

void Sle4442Page::reset_card(const QAbstractButton* b) {
    plain(
        b,
        [](const Link& l, char* rec) {
            return Vemo_SLE4442Reset(l.handle, l.use_addr, l.mac_addr, rec);
        },
        kResetOk);
}

void Sle4442Page::read_data(const QAbstractButton* b) {
    if (!address_and_length(QStringLiteral("80"))) return;
    const std::uint8_t address = memory::hex_bytes(address_->text(), 1)[0];
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    read(
        b, address, length,
        [address, length](const Link& l, char* rec, std::uint8_t* data) {
            return Vemo_SLE4442Read(l.handle, l.use_addr, l.mac_addr, address, length, data, rec);
        },
        kReadOk, Box::StatusOnly);
}

void Sle4442Page::write_data(const QAbstractButton* b) {
    if (!address_and_length(QStringLiteral("80"))) return;
    const std::uint8_t address = memory::hex_bytes(address_->text(), 1)[0];
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    write(
        b, length,
        [address, length](const Link& l, char* rec, const std::uint8_t* data) {
            return Vemo_SLE4442Write(l.handle, l.use_addr, l.mac_addr, address, length, data, rec);
        },
        kWriteOk);
}

void Sle4442Page::verify_password(const QAbstractButton* b) {
    if (!password_ok()) return;
    const memory::Bytes psc = memory::hex_bytes(password_->text(), 3);
    plain(
        b,
        [psc](const Link& l, char* rec) {
            return Vemo_SLE4442VerifyPWD(l.handle, l.use_addr, l.mac_addr, psc.data(), rec);
        },
        kVerifyOk);
}

void Sle4442Page::modify_password(const QAbstractButton* b) {
    if (!password_ok()) return;
    const memory::Bytes psc = memory::hex_bytes(password_->text(), 3);
    plain(
        b,
        [psc](const Link& l, char* rec) {
            return Vemo_SLE4442ChangePWD(l.handle, l.use_addr, l.mac_addr, psc.data(), rec);
        },
        kModifyOk);
}

void Sle4442Page::read_protection(const QAbstractButton* b) {
    read(
        b, kNotMemory, kProtectableSize,
        [](const Link& l, char* rec, std::uint8_t* data) {
            return Vemo_SLE4442ReadProtectBit(l.handle, l.use_addr, l.mac_addr, data, rec);
        },
        kReadProtectionOk, Box::StatusOnly);
}

void Sle4442Page::write_protection(const QAbstractButton* b) {
    if (!address_and_length(QStringLiteral("20"))) return;
    const std::uint8_t address = memory::hex_bytes(address_->text(), 1)[0];
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    if (length > kProtectableSize) {
        refuse(kProtectLengthTooLong);
        length_->setText(QStringLiteral("20"));
        return;
    }
    if (!confirm_irreversible(tr_(kProtectWhat).arg(hex2(address)).arg(length))) return;
    write(
        b, length,
        [address, length](const Link& l, char* rec, const std::uint8_t* data) {
            return Vemo_SLE4442WriteProtectBit(l.handle, l.use_addr, l.mac_addr, address, length,
                                               data, rec);
        },
        kWriteProtectionOk);
}

void Sle4442Page::read_psc(const QAbstractButton* b) {
    auto data = std::make_shared<memory::Bytes>(4, 0);
    plain(
        b,
        [data](const Link& l, char* rec) {
            return Vemo_SLE4442ReadSafety(l.handle, l.use_addr, l.mac_addr, data->data(), rec);
        },
        kReadPscOk, Box::Shown,
        [this, data] {
            QString text;
            for (std::uint8_t v : *data)
                text += hex2(v) + QLatin1Char(' ');
            psc_->setText(text);
            show_attempts(kSecurityMemory, *data);
        });
}

}  // namespace vemo::demo
