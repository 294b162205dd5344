#include "pcsc_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/apdu_history.h"
#include "ui/response_view.h"

namespace vemo::demo {
namespace {

constexpr Pair kStepMove{"第一步: 移动卡片", "Step 1: Move Card"};
constexpr Pair kStepInterface{"第二步: PCSC接口", "Step 2: PCSC Interface"};
constexpr Pair kStepReader{"第三步: PCSC读卡器", "Step 3: PCSC Reader"};

constexpr Pair kMoveIc{"移动卡到IC卡位置", "Move to IC Position"};
constexpr Pair kFeedIc{"进卡到IC卡位置", "Feed to IC Position"};
constexpr Pair kOpen{"打开PCSC接口", "Open PCSC Interface"};
constexpr Pair kClose{"关闭PCSC接口", "Close PCSC Interface"};
constexpr Pair kEject{"弹卡", "Eject"};
constexpr Pair kRetrieve{"收卡", "Retrieve"};
constexpr Pair kListReaders{"列出读卡器", "List Readers"};
constexpr Pair kConnect{"打开读卡器", "Connect"};
constexpr Pair kDisconnect{"关闭读卡器", "Disconnect"};
constexpr Pair kReset{"复位", "Reset"};
constexpr Pair kSend{"发送", "Send"};
constexpr Pair kReaderLabel{"读卡器", "Reader"};
constexpr Pair kCommandLabel{"C-APDU", "C-APDU"};
constexpr Pair kResponseLabel{"R-APDU", "R-APDU"};

constexpr Pair kMoveIcOk{"\"移动卡到IC卡位置\"命令执行成功",
                         "\"Move to IC Card Position\" command executed successfully"};
constexpr Pair kFeedIcOk{"\"进卡并停卡到IC卡位\"命令执行成功, 请从前端插入卡片",
                         "\"Feed, Move to IC card Position\" command executed successfully, please "
                         "insert card from the front"};
constexpr Pair kOpenOk{"打开PCSC接口成功",
                       "\"Open PCSC Interface\"  command executed successfully"};
constexpr Pair kCloseOk{"关闭PCSC接口成功",
                        "\"Close PCSC Interface\"  command executed successfully"};
constexpr Pair kEjectOk{"\"移动卡到不夹卡位置\"命令执行成功",
                        "\"Move to Noholding Position\" command executed successfully"};
constexpr Pair kRetrieveOk{"\"移动卡到回收箱中\"命令执行成功",
                           "\"Move to Reitrieve Box\" command executed successfully"};

}  // namespace

PcscPage::PcscPage(Shell& shell, QWidget* parent) : Page(shell, parent) {
    using S = Shown;
    auto named = [](QPushButton* b, const char* id) {
        b->setObjectName(QString::fromLatin1(id));
        return b;
    };
    auto move = [](unsigned char to) {
        return [to](const Link& l, char* rec) {
            return Vemo_MoveCard(l.handle, l.use_addr, l.mac_addr, to, rec);
        };
    };
    auto pcsc = [](unsigned char control) {
        return [control](const Link& l, char* rec) {
            return Vemo_PCSCControl(l.handle, l.use_addr, l.mac_addr, control, rec);
        };
    };
    auto group = [this](const Pair& title) { return texted(new QGroupBox(tr_(title)), title); };

    QGroupBox* moves = group(kStepMove);
    auto* m = new QGridLayout(moves);
    m->addWidget(named(command_button(
                           kFeedIc,
                           [](const Link& l, char* rec) {
                               return Vemo_EnterCard(l.handle, l.use_addr, l.mac_addr, '2', rec);
                           },
                           kFeedIcOk),
                       "1004"),
                 0, 0);
    m->addWidget(named(command_button(kMoveIc, move('1'), kMoveIcOk), "1003"), 0, 1);
    m->addWidget(named(command_button(kEject, move('3'), kEjectOk), "1012"), 1, 0);
    m->addWidget(named(command_button(kRetrieve, move('4'), kRetrieveOk), "1013"), 1, 1);

    QGroupBox* interface = group(kStepInterface);
    auto* i = new QVBoxLayout(interface);
    i->addWidget(named(command_button(kOpen, pcsc('0'), kOpenOk), "1005"));
    i->addWidget(named(command_button(kClose, pcsc('1'), kCloseOk), "1011"));

    // The host reader's controls: laid out, without action for now.
    QGroupBox* reader = group(kStepReader);
    auto* r = new QGridLayout(reader);
    readers_ = new QComboBox;
    readers_->setObjectName(QStringLiteral("1001"));
    readers_->setEnabled(false);
    r->addWidget(texted(new QLabel(tr_(kReaderLabel)), kReaderLabel), 0, 0);
    r->addWidget(readers_, 0, 1, 1, 3);
    auto* reader_buttons = new QHBoxLayout;
    const std::pair<const Pair*, const char*> idle[] = {{&kListReaders, "1006"},
                                                        {&kConnect, "1007"},
                                                        {&kDisconnect, "1008"},
                                                        {&kReset, "1009"},
                                                        {&kSend, "1010"}};
    for (const auto& [caption, id] : idle)
        reader_buttons->addWidget(named(sending_button(
                                            *caption, [](const QAbstractButton*) {}, S::Disabled),
                                        id));
    r->addLayout(reader_buttons, 1, 0, 1, 4);
    history_ = new vemo::ui::ApduHistory(QStringLiteral("apdu_history/pcsc"));
    history_->setObjectName(QStringLiteral("1002"));
    r->addWidget(texted(new QLabel(tr_(kCommandLabel)), kCommandLabel), 2, 0);
    r->addWidget(history_, 2, 1, 1, 3);
    response_ = new vemo::ui::ResponseView(shell.lang());
    response_->box()->setObjectName(QStringLiteral("1019"));
    r->addWidget(texted(new QLabel(tr_(kResponseLabel)), kResponseLabel), 3, 0, Qt::AlignTop);
    r->addWidget(response_, 3, 1, 1, 3);
    r->setRowStretch(3, 1);
    r->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(moves);
    left->addWidget(interface);
    left->addStretch();
    auto* layout = new QHBoxLayout(body());
    layout->addLayout(left);
    layout->addWidget(reader, 1);
}

void PcscPage::language_changed(Lang lang) {
    response_->set_language(lang);
}

}  // namespace vemo::demo
