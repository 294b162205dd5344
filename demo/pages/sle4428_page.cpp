#include "sle4428_page.h"

#include <QLineEdit>

#include "memory_texts.h"

namespace vemo::demo {
namespace {

using namespace memory_text;

constexpr Pair kGroup{"卡片信息(SLE4428)", "Card Information(SLE4428)"};
constexpr Pair kTab{"SLE4428", "SLE4428"};
constexpr Pair kVerify{"校验密码", "Verify PSW"};
constexpr Pair kModify{"修改密码", "Modify PSW"};
constexpr Pair kReadProtection{"读保护位", "Read Protecton Byte"};
constexpr Pair kWriteProtection{"写保护位", "Write Protecton Byte"};

constexpr Pair kResetOk = VEMO_MEMORY_OK("SLE4428卡复位成功", "SLE4428 Reset");
constexpr Pair kReadOk = VEMO_MEMORY_OK("SLE4428读数据成功", "SLE4428 Card Read Data");
constexpr Pair kVerifyOk = VEMO_MEMORY_OK("SLE4428卡验证密码", "SLE4428 Card Verify Password");
constexpr Pair kReadProtectionOk =
    VEMO_MEMORY_OK("SLE4428读保护位数据成功", "SLE4428 Card Read Protecton Data");
constexpr Pair kWriteOk = VEMO_MEMORY_OK("SLE4428卡写数据成功", "SLE4428 Card Write Data");
constexpr Pair kWriteProtectionOk =
    VEMO_MEMORY_OK("SLE4428卡写保护位数据成功", "SLE4428 Card Write Protecton Data");
constexpr Pair kModifyOk = VEMO_MEMORY_OK("SLE4428卡修改密码", "SLE4428 Card Modify Password");

// The write-protect length message ends with its own example.
constexpr Pair kProtectLengthWrong{
    "输入到长度框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n1个字节十六进制形式(如20)",
    kLengthWrong.en};
constexpr Pair kProtectWhat{"写保护位: 从地址 %1 起的 %2 个字节将被永久写保护, 以后不能再修改",
                            "Write Protecton Byte: the %2 bytes from address %1 are protected for "
                            "good and can never be written again"};

constexpr Pair kCounter{"错误计数器", "Error counter"};
constexpr Pair kPsc{"密码区(PSC)", "Security code (PSC)"};

constexpr int kCounterAt = 0x3FD;

}  // namespace

Sle4428Page::Sle4428Page(Shell& shell, QWidget* parent)
    : MemoryPage(shell, kGroup, kTab, 16, parent) {
    address_ = hex_box(kAddress, QStringLiteral("0000"), "1187");
    length_ = hex_box(kLength, QStringLiteral("80"), "1188");
    password_ = hex_box(kPassword, QStringLiteral("4D2C"), "1189");
    button(kReset, &Sle4428Page::reset_card, "1190");
    button(kReadData, &Sle4428Page::read_data, "1191");
    button(kWriteData, &Sle4428Page::write_data, "1192");
    button(kVerify, &Sle4428Page::verify_password, "1193");
    button(kModify, &Sle4428Page::modify_password, "1194");
    button(kReadProtection, &Sle4428Page::read_protection, "1195");
    button(kWriteProtection, &Sle4428Page::write_protection, "1196");
    finish();
}

std::vector<memory::Zone> Sle4428Page::map_zones() const {
    // The main memory in blocks of 256 bytes (a grid's worth), then the security area.
    using K = memory::ZoneKind;
    std::vector<memory::Zone> out;
    for (int start = 0; start < kCounterAt; start += 0x100)
        out.push_back({{"", ""}, start, std::min(0x100, kCounterAt - start), K::Data});
    out.push_back({kCounter, kCounterAt, 1, K::Counter});
    out.push_back({kPsc, kCounterAt + 1, 2, K::Secret});
    return out;
}

std::vector<memory::Counter> Sle4428Page::counters() const {
    return {{kCounter, kCounterAt, 8}};
}

std::pair<int, int> Sle4428Page::current_range() const {
    if (address_->text().size() != 4 || length_->text().size() != 2) return {0, 0};
    return {memory::hex_address(address_->text()), memory::hex_bytes(length_->text(), 1)[0]};
}

void Sle4428Page::zone_chosen(int index) {
    const auto zones = map_zones();
    if (index < 0 || index >= static_cast<int>(zones.size())) return;
    address_->setText(hex4(zones[static_cast<std::size_t>(index)].start));
    length_->setText(hex2(std::min(zones[static_cast<std::size_t>(index)].length, 0xFF)));
}

bool Sle4428Page::address_and_length(const Pair& length_message, const QString& length_reset) {
    return exact_length(address_, 4, kAddressWrong, QStringLiteral("0000")) &&
           exact_length(length_, 2, length_message, length_reset);
}

bool Sle4428Page::password_ok(const Pair& message) {
    return exact_length(password_, 4, message, QStringLiteral("4D2C"));
}

void Sle4428Page::reset_card(const QAbstractButton* b) {
    plain(
        b,
        [](const Link& l, char* rec) {
            return Vemo_SLE4428Reset(l.handle, l.use_addr, l.mac_addr, rec);
        },
        kResetOk);
}

void Sle4428Page::read_data(const QAbstractButton* b) {
    if (!address_and_length(kLengthWrong, QStringLiteral("80"))) return;
    const int address = memory::hex_address(address_->text());
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    read(
        b, address, length,
        [address, length](const Link& l, char* rec, std::uint8_t* data) {
            return Vemo_SLE4428Read(l.handle, l.use_addr, l.mac_addr, address, length, data, rec);
        },
        kReadOk, Box::StatusOnly);
}

void Sle4428Page::write_data(const QAbstractButton* b) {
    if (!address_and_length(kLengthWrong, QStringLiteral("80"))) return;
    const int address = memory::hex_address(address_->text());
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    write(
        b, length,
        [address, length](const Link& l, char* rec, const std::uint8_t* data) {
            return Vemo_SLE4428Write(l.handle, l.use_addr, l.mac_addr, address, length, data, rec);
        },
        kWriteOk);
}

void Sle4428Page::verify_password(const QAbstractButton* b) {
    if (!password_ok(kPasswordWrong)) return;
    const memory::Bytes psc = memory::hex_bytes(password_->text(), 2);
    plain(
        b,
        [psc](const Link& l, char* rec) {
            return Vemo_SLE4428VerifyPWD(l.handle, l.use_addr, l.mac_addr, psc.data(), rec);
        },
        kVerifyOk);
}

void Sle4428Page::modify_password(const QAbstractButton* b) {
    if (!password_ok(kPasswordWrongSle)) return;
    const memory::Bytes psc = memory::hex_bytes(password_->text(), 2);
    plain(
        b,
        [psc](const Link& l, char* rec) {
            return Vemo_SLE4428ChangePWD(l.handle, l.use_addr, l.mac_addr, psc.data(), rec);
        },
        kModifyOk);
}

void Sle4428Page::read_protection(const QAbstractButton* b) {
    if (!address_and_length(kLengthWrong, QStringLiteral("80"))) return;
    const int address = memory::hex_address(address_->text());
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    // Protection flags, not memory: no counters are decoded from them.
    read(
        b, kNotMemory, length,
        [address, length](const Link& l, char* rec, std::uint8_t* data) {
            return Vemo_SLE4428ReadProtectBit(l.handle, l.use_addr, l.mac_addr, address, length,
                                              data, rec);
        },
        kReadProtectionOk, Box::StatusOnly);
}

void Sle4428Page::write_protection(const QAbstractButton* b) {
    if (!address_and_length(kProtectLengthWrong, QStringLiteral("20"))) return;
    const int address = memory::hex_address(address_->text());
    const std::uint8_t length = memory::hex_bytes(length_->text(), 1)[0];
    if (!confirm_irreversible(tr_(kProtectWhat).arg(hex4(address)).arg(length))) return;
    write(
        b, length,
        [address, length](const Link& l, char* rec, const std::uint8_t* data) {
            return Vemo_SLE4428WriteProtectBit(l.handle, l.use_addr, l.mac_addr, address, length,
                                               data, rec);
        },
        kWriteProtectionOk);
}

}  // namespace vemo::demo
