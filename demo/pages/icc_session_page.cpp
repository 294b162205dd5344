#include "icc_session_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "texts/card_text.h"
#include "ui/apdu_history.h"
#include "ui/response_view.h"

namespace vemo::demo {
namespace {

constexpr Pair kOperations{"操作", "Operation"};
constexpr Pair kVoltageLabel{"激活电压", "Voltage"};
constexpr Pair kCommandLabel{"C-APDU", "C-APDU"};
constexpr Pair kAtrLabel{"复位信息", "ATR"};
constexpr Pair kResponseLabel{"R-APDU", "R-APDU"};

constexpr Pair kNoVoltage{"不能的电压参数", "Cann't get voltage parameter"};
constexpr Pair kWrongVoltage{"错误电压参数", "Wrong voltage parameter"};

// What an activation hands back: the card type and the answer-to-reset.
struct Activation {
    unsigned char type = 0;
    std::array<unsigned char, 256> atr{};
    unsigned char atr_len = 0;
    std::vector<std::uint8_t> bytes() const {
        return {atr.begin(), atr.begin() + std::min<std::size_t>(atr_len, 254)};
    }
};

// An APDU's response: the driver writes at most 300 bytes.
struct ApduResponse {
    std::array<unsigned char, 512> bytes{};
    int len = 0;
};

}  // namespace

IccSessionPage::IccSessionPage(Shell& shell, const IccExports& exports, const IccPageSetup& setup,
                               QWidget* parent)
    : Page(shell, parent), exports_(exports), setup_(setup) {
    auto handler = [this](void (IccSessionPage::*f)(const QAbstractButton*)) {
        return [this, f](const QAbstractButton* b) { (this->*f)(b); };
    };
    auto* operations = texted(new QGroupBox(tr_(kOperations)), kOperations);
    buttons_ = new QVBoxLayout(operations);
    buttons_->addWidget(
        named(sending_button(setup.activate5, handler(&IccSessionPage::activate)), setup.ids[0]));
    buttons_->addWidget(named(
        sending_button(setup.activate_chosen, handler(&IccSessionPage::activate_with_voltage)),
        setup.ids[1]));
    voltage_list_ = new QComboBox;
    voltage_list_->setObjectName(QString::fromLatin1(setup.voltage_id));
    for (const char* v : {"1.8V", "3.0V", "5.0V"})
        voltage_list_->addItem(QString::fromLatin1(v));
    voltage_list_->setCurrentIndex(0);
    sending_control(voltage_list_);
    auto* voltage_row = new QHBoxLayout;
    voltage_row->addWidget(caption(kVoltageLabel, voltage_list_));
    voltage_row->addWidget(voltage_list_, 1);
    buttons_->addLayout(voltage_row);
    buttons_->addWidget(
        named(sending_button(setup.power_off, handler(&IccSessionPage::power_off)), setup.ids[2]));
    buttons_->addWidget(
        named(sending_button(setup.t0, [this](const QAbstractButton* b) { apdu(b, false); }),
              setup.ids[3]));
    buttons_->addWidget(
        named(sending_button(setup.t1, [this](const QAbstractButton* b) { apdu(b, true); }),
              setup.ids[4]));

    history_ = new vemo::ui::ApduHistory(QString::fromLatin1(setup.history_key));
    history_->setObjectName(QString::fromLatin1(setup.command_id));
    sending_control(history_);
    atr_ = new QLineEdit;
    atr_->setObjectName(QString::fromLatin1(setup.atr_id));
    atr_->setReadOnly(true);
    response_ = new vemo::ui::ResponseView(shell.lang());
    response_->box()->setObjectName(QString::fromLatin1(setup.response_id));

    auto* data = new QGridLayout;
    data->addWidget(caption(kCommandLabel, history_), 0, 0);
    data->addWidget(history_, 0, 1);
    data->addWidget(caption(kAtrLabel, atr_), 1, 0);
    data->addWidget(atr_, 1, 1);
    data->addWidget(caption(kResponseLabel, response_->box()), 2, 0, Qt::AlignTop);
    data->addWidget(response_, 2, 1);
    data->setRowStretch(2, 1);
    data->setColumnStretch(1, 1);

    auto* layout = new QHBoxLayout(body());
    layout->addWidget(operations);
    layout->addLayout(data, 1);
}

void IccSessionPage::language_changed(Lang lang) {
    response_->set_language(lang);
}

void IccSessionPage::activated(const Pair& ok, std::uint8_t type,
                               const std::vector<std::uint8_t>& atr) {
    QString text;
    for (std::uint8_t b : atr)
        text += QString::asprintf("%02X ", b);
    atr_->setText(text);
    const std::string type_text =
        vemo::texts::activation_type_text(type, setup_.sim, shell_.lang());
    // Another card type leaves the status line as it is.
    if (!type_text.empty())
        shell_.reporter().status(tr_(ok) + QStringLiteral("\r\n") + QString::fromUtf8(type_text));
}

void IccSessionPage::activate(const QAbstractButton* b) {
    auto out = std::make_shared<Activation>();
    const IccExports::Activate call = exports_.activate;
    send(
        b,
        [call, out](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, &out->type, out->atr.data(),
                        &out->atr_len, rec);
        },
        {"", ""}, [this, out] { activated(setup_.activate5_ok, out->type, out->bytes()); });
}

void IccSessionPage::activate_with_voltage(const QAbstractButton* b) {
    const int index = voltage_list_->currentIndex();
    if (index < 0) {
        shell_.error_box_and_status(tr_(kNoVoltage));
        return;
    }
    if (index > 2) {
        shell_.error_box_and_status(tr_(kWrongVoltage));
        return;
    }
    const unsigned char voltage = static_cast<unsigned char>('0' + index);
    auto out = std::make_shared<Activation>();
    const IccExports::ActivateWithVoltage call = exports_.activate_with_voltage;
    send(
        b,
        [call, voltage, out](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, voltage, &out->type, out->atr.data(),
                        &out->atr_len, rec);
        },
        {"", ""}, [this, out] { activated(setup_.activate_ok, out->type, out->bytes()); });
}

void IccSessionPage::power_off(const QAbstractButton* b) {
    const IccExports::PowerOff call = exports_.power_off;
    send(
        b, [call](const Link& l, char* rec) { return call(l.handle, l.use_addr, l.mac_addr, rec); },
        setup_.power_off_ok, [this] { shell_.information_box(tr_(setup_.power_off_ok)); });
}

void IccSessionPage::apdu(const QAbstractButton* b, bool t1) {
    const auto command = history_->take_command();
    if (!command) {
        shell_.error_box_and_status(tr_(vemo::ui::ApduHistory::kNotHexText));
        return;
    }
    auto out = std::make_shared<ApduResponse>();
    const IccExports::Apdu call = t1 ? exports_.t1 : exports_.t0;
    send(
        b,
        [call, bytes = *command, out](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, static_cast<int>(bytes.size()),
                        bytes.data(), out->bytes.data(), &out->len, rec);
        },
        t1 ? setup_.t1_ok : setup_.t0_ok,
        [this, out] {
            const std::size_t n = static_cast<std::size_t>(
                std::clamp(out->len, 0, static_cast<int>(out->bytes.size())));
            response_->show_response(out->bytes.data(), n);
        });
}

}  // namespace vemo::demo
