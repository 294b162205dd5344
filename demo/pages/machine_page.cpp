#include "machine_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "card_calls.h"
#include "demo/shell/shell_texts.h"
#include "texts/status_text.h"
#include "ui/channel_diagram.h"

namespace vemo::demo {
namespace {

using Data = std::array<std::uint8_t, 48>;

// Groups.
constexpr Pair kResetGroup{"复位命令", "Initialize Command"};
constexpr Pair kFeedGroup{"前端进卡控制", "Feed card to"};
constexpr Pair kStopGroup{"设置进卡停卡位", ""};
constexpr Pair kMoveGroup{"移动卡", "Move Card To"};
constexpr Pair kStatusGroup{"读取设备状态", "Device status"};
constexpr Pair kSpeedGroup{"设置波特率", "Set Device BPS"};
constexpr Pair kIcGroup{"IC卡共用操作", "ICcard Cmd"};
constexpr Pair kDiagramGroup{"传感器及卡片位置", "Sensor and Card Location"};

// Buttons and labels.
constexpr Pair kGetVersion{"复位上传版本", "Initial and Get Version"};
constexpr Pair kResetEject{"复位并前端弹卡", "Initial and Eject"};
constexpr Pair kResetRetrieve{"复位并回收卡", "Initial and Retrieve"};
constexpr Pair kResetIc{"复位到IC卡位置", "Initial and Move to IC card Postion"};
constexpr Pair kResetMag{"复位到读磁卡位置", "Initial and Move to Read Magcard Position"};
constexpr Pair kMachineId{"获取机器ID号", "Get Machine ID"};
constexpr Pair kFeedOff{"禁止进卡", "Disable feed card"};
constexpr Pair kFeedMag{"进卡并停卡到读卡磁位", "Read Magcard Position"};
constexpr Pair kFeedMagOnly{"只进磁卡到读卡位置", "Detect Magstripe"};
constexpr Pair kFeedIc{"进卡并停卡到IC卡位", "IC Card Position"};
constexpr Pair kFeedRetrieve{"进卡并停卡到回收箱", "Reitrieve Box"};
constexpr Pair kFeedHold{"进卡并停到前端夹卡位", "Holding Position"};
constexpr Pair kFeedRf{"进卡到非接触卡位置", "Non-contact Position"};
constexpr Pair kShakeOn{"允许抖动进卡", "Eanble Shake"};
constexpr Pair kShakeOff{"禁止抖动进卡", "Disable Shake"};
constexpr Pair kSetStop{"设置进卡停卡位", "set stop position"};
constexpr Pair kMoveMag{"移动卡到读磁卡位置", "Read Magcard Position"};
constexpr Pair kMoveIc{"移动卡到IC卡位置", "IC card Position"};
constexpr Pair kMoveHold{"移动卡到前端夹卡位置", "Holding Position"};
constexpr Pair kMoveGate{"移动卡到不夹卡位置", "Nonholding Position"};
constexpr Pair kMoveRetrieve{"移动卡到回收箱中", "Reitrieve Box"};
constexpr Pair kMoveCardBox{"移动卡到卡箱", "Move to CardBox"};
constexpr Pair kMoveSendBox{"将卡片抖动弹出", "MovetoSendCardBox"};
constexpr Pair kCardPosition{"读卡片位置", "Check Card Position"};
constexpr Pair kSensorStates{"读传感器状态", "Check Sensor Status"};
constexpr Pair kSensorVoltage{"读传感器电压", " Check Sensor Voltage"};
constexpr Pair kEntryState{"查询进卡状态", "Check Entry States"};
constexpr Pair kSetSpeed{"设置波特率", "Set BPS"};
constexpr Pair kSpeedLabel{"BPS 选项", "BPS Option"};
constexpr Pair kDetectContact{"检测接触式IC卡", "Detect Contacted ICC"};
constexpr Pair kPowerOn{"接触式IC卡上电", "Contacted ICC PW ON"};
constexpr Pair kVoltageLabel{"上电电压", "PW ON Voltage"};
constexpr Pair kPowerOff{"接触式IC卡下电", "Contacted ICC PW OFF"};
constexpr Pair kDetectContactless{"检测非接触IC卡", "Detect Non-Contacted ICC"};
constexpr Pair kSetLed{"设置", "Set"};

// Success texts.
constexpr Pair kResetEjectOk{"\"复位并前端弹卡\"命令执行成功",
                             "\"Initial Eject\" command executed Eject successfuuly"};
constexpr Pair kResetRetrieveOk{"\"复位并回收卡\"命令执行成功",
                                "\"Initial Retrieve\" command executed successfuuly, version "
                                "information"};
constexpr Pair kResetIcOk{"\"复位到IC卡位置\"命令执行成功",
                          "\"Initial Move to Channel\" command execute successfuuly"};
constexpr Pair kResetMagOk{"\"复位到读磁卡位置\"命令执行成功",
                           "\"Initial and Move to Read magcard Position\" command executed "
                           "successfuuly"};
constexpr Pair kFeedOffOk{"取消进卡设置成功",
                          "\"Disable feed card\"  command executed successfully"};
constexpr Pair kFeedMagOk{"\"进卡并停卡到读磁卡位\"命令执行成功, 请从前端插入卡片",
                          "\"Feed, Move to Read Magcard Position\" command executed successfully, "
                          "please insert card from the front"};
constexpr Pair kFeedIcOk{"\"进卡并停卡到IC卡位\"命令执行成功, 请从前端插入卡片",
                         "\"Feed, Move to IC card Position\" command executed successfully, please "
                         "insert card from the front"};
constexpr Pair kFeedRetrieveOk{"\"进卡并停卡到回收箱\"命令执行成功, 请从前端插入卡片",
                               "\"Feed, Move to Reitrieve Box\" command executed successfully, "
                               "please insert card from the front"};
constexpr Pair kFeedHoldOk{"\"进卡并停到前端夹卡位\"命令执行成功, 请从前端插入卡片",
                           "\"Feed, Move to Holding Position\" command executed successfully, "
                           "please insert card from the front"};
constexpr Pair kFeedMagOnlyOk{"\"只进磁卡到读卡位置\"命令执行成功, 请从前端插入磁卡",
                              "\"Feed(Magcard) to Read MagCard Position\" command executed "
                              "successfully, please insert card from the front"};
constexpr Pair kFeedRfOk{"\"进卡到非接触卡位置\"命令执行成功, 请从前端插入卡片",
                         "\"Feed, Move to Non-Contacted Position\" command executed successfully, "
                         "please insert card from the front"};
constexpr Pair kShakeOnOk{"\"允许抖动进卡\"命令执行成功, 请从前端插入卡片",
                          "\"Enable Shaking Feed card\" command executed successfully, please "
                          "insert card from the front"};
constexpr Pair kShakeOffOk{"\"禁止抖动进卡\"命令执行成功, 请从前端插入卡片",
                           "\"Disable Shaking Feed card\" command executed successfully, please "
                           "insert card from the front"};
constexpr Pair kMoveMagOk{"\"移动卡到读磁卡位置\"命令执行成功",
                          "\"Move to Read Magcard Position\" command executed successfully"};
constexpr Pair kMoveIcOk{"\"移动卡到IC卡位置\"命令执行成功",
                         "\"Move to IC Card Position\" command executed successfully"};
constexpr Pair kMoveHoldOk{"\"移动卡到前端夹卡位置\"命令执行成功",
                           "\"Move to Holding Position\" command executed successfully"};
constexpr Pair kMoveGateOk{"\"移动卡到不夹卡位置\"命令执行成功",
                           "\"Move to Noholding Position\" command executed successfully"};
constexpr Pair kMoveRetrieveOk{"\"移动卡到回收箱中\"命令执行成功",
                               "\"Move to Reitrieve Box\" command executed successfully"};
constexpr Pair kMoveCardBoxOk{"\"移动卡到射频卡位置\"命令执行成功",
                              "\"Move to Non-Contacted Position\" command executed successfully"};
constexpr Pair kMoveSendBoxOk{"\"将卡片回收到发卡箱\"命令执行成功",
                              "\"Move Card to Send Card Box\" command executed successfully"};
constexpr Pair kPowerOffOk{"IC 卡下电操作成功",
                           "\"IC Card PW OFF\"  command executed successfully"};
constexpr Pair kSetLedOk{"设置led灯操作命令执行成功", "Set led command executed successfully"};
constexpr Pair kStopOk{"\"设置进卡停卡位\"命令执行成功",
                       "\"set stop Position\" command executed successfully"};
constexpr Pair kSpeedOk{"\"设置波特率\"命令执行成功",
                        "\"Set BaudRate\" command executed successfully"};
constexpr Pair kPositionOk{"读卡片位置, 命令执行成功",
                           "\"Chekc Card Position\", command executes successfully"};
constexpr Pair kEntryOk{"查进卡状态, 命令执行成功", "\"Query Entry States\", command OK"};
constexpr Pair kSensorsOk{"\"读传感器状态\"命令执行成功",
                          "\"Check Sensor Status\" command executed successfuuly"};
constexpr Pair kVoltageOk{"\"读传感器电压\"命令执行成功",
                          "\"Check Sensor Voltage\" command executed successfuuly"};
constexpr Pair kNone{"", ""};

// Messages.
constexpr Pair kVersionText{"读卡器版本信息: %s\r\n发卡机版本信息: %s",
                            "card reader version information: %s\r\ncard dispenser version "
                            "information: %s"};
constexpr Pair kRearClipRefused{"暂不支持设置移动到后端持卡位",
                                "not support set rear clip position"};
constexpr Pair kNoSpeedOption{"不能得到波特率选项", "Cann't get BPS option"};
constexpr Pair kSpeedChanged{"设置通讯波特率成功\r\n\r\n请以相应的波特率重新打开串口",
                             "Set device communication BPS successfully\r\n\r\nPlease click \"Open "
                             "Port\" button\r\n\r\n with coressponding BPS"};

// Stop-position list, sent as "0" + index (index 4 is refused).
constexpr Pair kStops[6] = {
    {"前端不夹卡位", "front non-clip position"},
    {"前端夹卡位", "front clip position"},
    {"射频卡读卡位", "rf position"},
    {"接触式Ic卡位", "ic position"},
    {"后端夹卡位", "rear clip position"},
    {"后端回收", "retain"},
};

QString fmt2(const Pair& p, Lang lang, const char* a, const char* b) {
    return QString::asprintf(p.in(lang), a, b);
}

}  // namespace

MachinePage::MachinePage(Shell& shell, QWidget* parent) : Page(shell, parent) {
    using S = Shown;
    auto group = [this](const Pair& title) {
        auto* g = texted(new QGroupBox(tr_(title)), title);
        new QVBoxLayout(g);
        return g;
    };
    auto add = [](QGroupBox* g, QWidget* w) { g->layout()->addWidget(w); };
    auto handler = [this](void (MachinePage::*f)(const QAbstractButton*)) {
        return [this, f](const QAbstractButton* b) { (this->*f)(b); };
    };
    auto reset = [](unsigned char mode) {
        return [mode](const Link& l, char* rec) {
            Data data{};
            return Vemo_Reset(l.handle, l.use_addr, l.mac_addr, mode, data.data(), rec);
        };
    };

    QGroupBox* resets = group(kResetGroup);
    add(resets, named(sending_button(kGetVersion, handler(&MachinePage::get_version)), "1017"));
    add(resets, named(command_button(kResetEject, reset('0'), kResetEjectOk), "1018"));
    add(resets, named(command_button(kResetRetrieve, reset('1'), kResetRetrieveOk), "1041"));
    add(resets, named(command_button(kResetIc, reset('3'), kResetIcOk, S::Hidden), "1042"));
    add(resets, named(command_button(kResetMag, reset('2'), kResetMagOk, S::Hidden), "1047"));
    add(resets,
        named(sending_button(kMachineId, handler(&MachinePage::get_machine_id), S::Disabled),
              "1048"));

    QGroupBox* feed = group(kFeedGroup);
    add(feed, named(command_button(kFeedOff, enter_card('0'), kFeedOffOk), "1010"));
    add(feed, named(command_button(kFeedMag, enter_card('1'), kFeedMagOk), "1009"));
    add(feed, named(command_button(kFeedMagOnly, enter_card('5'), kFeedMagOnlyOk), "1026"));
    add(feed, named(command_button(kFeedIc, enter_card('2'), kFeedIcOk, S::Hidden), "1019"));
    add(feed,
        named(command_button(kFeedRetrieve, enter_card('3'), kFeedRetrieveOk, S::Hidden), "1020"));
    add(feed, named(command_button(kFeedHold, enter_card('4'), kFeedHoldOk, S::Hidden), "1021"));
    add(feed, named(command_button(kFeedRf, enter_card('6'), kFeedRfOk, S::Hidden), "1027"));
    add(feed, named(command_button(kShakeOn, enter_card('7'), kShakeOnOk, S::Hidden), "1028"));
    add(feed, named(command_button(kShakeOff, enter_card('8'), kShakeOffOk, S::Hidden), "1029"));

    QGroupBox* stop = group(kStopGroup);
    stop_list_ = new QComboBox;
    stop_list_->setObjectName(QStringLiteral("1002"));
    stop_list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);  // the English entries are longer
    sending_control(stop_list_);
    add(stop, stop_list_);
    add(stop, named(sending_button(kSetStop, handler(&MachinePage::set_stop_position)), "1034"));

