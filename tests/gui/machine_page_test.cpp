// vemo-3 against the virtual unit: the machine operations page and the result texts its
// commands show.
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>

#include "tests/gui/gui_fixture.h"
#include "ui/channel_diagram.h"

using namespace vemo::test;

class MachinePageTest : public GuiFixture {
    Q_OBJECT

  private slots:
    // ---- Error texts and decoders -------------------------------------------------------

    void errorTextsOfTheOddRows() {
        QVERIFY(connect_plain());
        struct Case {
            const char* fault;
            bool english;
            const char* text;
        } cases[] = {
            {"fault other-command", true,
             "Command failed, Error code: 0xFFFFFFFF, undefined in error code list"},
            {"fault other-command", false,
             "命令执行失败, 错误代码: 0xFFFFFFFF, 命令列表,中未定义此值"},
            {"fault negative 8", true,
             "Command failed, Error code: 0x08, undefined in error code list"},
            {"fault negative 8", false, "命令执行失败, 错误代码: 0x08, 命令列表,中未定义此值"},
            {"fault negative 0x93", true, "操作的BLOCK不存在"},
            {"fault negative 0x93", false, "操作的BLOCK不存在"},
            {"fault negative 6", true,
             "Command failed, Error code: 0x05, Information: Recycle Box Full"},
        };
        for (const Case& c : cases) {
            english(c.english);
            rec->clear();
            QVERIFY(control(QString::fromLatin1(c.fault)));
            QVERIFY(click("1043"));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
            QCOMPARE(rec->boxes[0].title, QStringLiteral("Error"));
            QCOMPARE(rec->boxes[0].text, u(c.text));
            QCOMPARE(w->status_text(), u(c.text));
            QCOMPARE(rec->boxes[0].status_then, u(c.text));  // already while the box is up
            QCOMPARE(rec->records.size(), 1);  // the record is appended on failure too
        }
    }

    void positionAndEntryDecodersByLanguage() {
        QVERIFY(connect_plain());
        struct Case {
            const char* data;
            const char* button;
            bool english;
            const char* starts;
        } cases[] = {
            {"393230", "1043", false, "通道状态值=0x39: 不标准卡片【长卡】\r\n\r\n卡箱状态值=0x32"},
            {"393230", "1043", true, "Channel Status Value=39: Wrong return Value\r\n\r\n"},
            {"3A3230", "1043", false, "通道状态值=0x3A: 不标准卡片【短卡】\r\n\r\n"},
            {"33", "1022", false, "进卡状态值=0x33: 允许后端进卡\r\n\r\n"},
            {"33", "1022", true, "Entry States=33: Wrong return value\r\n\r\n"},
        };
        for (const Case& c : cases) {
            english(c.english);
            rec->clear();
            QVERIFY(control(QStringLiteral("fault data %1").arg(QString::fromLatin1(c.data))));
            QVERIFY(click(c.button));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
            QCOMPARE(rec->boxes[0].title, QStringLiteral("Information"));
            QVERIFY2(rec->boxes[0].text.startsWith(u(c.starts)), qPrintable(rec->boxes[0].text));
        }
        english(true);
        QVERIFY(control(QStringLiteral("fault data 393230")));
        QVERIFY(click("1043"));
        QCOMPARE(w->status_text(),
                 QStringLiteral("\"Chekc Card Position\", command executes successfully"));
        QCOMPARE(page()->diagram()->card_state(), vemo::ui::ChannelDiagram::CardState::LongCard);
    }

