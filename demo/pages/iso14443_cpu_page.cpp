#include "iso14443_cpu_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <array>
#include <memory>

#include "hex_text.h"
#include "ui/apdu_history.h"
#include "ui/response_view.h"

namespace vemo::demo {

// What differs between the Type A and Type B pages.
struct CpuFamily14443 {
    using Answer = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char*, int*, char*);
    using Pps = int (*)(VemoHandle, unsigned char, unsigned char, const unsigned char*, char*);
    using Apdu = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char,
                         const unsigned char*, int, unsigned char*, int*, char*);
    using Plain = int (*)(VemoHandle, unsigned char, unsigned char, char*);

    bool type_a;
    Answer activate, read_atr;
    Pps pps;
    Apdu apdu;
    Plain deselect, halt;
    const char* activation_prefix;  // "ATR: " or "UID: "
    const char* settings_key;       // where the C-APDU history is kept
    // Ids: history, R-APDU, information, PPS0, PPS1, link; buttons activate, ATR, PPS, APDU,
    // deselect, halt.
    std::array<const char*, 6> box_ids;
    std::array<const char*, 6> button_ids;
    Pair deselect_ok, halt_ok;
};

namespace {

const CpuFamily14443 kTypeA{
    true,
    Vemo_TypeA_Activate,
    Vemo_TypeA_ReadATR,
    Vemo_TypeA_PPSRequest,
    Vemo_TypeA_APDU,
    Vemo_TypeA_Deselect,
    Vemo_TypeA_Halt,
    "ATR: ",
    "apdu_history/typea-cpu",
    {"1415", "1414", "1419", "1442", "1444", "1443"},
    {"1003", "1008", "1004", "1006", "1005", "1007"},
    {"Deselect 命令成功", "\"TypeA Deselect\"  command executed successfully"},
    {"Halt 命令成功", "\"TypeA Halt\"  command executed successfully"}};

const CpuFamily14443 kTypeB{
    false,
    Vemo_TypeB_Activate,
    Vemo_TypeB_ReadATR,
    Vemo_TypeB_PPSRequest,
    Vemo_TypeB_APDU,
    Vemo_TypeB_Deselect,
    Vemo_TypeB_Halt,
    "UID: ",
    "apdu_history/typeb-cpu",
    {"1424", "1425", "1421", "1446", "1445", "1444"},
    {"1408", "1413", "1409", "1410", "1411", "1412"},
    {"Deselect 命令成功", "\"TypeB Deselect\"  command executed successfully"},
    {"Halt 命令成功", "\"TypeB Halt\"  command executed successfully"}};

constexpr Pair kActivate{"激活卡片", "Activate Card"};
constexpr Pair kReadAtr{"获取复位信息", "Get ATR"};
constexpr Pair kPps{"PPS请求", "PPS Request"};
constexpr Pair kApdu{"发送APDU请求", "Send APDU"};
constexpr Pair kDeselect{"DeSelect请求", "DeSelect"};
constexpr Pair kHalt{"Halt命令", "Halt"};
constexpr Pair kLink{"有链接", "Has Link"};
constexpr Pair kCApdu{"C-APDU", "C-APDU"};
constexpr Pair kRApdu{"R-APDU", "R-APDU"};
constexpr Pair kInformation{"信息", "Information"};
constexpr Pair kPps0{"PPS0", "PPS0"};
constexpr Pair kPps1{"PPS1", "PPS1"};
constexpr Pair kCardGroup{"卡片操作", "Card"};
constexpr Pair kApduGroup{"APDU", "APDU"};

constexpr Pair kActivateOk{"激活卡片成功", "Activate card successfully"};
constexpr Pair kAtrOk{"获取复位信息", "Get ATR successfully"};
constexpr Pair kPpsOk{"PPS请求成功", "\"PPS Request Command\"  command executed successfully"};
constexpr Pair kApduOk{"APDU 命令执行成功", "\"APDU\"  command executed successfully"};
constexpr Pair kWrongApdu{"输入到C-APDU中的数据错误\r\n\r\n请以十六进制形式输入数据",
                          "Input wrong data in \"C-APDU\" ComboBox\r\n\r\nPlease input data "
                          "(hexadeimal number)"};
constexpr Pair kWrongPps{
    "错误的PPS数据\r\n\r\n请在\"PPS0\"和\"PPS1\"文本框中各输入1个十六进制数据"
    "\r\n\r\n例如: 00",
    "Wrong data in  \"PPS0\" or \"PPS1\"  TextBox \r\n\r\nPlease input 2 "
    "hexadecimal number in each of them\r\n\r\nFor example: 00"};

}  // namespace

