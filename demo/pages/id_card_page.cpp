#include "id_card_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <array>
#include <cstring>
#include <memory>

namespace vemo::demo {
namespace {

constexpr Pair kGroup{"ID卡操作", "ID Card Operation"};
constexpr Pair kRead{"读ID卡卡号", "Read ID Card No."};
constexpr Pair kNumber{"ID卡卡号：%s", "ID Card Nomber：%s"};
constexpr Pair kNone{"", ""};

}  // namespace

IdCardPage::IdCardPage(Shell& shell, QWidget* parent) : Page(shell, parent) {
    auto* group = texted(new QGroupBox(tr_(kGroup)), kGroup);
    auto* g = new QVBoxLayout(group);
    auto* button = sending_button(kRead, [this](const QAbstractButton* b) { read_number(b); });
    button->setObjectName(QStringLiteral("1003"));
    g->addWidget(button);
    number_ = new QLabel;
    number_->setObjectName(QStringLiteral("number"));
    number_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(number_);
    auto* layout = new QGridLayout(body());
    layout->addWidget(group, 0, 0);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
}

void IdCardPage::read_number(const QAbstractButton* b) {
    auto digits = std::make_shared<std::array<char, 16>>();
    send(
        b,
        [digits](const Link& l, char* rec) {
            return Vemo_GetIdCardNo(l.handle, l.use_addr, l.mac_addr, digits->data(), rec);
        },
        kNone,
        [this, digits] {
            (*digits).back() = '\0';
            last_number_ = QByteArray(digits->data());
            has_number_ = true;
            language_changed(shell_.lang());
            shell_.information_box_and_status(number_->text());
        });
}

void IdCardPage::language_changed(Lang lang) {
    if (has_number_)
        number_->setText(QString::asprintf(kNumber.in(lang), last_number_.constData()));
}

}  // namespace vemo::demo