    void voltageListStopsAtAbnormalSensor() {
        QVERIFY(connect_plain());
        QVERIFY(click("1012"));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
        QVERIFY(
            rec->boxes[0].text.startsWith(u("\"读传感器电压\"命令执行成功传感器: C_S1, 电压=")));
        QCOMPARE(rec->boxes[0].text.count(u("电压=")), 10);
        english(true);
        QVERIFY(click("1012"));
        QCOMPARE(rec->boxes[1].icon, BoxIcon::Information);
        QCOMPARE(rec->boxes[1].text.count(QStringLiteral("Voltage=")), 6);
        QVERIFY(rec->boxes[1].text.contains(QStringLiteral("Sensor: C_S6, Voltage=")));
        // The default voltages read the same in both languages, the sixth (card box empty) on
        // its 3.3 V scale.
        const QRegularExpression figure(QStringLiteral("=\\s*([0-9.]+) V"));
        QStringList zh_figures, en_figures;
        for (auto m = figure.globalMatch(rec->boxes[0].text); m.hasNext();)
            zh_figures << m.next().captured(1);
        for (auto m = figure.globalMatch(rec->boxes[1].text); m.hasNext();)
            en_figures << m.next().captured(1);
        QCOMPARE(en_figures, zh_figures.mid(0, 6));
        // A card box empty sensor at 2.89 V is healthy in English too.
        QVERIFY(control(QStringLiteral("voltage 5 0x0E00")));
        for (bool en : {true, false}) {
            english(en);
            rec->clear();
            QVERIFY(click("1012"));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
            QVERIFY2(
                rec->boxes[0].text.contains(en ? u("Sensor: C_S6, Voltage=  2.89 V     \r\n")
                                               : u("传感器: 发卡箱空 , 电压=  2.89 V     \r\n")),
                qPrintable(rec->boxes[0].text));
        }
        QVERIFY(control(QStringLiteral("voltage 5 clear")));

        english(false);
        QVERIFY(control(QStringLiteral("voltage 2 0x0410")));  // C_S3: 1040 * 5 / 1024 = 5.08 V
        rec->clear();
        QVERIFY(click("1012"));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QCOMPARE(rec->boxes[0].title, QStringLiteral("Error"));
        QCOMPARE(rec->boxes[0].text,
                 u("传感器: C_S3, 电压=  5.08 V     \r\n\r\n电压大于 5.00 V\r\n\r\n传感器异常"));
        QCOMPARE(w->status_text(), u("\"读传感器电压\"命令执行成功"));
    }