    QGroupBox* moves = group(kMoveGroup);
    add(moves, named(command_button(kMoveMag, move_card('0'), kMoveMagOk), "1016"));
    add(moves, named(command_button(kMoveIc, move_card('1'), kMoveIcOk), "1013"));
    add(moves, named(command_button(kMoveHold, move_card('2'), kMoveHoldOk), "1011"));
    add(moves, named(command_button(kMoveGate, move_card('3'), kMoveGateOk), "1014"));
    add(moves, named(command_button(kMoveRetrieve, move_card('4'), kMoveRetrieveOk), "1015"));
    add(moves,
        named(command_button(kMoveCardBox, move_card('7'), kMoveCardBoxOk, S::Disabled), "1030"));
    add(moves,
        named(command_button(kMoveSendBox, move_card('7'), kMoveSendBoxOk, S::Hidden), "1031"));

    QGroupBox* status = group(kStatusGroup);
    add(status,
        named(sending_button(kCardPosition, handler(&MachinePage::check_card_position)), "1043"));
    add(status,
        named(sending_button(kSensorStates, handler(&MachinePage::check_sensor_states)), "1008"));
    add(status,
        named(sending_button(kSensorVoltage, handler(&MachinePage::check_sensor_voltage)), "1012"));
    add(status,
        named(sending_button(kEntryState, handler(&MachinePage::check_entry_state)), "1022"));

