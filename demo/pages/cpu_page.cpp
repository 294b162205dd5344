#include "cpu_page.h"

#include <QStringDecoder>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "sam_authentication.h"
#include "texts/card_text.h"
#include "texts/emv_text.h"
#include "ui/response_view.h"

namespace vemo::demo {
namespace {

const IccExports kCpuExports = {Vemo_CpuCardActivate, Vemo_CpuCardActivateWithVoltage,
                                Vemo_CpuCardPowerOff, Vemo_CpuT0Apdu, Vemo_CpuT1Apdu};

const IccPageSetup kCpuSetup = {
    false,
    {"激活以5.0V", "Activate(5.0V)"},
    {"激活电压可选", "Activate(Voltage)"},
    {"CPU卡下电", "CPU Card PW OFF"},
    {"T=0->APDU命令", "T=0->APDU"},
    {"T=1->APDU命令", "T=1->APDU"},
    {"激活CPU卡以5V成功", "Activate CPU card(5V) sucessfully!"},
    {"激活CPU卡成功", "Activate CPU card sucessfully!"},
    {"CPU 卡下电成功", "\"CPU Card Power off\"  command executed successfully"},
    {"CPU card T=0 APDU 命令执行成功", "\"CPU card T=0 APDU\"  command executed successfully"},
    {"CPU card T=1 APDU 命令执行成功", "\"CPU card T=1 APDU\"  command executed successfully"},
    {"1140", "1141", "1142", "1006", "1007"},
    "1143",
    "1144",
    "1020",
    "1145",
    "apdu_history/cpu",
};

constexpr Pair kBankNumber{"读银行卡卡号", "Read Bank Card No."};
constexpr Pair kSocialSecurity{"社保卡信息", "Social Security Info"};
constexpr Pair kAuthenticate{"获取保障号码", "SAM Authentication"};
constexpr Pair kBankNumberOk{"获取银行卡卡号成功", "Get IC Card Number successfully"};
constexpr Pair kNone{"", ""};

// The holder data box's field captions.
constexpr Pair kIdNumber{"身份证号：", "ID Number: "};
constexpr Pair kName{"姓名：", "Name: "};
constexpr Pair kSex{"性别：", "Sex: "};
constexpr Pair kNation{"民族：", "Nation: "};
constexpr Pair kBirthPlace{"出生地：", "Bron Place: "};
constexpr Pair kBirthday{"出生日期：", "Birthday: "};

// The authentication's prompts, one per step that can fail on the card's or module's answer.
constexpr Pair kPromptTitle{"提示", "Prompt"};
constexpr Pair kSelectAppFailed{"选择社保卡应用失败", "Select social security application failed"};
constexpr Pair kChallengeFailed{"获取随机数失败", "Get random number failed"};
constexpr Pair kProcessKeyFailed{"获取过程密钥失败", "Get process key failed"};
constexpr Pair kAuthenticateFailed{"用户卡进行外部认证失败",
                                   "External authentication of the user card failed"};

// What the social-security read writes, each field as the library sizes it.
struct HolderData {
    std::array<unsigned char, 18> number{};
    std::array<unsigned char, 30> name{};
    unsigned char gender = 0;
    unsigned char nation = 0;
    std::array<unsigned char, 3> birth_place{};
    std::array<unsigned char, 4> birth_date{};
};

// Text bytes up to the first NUL, never beyond the field.
template <std::size_t N>
QByteArray field_text(const std::array<unsigned char, N>& f) {
    const char* p = reinterpret_cast<const char*>(f.data());
    return QByteArray(p, static_cast<qsizetype>(strnlen(p, N)));
}

QString gbk_text(const QByteArray& bytes) {
    QStringDecoder gbk("GBK");
    if (!gbk.isValid()) return QString::fromLatin1(bytes);
    return gbk.decode(bytes);
}

}  // namespace

CpuPage::CpuPage(Shell& shell, QWidget* parent)
    : IccSessionPage(shell, kCpuExports, kCpuSetup, parent) {
    auto handler = [this](void (CpuPage::*f)(const QAbstractButton*)) {
        return [this, f](const QAbstractButton* b) { (this->*f)(b); };
    };
    QVBoxLayout* column = button_column();
    column->addSpacing(8);
    column->addWidget(
        named(sending_button(kBankNumber, handler(&CpuPage::read_bank_card_number)), "1146"));
    column->addWidget(
        named(sending_button(kSocialSecurity, handler(&CpuPage::read_social_security)), "1147"));
    column->addWidget(
        named(sending_button(kAuthenticate, handler(&CpuPage::authenticate)), "1003"));
    column->addStretch();
}

void CpuPage::read_bank_card_number(const QAbstractButton* b) {
    // The read gives the track-2 equivalent data and its length in bytes.
    struct Track2 {
        int len = 0;
        std::array<unsigned char, 64> bytes{};
    };
    auto out = std::make_shared<Track2>();
    send(
        b,
        [out](const Link& l, char*) {
            return Vemo_ReadICCardNum(l.handle, l.use_addr, l.mac_addr, &out->len,
                                      out->bytes.data());
        },
        kBankNumberOk,
        [this, out] {
            const std::size_t size = static_cast<std::size_t>(
                std::clamp(out->len, 0, static_cast<int>(out->bytes.size())));
            response()->show_text(QString::fromStdString(
                vemo::texts::bank_card_number_text(out->bytes.data(), size)));
        });
}

void CpuPage::read_social_security(const QAbstractButton* b) {
    auto out = std::make_shared<HolderData>();
    send(
        b,
        [out](const Link& l, char*) {
            return Vemo_AutoReadSocialSecurityInfo(
                l.handle, l.use_addr, l.mac_addr, out->number.data(), out->name.data(),
                &out->gender, &out->nation, out->birth_place.data(), out->birth_date.data());
        },
        kNone,
        [this, out] {
            const Lang lang = shell_.lang();
            const QString crlf = QStringLiteral("\r\n");
            QString text = tr_(kIdNumber) + QString::fromLatin1(field_text(out->number)) + crlf;
            text += tr_(kName) + gbk_text(field_text(out->name)) + crlf;
            text +=
                tr_(kSex) + QString::fromUtf8(vemo::texts::gender_word(out->gender, lang)) + crlf;
            text += tr_(kNation) +
                    QString::fromUtf8(vemo::texts::page_nation_word(out->nation, lang)) + crlf;
            // The birthplace is an area code in BCD: its digits.
            text += tr_(kBirthPlace) +
                    QString::fromStdString(vemo::texts::bcd_digits(out->birth_place.data(), 3)) +
                    crlf;
            text += tr_(kBirthday);
            for (unsigned char d : out->birth_date)
                text += QString::asprintf("%02X", d);
            shell_.information_box(text);
        });
}

void CpuPage::authenticate(const QAbstractButton* b) {
    auto outcome = std::make_shared<AuthOutcome>();
    Command c;
    c.caption = caption_of(b);
    c.call = [outcome](const Link& l, char* rec) {
        *outcome = run_sam_authentication(l, VEMO_RECORD_MAX - 1);
        std::memcpy(rec, outcome->record.c_str(), outcome->record.size() + 1);
        return outcome->rc;
    };
    c.on_success = [this, outcome] {
        if (outcome->passed) return;
        const Pair* message = &kAuthenticateFailed;
        switch (outcome->step) {
            case AuthStep::Activate:
            case AuthStep::Authenticate:
                break;
            case AuthStep::SelectApp:
                message = &kSelectAppFailed;
                break;
            case AuthStep::Challenge:
                message = &kChallengeFailed;
                break;
            case AuthStep::DeriveKey:
            case AuthStep::Encrypt:
                message = &kProcessKeyFailed;
                break;
        }
        shell_.reporter().box(BoxIcon::Information, tr_(kPromptTitle), tr_(*message));
    };
    shell_.run_command(std::move(c));
}

}  // namespace vemo::demo