    void stopPositionRefusalSendsNothing() {
        QVERIFY(connect_plain());
        for (bool en : {false, true}) {
            english(en);
            rec->clear();
            take_frames();
            page()->stop_positions()->setCurrentIndex(4);
            QVERIFY(click("1034"));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Warning);
            QCOMPARE(rec->boxes[0].title, en ? QStringLiteral("Message") : u("提示"));
            QCOMPARE(rec->boxes[0].text, en ? QStringLiteral("not support set rear clip position")
                                            : u("暂不支持设置移动到后端持卡位"));
            QVERIFY(take_frames().empty());
            QVERIFY(rec->records.isEmpty());
        }
        page()->stop_positions()->setCurrentIndex(5);
        QVERIFY(click("1034"));
        const auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        QCOMPARE(frames[0][3], std::uint8_t{'.'});
        QCOMPARE(frames[0][4], std::uint8_t{'5'});
        QCOMPARE(w->status_text(),
                 QStringLiteral("\"set stop Position\" command executed successfully"));
        QCOMPARE(sim->with_unit([](vemo::sim::Unit& u) { return u.stop_position; }), '5');
    }

    void setSpeedSendsCodeAndClosesPort() {
        // 57600 sends "3" (9600), 19200 sends "4", 38400 "5", 9600 "3".
        struct Case {
            int index;
            std::uint8_t code;
            unsigned unit_speed;
        } cases[] = {{3, '3', 9600}, {1, '4', 19200}, {2, '5', 38400}, {0, '3', 9600}};
        unsigned speed = 9600;
        QVERIFY(!button("1045")->isEnabled());  // disabled on the page; the handler is driven
        for (const Case& c : cases) {
            QVERIFY(connect_plain(0, 0, speed));
            take_frames();
            page()->speeds()->setCurrentIndex(c.index);
            page()->set_speed(button("1045"));
            QVERIFY(idle());
            const auto frames = take_frames();
            QCOMPARE(frames.size(), std::size_t{1});
            QCOMPARE(frames[0][3], std::uint8_t{'F'});
            QCOMPARE(frames[0][4], c.code);
            QVERIFY(w->connection().handle == nullptr);
            QVERIFY(port_is_free());
            QVERIFY(w->open_button()->isEnabled());
            QVERIFY(!w->close_button()->isEnabled());
            QCOMPARE(w->port_value()->text(), u("关闭"));
            QCOMPARE(w->status_text(), u("\"设置波特率\"命令执行成功"));
            QCOMPARE(rec->boxes.last().icon, BoxIcon::Information);
            QCOMPARE(rec->boxes.last().text,
                     u("设置通讯波特率成功\r\n\r\n请以相应的波特率重新打开串口"));
            speed = c.unit_speed;
            QCOMPARE(sim->with_unit([](vemo::sim::Unit& u) { return u.config.baud; }), speed);
        }
        page()->speeds()->setCurrentIndex(-1);
        page()->set_speed(button("1045"));
        QCOMPARE(rec->boxes.last().text, u("不能得到波特率选项"));
    }

    void getVersionRunsTwoResets() {
        QVERIFY(connect_plain(1, 0));
        sim->clear_received();
        QVERIFY(click("1017"));
        const vemo::sim::Bytes line = sim->received();
        const vemo::sim::Bytes unaddressed = {0x02, 0x00, 0x02, '0', '2', 0x03, 0x01};
        QVERIFY(std::search(line.begin(), line.end(), unaddressed.begin(), unaddressed.end()) !=
                line.end());
        // The first reset is addressed; the second goes without address, which this unit
        // ignores: it shows on the line but the unit takes only the first as its command.
        const auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        QCOMPARE(frames[0][1], std::uint8_t{'0'});
        QCOMPARE(frames[0][4], std::uint8_t{'0'});
        QCOMPARE(frames[0][5], std::uint8_t{'3'});
        const QString text = u("读卡器版本信息: VM3-RDR-V2.13\r\n发卡机版本信息: ");
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
        QCOMPARE(rec->boxes[0].text, text);  // the unit answers only addressed frames
        QCOMPARE(w->status_text(), text);
        QVERIFY(rec->records.isEmpty());

        w->close_port();
        QVERIFY(connect_plain(0, 0));
        english(true);
        QVERIFY(click("1017"));
        QCOMPARE(rec->boxes.last().text,
                 QStringLiteral("card reader version information: VM3-RDR-V2.13\r\ncard dispenser "
                                "version information: VM3-DSP-V1.06"));
        QVERIFY(rec->records.isEmpty());
        // A failing first reset appends its record and shows the coded text.
        QVERIFY(control(QStringLiteral("fault negative 3")));
        QVERIFY(click("1017"));
        QCOMPARE(rec->records.size(), 1);
        QCOMPARE(rec->boxes.last().text,
                 QStringLiteral(
                     "Command failed, Error code: 0x03, Information: Command cannot be executed"));
    }

    void machinePageButtonsShownAsSpecified() {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const char* hidden[] = {"1042", "1047", "1019", "1020", "1021",
                                "1027", "1028", "1029", "1031", "1033"};
        const char* disabled[] = {"1048", "1030", "1045", "1033"};
        const char* usable[] = {"1017", "1018", "1041", "1010", "1009", "1026", "1034",
                                "1016", "1013", "1011", "1014", "1015", "1043", "1008",
                                "1012", "1022", "1023", "1024", "1025", "1032"};
        for (const char* id : hidden)
            QVERIFY2(!button(id)->isVisible(), id);
        for (const char* id : disabled)
            QVERIFY2(!button(id)->isEnabled(), id);
        for (const char* id : usable)
            QVERIFY2(button(id)->isVisible() && button(id)->isEnabled(), id);
        QVERIFY(!page()->leds()->isVisible());
        QVERIFY(!page()->speeds()->isEnabled());
        QCOMPARE(page()->voltages()->currentText(), QStringLiteral("1.8V"));
        QCOMPARE(page()->speeds()->currentText(), QStringLiteral("9600"));
        QCOMPARE(page()->stop_positions()->currentIndex(), 0);
        // While a call runs every sending control is off; afterwards the disabled ones stay off.
        QVERIFY(connect_plain());
        QVERIFY(control(QStringLiteral("fault late 600")));
        button("1043")->click();
        QVERIFY(w->busy());
        for (const char* id : usable)
            QVERIFY2(!button(id)->isEnabled(), id);
        QVERIFY(!page()->stop_positions()->isEnabled());
        QVERIFY(!w->close_button()->isEnabled());
        QVERIFY(idle());
        for (const char* id : usable)
            QVERIFY2(button(id)->isEnabled(), id);
        for (const char* id : disabled)
            QVERIFY2(!button(id)->isEnabled(), id);
        QVERIFY(w->close_button()->isEnabled());
    }

    void diagramFollowsPositionAndSensorQueries() {
        QVERIFY(connect_plain());
        vemo::ui::ChannelDiagram* d = page()->diagram();
        QCOMPARE(d->card_state(), vemo::ui::ChannelDiagram::CardState::NotQueried);
        QVERIFY(click("1043"));
        QCOMPARE(d->card_state(), vemo::ui::ChannelDiagram::CardState::NoCard);
        QVERIFY(click("1009"));  // feed to the magnetic read position
        QVERIFY(control(QStringLiteral("insert white-card")));
        QTRY_VERIFY_WITH_TIMEOUT(
            sim->with_unit([](vemo::sim::Unit& u) { return u.card_in_channel(); }), 5000);
        QVERIFY(click("1013"));  // to the IC position
        QVERIFY(click("1043"));
        QCOMPARE(d->card_state(), vemo::ui::ChannelDiagram::CardState::AtStop);
        QCOMPARE(d->card_stop(), 3);
        QVERIFY(rec->boxes.last().text.startsWith(u("通道状态值=0x33: IC卡位置有卡")));
        QVERIFY(click("1008"));
        const std::optional<bool> expected[5] = {false, false, true, true, false};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(d->sensor(i), expected[i]);
        QVERIFY(rec->boxes.last().text.startsWith(u("传感器: C_S1=无卡\r\n\r\n传感器: C_S2=无卡")));
        QCOMPARE(rec->boxes.last().text.count(QStringLiteral("\r\n\r\n")), 12);
    }

    void contactCardPowerAndDetection() {
        QVERIFY(connect_plain());
        QVERIFY(click("1023"));  // no card at the contacts
        QCOMPARE(rec->boxes.last().text, u("命令执行失败, 错误代码: 0x03, 错误信息: 命令不能执行"));
        QVERIFY(click("1009"));
        QVERIFY(control(QStringLiteral("insert white-card")));
        QTRY_VERIFY_WITH_TIMEOUT(
            sim->with_unit([](vemo::sim::Unit& u) { return u.card_in_channel(); }), 5000);
        QVERIFY(click("1013"));
        QVERIFY(click("1023"));
        QVERIFY2(rec->boxes.last().text.startsWith(u("IC卡型号值 = 0x")),
                 qPrintable(rec->boxes.last().text));
        QCOMPARE(w->status_text(), rec->boxes.last().text);
        QVERIFY(click("1032"));  // a blank card has no chip in the field
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Error);
        QCOMPARE(rec->boxes.last().text, u("命令执行失败, 错误代码: 0x03, 错误信息: 命令不能执行"));
        page()->voltages()->setCurrentIndex(2);
        take_frames();
        QVERIFY(click("1024"));
        auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        QCOMPARE(frames[0][3], std::uint8_t{'E'});
        page()->voltages()->setCurrentIndex(-1);
        rec->clear();
        QVERIFY(click("1024"));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].text, u("不能得到IC卡上电电压"));
        QVERIFY(take_frames().empty());
        // The hidden LED button (enabled here only to reach it) sends "0" + the list index.
        auto* leds = page()->findChild<QComboBox*>(QStringLiteral("1001"));
        QVERIFY(leds);
        leds->setCurrentIndex(2);
        button("1033")->setEnabled(true);
        QVERIFY(click("1033"));
        frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        QCOMPARE(frames[0][3], std::uint8_t{'I'});
        QCOMPARE(frames[0][4], std::uint8_t{'2'});
        QCOMPARE(w->status_text(), u("设置led灯操作命令执行成功"));
    }
};

QTEST_MAIN(MachinePageTest)
#include "machine_page_test.moc"