    QGroupBox* speed = group(kSpeedGroup);
    speed_list_ = new QComboBox;
    auto* speed_label = caption(kSpeedLabel, speed_list_);
    speed_label->setEnabled(false);
    speed_list_->setObjectName(QStringLiteral("1128"));
    for (const char* s : {"9600", "19200", "38400", "57600"})
        speed_list_->addItem(QString::fromLatin1(s));
    speed_list_->setCurrentIndex(0);
    sending_control(speed_list_, S::Disabled);
    add(speed, speed_label);
    add(speed, speed_list_);
    add(speed,
        named(sending_button(kSetSpeed, handler(&MachinePage::set_speed), S::Disabled), "1045"));

    QGroupBox* ic = group(kIcGroup);
    add(ic,
        named(sending_button(kDetectContact, handler(&MachinePage::detect_contact_card)), "1023"));
    auto* voltage_row = new QWidget;
    auto* vl = new QGridLayout(voltage_row);
    vl->setContentsMargins(0, 0, 0, 0);
    voltage_list_ = new QComboBox;
    voltage_list_->setObjectName(QStringLiteral("1131"));
    for (const char* s : {"1.8V", "3.0V", "5.0V"})
        voltage_list_->addItem(QString::fromLatin1(s));
    voltage_list_->setCurrentIndex(0);
    sending_control(voltage_list_);
    vl->addWidget(caption(kVoltageLabel, voltage_list_), 0, 0);
    vl->addWidget(voltage_list_, 0, 1);
    add(ic, named(sending_button(kPowerOn, handler(&MachinePage::contact_power_on)), "1024"));
    add(ic, voltage_row);
    add(ic, named(command_button(
                      kPowerOff,
                      [](const Link& l, char* rec) {
                          return Vemo_IcCardPowerOff(l.handle, l.use_addr, l.mac_addr, rec);
                      },
                      kPowerOffOk),
                  "1025"));
    add(ic,
        named(sending_button(kDetectContactless, handler(&MachinePage::detect_contactless_card)),
              "1032"));
    // The LED list and its button stay hidden and disabled; the list offers the unit's three
    // LED modes, sent as "0" + index.
    led_list_ = new QComboBox;
    led_list_->setObjectName(QStringLiteral("1001"));
    led_list_->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    sending_control(led_list_, S::HiddenDisabled);
    add(ic, led_list_);
    add(ic,
        named(sending_button(kSetLed, handler(&MachinePage::set_led), S::HiddenDisabled), "1033"));

