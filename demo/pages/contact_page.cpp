#include "contact_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>
#include <iterator>
#include <memory>
#include <vector>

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

// The sub-tabs' captions, in the order of ContactTab: the same in both languages.
constexpr const char* kTabNames[] = {"CPU",    "SIM",    "SLE4428", "SLE4442", "AT102",
                                     "AT1604", "AT1608", "AT24xx",  "AT45041", "PC/SC"};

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

    tabs_ = new LazyTabs;
    tabs_->setObjectName(QStringLiteral("1004"));
    std::vector<LazyTabs::Maker> makers = {[&shell] { return new CpuPage(shell); },
                                           [&shell] { return new SimPage(shell); }};
    for (auto& make : memory_page_makers(shell))
        makers.push_back(std::move(make));
    makers.push_back([&shell] { return new PcscPage(shell); });
    for (std::size_t i = 0; i < makers.size() && i < std::size(kTabNames); ++i)
        tabs_->add_lazy_tab(std::move(makers[i]), QString::fromLatin1(kTabNames[i]));
    connect(tabs_, &LazyTabs::page_built, this,
            [this](int, QWidget* page) { sub_page(static_cast<Page*>(page)); });

    auto* layout = new QVBoxLayout(body());
    layout->addWidget(group);
    layout->addWidget(tabs_, 1);
    tabs_->page_of(tabs_->currentIndex());
}

Page* ContactPage::sub_tab_page(int index) {
    return static_cast<Page*>(tabs_->page_of(index));
}

CpuPage* ContactPage::cpu_page() {
    return qobject_cast<CpuPage*>(sub_tab_page(kCpuTab));
}

SimPage* ContactPage::sim_page() {
    return qobject_cast<SimPage*>(sub_tab_page(kSimTab));
}

PcscPage* ContactPage::pcsc_page() {
    return qobject_cast<PcscPage*>(sub_tab_page(kPcscTab));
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
            const int tab = contact_tab_for(code);
            if (tab < 0) return;
            tabs_->setCurrentIndex(tab);
            sub_tab_page(tab)->card_detected(code);
        });
}

void ContactPage::power_on(const QAbstractButton* b) {
    power_on_at(b, voltage_list_);
}

}  // namespace vemo::demo
