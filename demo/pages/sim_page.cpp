#include "sim_page.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace vemo::demo {
namespace {

const IccExports kSimExports = {Vemo_SimCardActivate, Vemo_SimCardActivateWithVoltage,
                                Vemo_SimCardPowerOff, Vemo_SimT0Apdu, Vemo_SimT1Apdu};

const IccPageSetup kSimSetup = {
    true,
    {"激活以5.0V", "Activate(5.0V)"},
    {"激活电压可选", "Activate(Voltage)"},
    {"SIM卡下电", "SIM Card PW OFF"},
    {"T=0->APDU命令", "T=0->APDU"},
    {"T=1->APDU命令", "T=1->APDU"},
    {"激活Sim卡以5V成功", "Activate Sim card(5V) sucessfully!"},
    {"激活Sim卡成功", "Activate Sim card sucessfully!"},
    {"Sim 卡下电成功", "\"Sim Card Power off\"  command executed successfully"},
    {"Sim card T=0 APDU 命令执行成功", "\"Sim card T=0 APDU\"  command executed successfully"},
    {"Sim card T=1 APDU 命令执行成功", "\"Sim card T=1 APDU\"  command executed successfully"},
    {"1149", "1150", "1151", "1152", "1153"},
    "1147",
    "1001",
    "1148",
    "1019",
    "apdu_history/sim",
};

constexpr Pair kSelect{"选择SIM卡", "Select SIM"};
constexpr Pair kSelectOk{"Sim 卡选择成功", "\"Sim Card select\"  command executed successfully"};

}  // namespace

SimPage::SimPage(Shell& shell, QWidget* parent)
    : IccSessionPage(shell, kSimExports, kSimSetup, parent) {
    slot_list_ = new QComboBox;
    slot_list_->setObjectName(QStringLiteral("1155"));
    for (int i = 1; i <= 10; ++i)
        slot_list_->addItem(QStringLiteral("SIM%1").arg(i));
    slot_list_->setCurrentIndex(0);
    sending_control(slot_list_);
    QVBoxLayout* column = button_column();
    column->insertWidget(0, slot_list_);
    column->insertWidget(
        1, named(sending_button(kSelect, [this](const QAbstractButton* b) { select_slot(b); }),
                 "1154"));
    column->insertSpacing(2, 8);
    column->addStretch();
}

void SimPage::select_slot(const QAbstractButton* b) {
    const int index = slot_list_->currentIndex();
    if (index < 0 || index > 9) return;
    const unsigned char slot = static_cast<unsigned char>('0' + index);
    send(
        b,
        [slot](const Link& l, char* rec) {
            return Vemo_SelectSimSlot(l.handle, l.use_addr, l.mac_addr, slot, rec);
        },
        kSelectOk, [this] { shell_.information_box(tr_(kSelectOk)); });
}

}  // namespace vemo::demo