    QGroupBox* drawing = group(kDiagramGroup);
    diagram_ = new vemo::ui::ChannelDiagram;
    add(drawing, diagram_);

    for (QGroupBox* g : {resets, feed, stop, moves, status, speed, ic})
        static_cast<QVBoxLayout*>(g->layout())->addStretch();

    auto* grid = new QGridLayout(body());
    // The tab pane has its own margin; with these the page fits 1280 x 720 without scrolling.
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(resets, 0, 0);
    grid->addWidget(stop, 1, 0);
    grid->addWidget(feed, 0, 1);
    grid->addWidget(speed, 1, 1);
    grid->addWidget(moves, 0, 2, 2, 1);
    grid->addWidget(status, 0, 3);
    grid->addWidget(ic, 1, 3);
    grid->addWidget(drawing, 2, 0, 1, 4);
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);

    language_changed(shell.lang());
}

void MachinePage::language_changed(Lang lang) {
    stop_list_->clear();
    for (const Pair& p : kStops)
        stop_list_->addItem(QString::fromUtf8(p.in(lang)));
    stop_list_->setCurrentIndex(0);
    // A list's own minimum width is not worked out again when its items change.
    stop_list_->setMinimumWidth(stop_list_->sizeHint().width());

    diagram_->set_labels(vemo::ui::ChannelDiagram::labels_in(lang));
}

