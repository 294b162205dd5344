#include "contact_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>
#include <memory>

#include "card_calls.h"
#include "cpu_page.h"
#include "memory_pages.h"
#include "pcsc_page.h"
#include "sim_page.h"
#include "texts/status_text.h"

namespace vemo::demo {
namespace {

constexpr Pair kCardGroup{"IC卡操作", "ICC Operation"};
constexpr Pair kFeed{"进卡到IC卡位", "Feed to IC Position"};
constexpr Pair kFeedOff{"禁止进卡", "Disable feed card"};
constexpr Pair kMoveIc{"发卡到IC卡位", "Move to IC Position"};
constexpr Pair kEject{"弹出", "Eject"};
constexpr Pair kRetrieve{"收卡", "Retrieve"};
constexpr Pair kDetect{"自动检测IC卡", "Auto Detect ICC"};
constexpr Pair kPowerOn{"IC卡上电", "ICC PW ON"};
constexpr Pair kPowerOff{"IC卡下电", "ICC PW OFF"};
constexpr Pair kVoltageLabel{"上电电压", "PW ON Voltage"};

constexpr Pair kFeedOk{"\"进卡并停卡到IC卡位\"命令执行成功, 请从前端插入卡片",
                       "\"Feed, Move to IC card Position\" command executed successfully, please "
                       "insert card from the front"};
constexpr Pair kFeedOffOk{"取消进卡设置成功",
                          "\"Disable feed card\"  command executed successfully"};
constexpr Pair kEjectOk{"\"弹卡\"命令执行成功", "\"Eject card\" command executed successfully"};
constexpr Pair kRetrieveOk{"\"收卡\"命令执行成功",
                           "\"Retrieve Card\" command executed successfully"};
constexpr Pair kPowerOffOk{"IC 卡下电操作成功",
                           "\"IC Card PW OFF\"  command executed successfully"};
constexpr Pair kMoveIcOk{"\"移动卡到IC卡位置\"命令执行成功",
                         "\"Move to IC Card Position\" command executed successfully"};
constexpr Pair kNone{"", ""};

}  // namespace

int contact_tab_for(std::uint8_t code) {
    if (code >= 0x30 && code <= 0x36) return kAt24xxTab;
    switch (code) {
        case 0x37:
            return kAt45041Tab;
        case 0x38:
            return kAt102Tab;
        case 0x39:
        case 0x3F:
            return kAt1604Tab;
        case 0x3A:
            return kAt1608Tab;
        case 0x3B:
            return kSle4442Tab;
        case 0x3C:
            return kSle4428Tab;
        case 0x3D:
        case 0x3E:
            return kCpuTab;
    }
    return -1;
}

ContactPage::ContactPage(Shell& shell, QWidget* parent) : Page(shell, parent) {
    auto handler = [this](void (ContactPage::*f)(const QAbstractButton*)) {
        return [this, f](const QAbstractButton* b) { (this->*f)(b); };
    };

    auto* group = texted(new QGroupBox(tr_(kCardGroup)), kCardGroup);
    auto* rows = new QVBoxLayout(group);
    auto* movement = new QHBoxLayout;
    auto* power = new QHBoxLayout;
    rows->addLayout(movement);
    rows->addLayout(power);
    // Entry mode "2" stops the card at the IC-card position, as the button and its text say.
    movement->addWidget(named(command_button(kFeed, enter_card('2'), kFeedOk), "1019"));
    movement->addWidget(named(command_button(kFeedOff, enter_card('0'), kFeedOffOk), "1084"));
    movement->addWidget(named(command_button(kMoveIc, move_card('1'), kMoveIcOk), "1006"));
    movement->addWidget(named(command_button(kEject, move_card('3'), kEjectOk), "1007"));
    movement->addWidget(named(command_button(kRetrieve, move_card('4'), kRetrieveOk), "1015"));
    movement->addStretch();
    power->addWidget(named(sending_button(kDetect, handler(&ContactPage::detect_card)), "1016"));
    power->addWidget(named(sending_button(kPowerOn, handler(&ContactPage::power_on)), "1024"));
    voltage_list_ = new QComboBox;
    voltage_list_->setObjectName(QStringLiteral("1266"));
    for (const char* v : {"1.8V", "3.0V", "5.0V"})
        voltage_list_->addItem(QString::fromLatin1(v));
    voltage_list_->setCurrentIndex(0);
    sending_control(voltage_list_);
    power->addWidget(caption(kVoltageLabel, voltage_list_));
    power->addWidget(voltage_list_);
    power->addWidget(named(command_button(
                               kPowerOff,
                               [](const Link& l, char* rec) {
                                   return Vemo_IcCardPowerOff(l.handle, l.use_addr, l.mac_addr,
                                                              rec);
                               },
                               kPowerOffOk),
                           "1025"));
    power->addStretch();

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("1004"));
    cpu_ = sub_page(new CpuPage(shell));
    sim_ = sub_page(new SimPage(shell));
    tab_pages_ = {cpu_, sim_};
    for (Page* p : make_memory_pages(shell))
        tab_pages_.push_back(sub_page(p));
    pcsc_ = sub_page(new PcscPage(shell));
    tab_pages_.push_back(pcsc_);
    for (Page* p : tab_pages_)
        tabs_->addTab(p, tr_(p->tab_title()));

    auto* layout = new QVBoxLayout(body());
    layout->addWidget(group);
    layout->addWidget(tabs_, 1);

    language_changed(shell.lang());
}

Page* ContactPage::sub_tab_page(int index) const {
    return index >= 0 && index < static_cast<int>(tab_pages_.size()) ? tab_pages_[index] : nullptr;
}

void ContactPage::language_changed(Lang lang) {
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->setTabText(i, QString::fromUtf8(tab_pages_[i]->tab_title().in(lang)));
}

void ContactPage::detect_card(const QAbstractButton* b) {
    auto data = std::make_shared<std::array<std::uint8_t, 48>>();
    send(
        b,
        [data](const Link& l, char* rec) {
            return Vemo_AutoDetectContactICC(l.handle, l.use_addr, l.mac_addr, data->data(), rec);
        },
        kNone,
        [this, data] {
            const std::uint8_t code = (*data)[0];
            shell_.information_box_and_status(
                QString::fromUtf8(vemo::texts::contact_page_type_text(code, shell_.lang())));
            Page* page = sub_tab_page(contact_tab_for(code));
            if (!page) return;
            tabs_->setCurrentWidget(page);
            page->card_detected(code);
        });
}

void ContactPage::power_on(const QAbstractButton* b) {
    power_on_at(b, voltage_list_);
}

}  // namespace vemo::demo
