#include "contactless_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>
#include <memory>

#include "card_calls.h"
#include "id_card_page.h"
#include "iso14443_cpu_page.h"
#include "mifare_page.h"
#include "texts/status_text.h"
#include "ultralight_page.h"

namespace vemo::demo {
namespace {

constexpr Pair kMoveGroup{"卡片移动", "Move Card"};
constexpr Pair kFeed{"进卡到非接触卡位置", "Feed to Non-Contacted Position"};
constexpr Pair kMoveRf{"移动到非接触卡位置", "Move to Non-Contacted Position"};
constexpr Pair kEject{"弹卡", "Eject"};
constexpr Pair kRetrieve{"收卡", "Retrieve"};
constexpr Pair kDetect{"自动检测非接触IC卡", "Auto Detect Non-Contacted ICC"};

constexpr Pair kFeedOk{"\"进卡到非接触卡位置\"命令执行成功, 请从前端插入卡片",
                       "\"Feed, Move to Non-Contacted Position\" command executed successfully, "
                       "please insert card from the front"};
constexpr Pair kMoveRfOk{"\"移动卡到射频卡位置\"命令执行成功",
                         "\"Move to Non-Contacted Position\" command executed successfully"};
constexpr Pair kEjectOk{"\"移动卡到不夹卡位置\"命令执行成功",
                        "\"Move to Noholding Position\" command executed successfully"};
constexpr Pair kRetrieveOk{"\"移动卡到回收箱中\"命令执行成功",
                           "\"Move to Reitrieve Box\" command executed successfully"};
constexpr Pair kNone{"", ""};

// The sub-tab captions are the same in both languages.
constexpr const char* kTabNames[ContactlessPage::SubTabCount] = {
    "S50", "S70", "UL", "TypeA CPU", "TypeB CPU", "IDCard"};

}  // namespace

ContactlessPage::ContactlessPage(Shell& shell, QWidget* parent) : Page(shell, parent) {
    auto* moves = texted(new QGroupBox(tr_(kMoveGroup)), kMoveGroup);
    auto* ml = new QHBoxLayout(moves);
    ml->addWidget(named(command_button(kFeed, enter_card('1'), kFeedOk), "1003"));
    ml->addWidget(named(command_button(kMoveRf, move_card('0'), kMoveRfOk), "1004"));
    ml->addWidget(named(command_button(kEject, move_card('3'), kEjectOk), "1005"));
    ml->addWidget(named(command_button(kRetrieve, move_card('4'), kRetrieveOk), "1006"));
    ml->addWidget(named(
        sending_button(kDetect, [this](const QAbstractButton* b) { detect_card(b); }), "1007"));
    ml->addStretch();

    const LazyTabs::Maker makers[SubTabCount] = {
        [this] { return new MifarePage(shell_, MifarePage::Kind::S50); },
        [this] { return new MifarePage(shell_, MifarePage::Kind::S70); },
        [this] { return new UltralightPage(shell_); },
        [this] { return new Iso14443CpuPage(shell_, Iso14443CpuPage::Type::A); },
        [this] { return new Iso14443CpuPage(shell_, Iso14443CpuPage::Type::B); },
        [this] { return new IdCardPage(shell_); },
    };
    tabs_ = new LazyTabs;
    tabs_->setObjectName(QStringLiteral("subtabs"));
    for (int i = 0; i < SubTabCount; ++i)
        tabs_->add_lazy_tab(makers[i], QString::fromLatin1(kTabNames[i]));
    connect(tabs_, &LazyTabs::page_built, this,
            [this](int, QWidget* page) { sub_page(static_cast<Page*>(page)); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0) return;
        Page* p = page_of(static_cast<SubTab>(index));
        p->setFocus();
    });

    auto* top = new QVBoxLayout(body());
    top->addWidget(moves);
    top->addWidget(tabs_, 1);
    page_of(S50);
}

Page* ContactlessPage::page_of(SubTab tab) {
    return static_cast<Page*>(tabs_->page_of(tab));
}

void ContactlessPage::detect_card(const QAbstractButton* b) {
    auto data = std::make_shared<std::array<unsigned char, 48>>();
    send(
        b,
        [data](const Link& l, char* rec) {
            return Vemo_AutoDetectNonContactICC(l.handle, l.use_addr, l.mac_addr, data->data(),
                                                rec);
        },
        kNone,
        [this, data] {
            const std::uint8_t code = (*data)[0];
            shell_.information_box_and_status(
                QString::fromUtf8(vemo::texts::contactless_type_text(code, shell_.lang())));
            // The page of the card found comes to the front.
            const int tab = code == 0x30   ? UltraLight
                            : code == 0x31 ? S50
                            : code == 0x32 ? S70
                            : code == 0x33 ? TypeACpu
                                           : -1;
            if (tab < 0) return;
            tabs_->setCurrentIndex(tab);
            page_of(static_cast<SubTab>(tab))->card_detected(code);
        });
}

}  // namespace vemo::demo