void MachinePage::query(const QAbstractButton* b,
                        int (*call)(VemoHandle, unsigned char, unsigned char, unsigned char*,
                                    char*),
                        const Pair& success, std::function<void(const std::uint8_t*)> decoded) {
    auto data = std::make_shared<Data>();
    send(
        b,
        [call, data](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, data->data(), rec);
        },
        success, [data, decoded = std::move(decoded)] { decoded(data->data()); });
}

void MachinePage::get_version(const QAbstractButton* b) {
    auto reader = std::make_shared<Data>();
    auto dispenser = std::make_shared<Data>();
    Command c;
    c.caption = caption_of(b);
    c.record = Command::RecordRule::OnFailure;
    c.call = [reader, dispenser](const Link& l, char* rec) {
        const int rc = Vemo_Reset(l.handle, l.use_addr, l.mac_addr, '3', reader->data(), rec);
        if (rc != 0) return rc;
        // The dispenser's version comes from a reset without address; its result is not used.
        std::vector<char> second(VEMO_RECORD_MAX, '\0');
        (void)Vemo_Reset(l.handle, 0, l.mac_addr, '2', dispenser->data(), second.data());
        return 0;
    };
    c.on_success = [this, reader, dispenser] {
        auto text_of = [](const Data& d) {
            return std::string(reinterpret_cast<const char*>(d.data()),
                               strnlen(reinterpret_cast<const char*>(d.data()), d.size()));
        };
        const QString text = fmt2(kVersionText, shell_.lang(), text_of(*reader).c_str(),
                                  text_of(*dispenser).c_str());
        shell_.information_box_and_status(text);
    };
    shell_.run_command(std::move(c));
}

void MachinePage::set_stop_position(const QAbstractButton* b) {
    const int index = stop_list_->currentIndex();
    if (index < 0) return;
    if (index == 4) {
        shell_.reporter().box(BoxIcon::Warning, tr_(text::kMessageTitle), tr_(kRearClipRefused));
        return;
    }
    const unsigned char pm = static_cast<unsigned char>('0' + index);
    send(
        b,
        [pm](const Link& l, char* rec) {
            return Vemo_setStopPos(l.handle, l.use_addr, l.mac_addr, pm, rec);
        },
        kStopOk);
}