Iso14443CpuPage::Iso14443CpuPage(Shell& shell, Type type, QWidget* parent)
    : Page(shell, parent), family_(type == Type::A ? kTypeA : kTypeB) {
    const CpuFamily14443& f = family_;
    const Shown greyed = f.type_a ? Shown::Disabled : Shown::Visible;
    auto plain = [this](const Pair& caption, CpuFamily14443::Plain call, const Pair& success) {
        return sending_button(caption, [this, call, success](const QAbstractButton* b) {
            run_and_inform(
                b,
                [call](const Link& l, char* rec) {
                    return call(l.handle, l.use_addr, l.mac_addr, rec);
                },
                success);
        });
    };

    history_ = new vemo::ui::ApduHistory(QString::fromLatin1(f.settings_key));
    named(history_, f.box_ids[0]);
    sending_control(history_);
    response_ = new vemo::ui::ResponseView(shell.lang());
    named(response_, f.box_ids[1]);
    information_ = new QLineEdit;
    named(information_, f.box_ids[2]);
    information_->setReadOnly(true);
    pps0_ = new QLineEdit(QStringLiteral("00"));
    named(pps0_, f.box_ids[3]);
    pps0_->setMaxLength(2);
    pps0_->setMaximumWidth(pps0_->fontMetrics().horizontalAdvance(QStringLiteral("DDD")) + 12);
    pps1_ = new QLineEdit(QStringLiteral("00"));
    named(pps1_, f.box_ids[4]);
    pps1_->setMaxLength(2);
    pps1_->setMaximumWidth(pps1_->fontMetrics().horizontalAdvance(QStringLiteral("DDD")) + 12);
    link_ = texted(new QCheckBox(tr_(kLink)), kLink);
    named(link_, f.box_ids[5]);
    link_->setChecked(true);

    auto* activate = named(
        sending_button(kActivate, [this](const QAbstractButton* b) { this->activate(b, false); }),
        f.button_ids[0]);
    auto* atr =
        named(sending_button(
                  kReadAtr, [this](const QAbstractButton* b) { this->activate(b, true); }, greyed),
              f.button_ids[1]);
    auto* pps = named(sending_button(
                          kPps, [this](const QAbstractButton* b) { pps_request(b); }, greyed),
                      f.button_ids[2]);
    auto* apdu = named(sending_button(kApdu, [this](const QAbstractButton* b) { send_apdu(b); }),
                       f.button_ids[3]);
    auto* deselect = named(plain(kDeselect, f.deselect, f.deselect_ok), f.button_ids[4]);
    auto* halt = named(plain(kHalt, f.halt, f.halt_ok), f.button_ids[5]);
    auto* pps0_label = caption(kPps0, pps0_);
    auto* pps1_label = caption(kPps1, pps1_);
    pps0_label->setEnabled(!f.type_a);
    pps1_label->setEnabled(!f.type_a);

    auto* card = texted(new QGroupBox(tr_(kCardGroup)), kCardGroup);
    auto* cl = new QGridLayout(card);
    cl->addWidget(activate, 0, 0);
    cl->addWidget(atr, 0, 1);
    cl->addWidget(deselect, 0, 2);
    cl->addWidget(halt, 0, 3);
    cl->addWidget(pps0_label, 1, 0);
    cl->addWidget(pps0_, 1, 1);
    cl->addWidget(pps1_label, 1, 2);
    cl->addWidget(pps1_, 1, 3);
    cl->addWidget(pps, 1, 4);
    cl->addWidget(caption(kInformation, information_), 2, 0);
    cl->addWidget(information_, 2, 1, 1, 5);
    cl->setColumnStretch(5, 1);

    auto* apdus = texted(new QGroupBox(tr_(kApduGroup)), kApduGroup);
    auto* al = new QGridLayout(apdus);
    al->addWidget(caption(kCApdu, history_), 0, 0);
    al->addWidget(history_, 0, 1);
    al->addWidget(link_, 0, 2);
    al->addWidget(apdu, 0, 3);
    al->addWidget(caption(kRApdu, response_->box()), 1, 0, Qt::AlignTop);
    al->addWidget(response_, 1, 1, 1, 3);
    al->setColumnStretch(1, 1);

    auto* top = new QVBoxLayout(body());
    top->addWidget(card);
    top->addWidget(apdus, 1);
}