void MachinePage::set_speed(const QAbstractButton* b) {
    const int index = speed_list_->currentIndex();
    if (index < 0) {
        shell_.error_box_and_status(tr_(kNoSpeedOption));
        return;
    }
    // 19200 is "4", 38400 "5"; 9600 and 57600 both send "3".
    const unsigned char pm = index == 1 ? '4' : index == 2 ? '5' : '3';
    auto close_result = std::make_shared<int>(0);
    send(
        b,
        [pm, close_result](const Link& l, char* rec) {
            const int rc = Vemo_SetCommBaud(l.handle, l.use_addr, l.mac_addr, pm, rec);
            // The unit now talks at the new speed: the port is closed so it can be opened again.
            if (rc == 0) *close_result = Vemo_CommClose(l.handle);
            return rc;
        },
        kSpeedOk,
        [this, close_result] {
            if (*close_result != 0) {
                shell_.error_box(tr_(text::kCloseFailed));
                return;
            }
            shell_.port_closed_by_page();
            shell_.information_box(tr_(kSpeedChanged));
        });
}

void MachinePage::get_machine_id(const QAbstractButton* b) {
    query(b, Vemo_GetMachineID, kNone, [this](const std::uint8_t* d) {
        const QString text = QString::fromUtf8(vemo::texts::machine_id_text(d, shell_.lang()));
        shell_.information_box_and_status(text);
    });
}

void MachinePage::check_card_position(const QAbstractButton* b) {
    query(b, Vemo_CheckCardPosition, kPositionOk, [this](const std::uint8_t* d) {
        diagram_->set_channel_status(d[0]);
        shell_.information_box(
            QString::fromUtf8(vemo::texts::card_position_text(d, shell_.lang())));
    });
}

void MachinePage::check_entry_state(const QAbstractButton* b) {
    query(b, Vemo_CheckCardEntry, kEntryOk, [this](const std::uint8_t* d) {
        shell_.information_box(
            QString::fromUtf8(vemo::texts::entry_state_text(d[0], shell_.lang())));
    });
}

void MachinePage::check_sensor_states(const QAbstractButton* b) {
    query(b, Vemo_CheckSensorStates, kSensorsOk, [this](const std::uint8_t* d) {
        diagram_->set_sensors(d);
        shell_.information_box(
            QString::fromUtf8(vemo::texts::sensor_states_text(d, 12, shell_.lang())));
    });
}

void MachinePage::check_sensor_voltage(const QAbstractButton* b) {
    query(b, Vemo_CheckSensorVoltage, kVoltageOk, [this](const std::uint8_t* d) {
        const auto report = vemo::texts::sensor_voltage_report(d, 10, shell_.lang());
        if (report.abnormal)
            shell_.error_box(QString::fromUtf8(report.abnormal_text));
        else
            shell_.information_box(tr_(kVoltageOk) + QString::fromUtf8(report.lines));
    });
}

void MachinePage::detect_contact_card(const QAbstractButton* b) {
    query(b, Vemo_AutoDetectContactICC, kNone, [this](const std::uint8_t* d) {
        const QString text = QString::fromUtf8(vemo::texts::contact_type_text(d[0], shell_.lang()));
        shell_.information_box_and_status(text);
    });
}

void MachinePage::detect_contactless_card(const QAbstractButton* b) {
    query(b, Vemo_AutoDetectNonContactICC, kNone, [this](const std::uint8_t* d) {
        const QString text =
            QString::fromUtf8(vemo::texts::contactless_type_text(d[0], shell_.lang()));
        shell_.information_box_and_status(text);
    });
}

void MachinePage::contact_power_on(const QAbstractButton* b) {
    power_on_at(b, voltage_list_);
}

void MachinePage::set_led(const QAbstractButton* b) {
    const unsigned char mode =
        static_cast<unsigned char>('0' + std::max(0, led_list_->currentIndex()));
    send(
        b,
        [mode](const Link& l, char* rec) {
            return Vemo_Led1Control(l.handle, l.use_addr, l.mac_addr, mode, rec);
        },
        kSetLedOk);
}

}  // namespace vemo::demo