void Iso14443CpuPage::language_changed(Lang lang) {
    response_->set_language(lang);
}

void Iso14443CpuPage::run_and_inform(const QAbstractButton* b, LibraryCall call,
                                     const Pair& success, std::function<void()> fill) {
    send(b, std::move(call), success, [this, success, fill = std::move(fill)] {
        if (fill) fill();
        shell_.information_box(tr_(success));
    });
}

void Iso14443CpuPage::activate(const QAbstractButton* b, bool atr_only) {
    struct Answer {
        std::array<unsigned char, 300> data{};
        int size = 0;
    };
    auto answer = std::make_shared<Answer>();
    const CpuFamily14443::Answer call = atr_only ? family_.read_atr : family_.activate;
    const QString prefix = QString::fromLatin1(atr_only ? "ATR: " : family_.activation_prefix);
    run_and_inform(
        b,
        [call, answer](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, answer->data.data(), &answer->size, rec);
        },
        atr_only ? kAtrOk : kActivateOk,
        [this, answer, prefix] {
            const int n = std::clamp(answer->size, 0, static_cast<int>(answer->data.size()));
            information_->setText(
                prefix +
                hex_text(QByteArray(reinterpret_cast<const char*>(answer->data.data()), n)));
        });
}

void Iso14443CpuPage::pps_request(const QAbstractButton* b) {
    const auto p0 = hex_bytes(pps0_->text().rightJustified(2, QLatin1Char('0')), 2);
    const auto p1 = hex_bytes(pps1_->text().rightJustified(2, QLatin1Char('0')), 2);
    if (!p0 || !p1) {
        shell_.error_box(tr_(kWrongPps));
        return;
    }
    const std::array<unsigned char, 2> pps{static_cast<unsigned char>((*p0)[0]),
                                           static_cast<unsigned char>((*p1)[0])};
    run_and_inform(
        b,
        [call = family_.pps, pps](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, pps.data(), rec);
        },
        kPpsOk);
}

void Iso14443CpuPage::send_apdu(const QAbstractButton* b) {
    const auto command = history_->take_command();
    if (!command) {
        shell_.error_box(tr_(kWrongApdu));
        return;
    }
    struct Answer {
        std::array<unsigned char, 300> data{};
        int size = 0;
    };
    auto answer = std::make_shared<Answer>();
    const unsigned char link = link_->isChecked() ? '1' : '0';
    send(
        b,
        [call = family_.apdu, link, c = *command, answer](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, link, c.data(),
                        static_cast<int>(c.size()), answer->data.data(), &answer->size, rec);
        },
        kApduOk,
        [this, answer] {
            const int n = std::clamp(answer->size, 0, static_cast<int>(answer->data.size()));
            response_->show_response(answer->data.data(), static_cast<std::size_t>(n));
        });
}

}  // namespace vemo::demo
