// vemo-3 against the virtual unit: the shell, the reporting, and the machine operations page.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "demo/pages/machine_page.h"
#include "demo/shell/about_box.h"
#include "demo/shell/hex_pair.h"
#include "demo/shell/main_window.h"
#include "demo/shell/port_settings.h"
#include "demo/shell/record_view.h"
#include "demo/shell/shell_texts.h"
#include "sim/core/simulator.h"
#include "connection/port_diagnosis.h"
#include "ui/channel_diagram.h"

using namespace vemo::demo;

namespace {

// Records what the user would see; status and record still reach the window's own widgets,
// boxes never open.
class Recorder : public Reporter {
  public:
    struct Box {
        BoxIcon icon;
        QString title;
        QString text;
        bool window_visible;  // whether the window was still shown when the box came
    };
    explicit Recorder(MainWindow& w) : w_(w) {}
    void status(const QString& text) override {
        statuses << text;
        w_.window_reporter().status(text);
    }
    void record(const QString& text) override {
        records << text;
        w_.window_reporter().record(text);
    }
    void box(BoxIcon icon, const QString& title, const QString& text) override {
        boxes.push_back({icon, title, text, w_.isVisible()});
    }
    void clear() {
        boxes.clear();
        statuses.clear();
        records.clear();
    }

    QList<Box> boxes;
    QStringList statuses;
    QStringList records;

  private:
    MainWindow& w_;
};

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

class Vemo3Test : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<vemo::sim::Simulator> sim;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<Recorder> rec;

    MachinePage* page() const { return w->machine_page(); }
    QPushButton* button(const char* id) const {
        return page()->findChild<QPushButton*>(QString::fromLatin1(id));
    }
    bool control(const QString& line) {
        const std::string answer = sim->control(line.toStdString());
        if (answer.rfind("error", 0) == 0) qWarning("%s: %s", qPrintable(line), answer.c_str());
        return answer.rfind("error", 0) != 0;
    }
    bool idle() { return w->runner().wait_idle(30000); }
    // Connects without auto-detect at the unit's speed.
    // The unit is given the address first (none without address mode).
    bool connect_plain(int address_mode = 0, std::uint8_t address = 0, unsigned speed = 9600) {
        if (!control(address_mode ? QStringLiteral("address %1").arg(address)
                                  : QStringLiteral("address none")))
            return false;
        PortChoice c;
        c.port = QString::fromStdString(sim->port());
        c.speed = speed;
        c.address = address;
        c.address_mode = address_mode;
        w->connect_with(c);
        if (!idle() || !w->connection().handle) return false;
        rec->clear();
        w->clear_record();
        return true;
    }
    bool click(const char* id) {
        QPushButton* b = button(id);
        if (!b || !b->isEnabled()) return false;
        b->click();
        return idle();
    }
    // The frames the unit took since the last call.
    std::vector<vemo::sim::Bytes> take_frames() {
        auto f = sim->frames();
        sim->clear_received();
        return f;
    }
    bool port_is_free() const {
        return vemo::tools::diagnose_port(sim->port().c_str()).kind ==
               vemo::tools::PortDiagnosis::Kind::Opens;
    }
    void english(bool on) { (on ? w->english_button() : w->chinese_button())->click(); }
  private slots:
    void init() {
        sim = std::make_unique<vemo::sim::Simulator>();
        QVERIFY2(sim->ok(), sim->error().c_str());
        w = std::make_unique<MainWindow>();
        rec = std::make_unique<Recorder>(*w);
        w->install_reporter(rec.get());
    }

    void cleanup() {
        if (w) {
            w->runner().wait_idle(30000);
            if (w->connection().handle) w->close_port();
        }
        w.reset();
        rec.reset();
        sim.reset();
    }

    // ---- Connection ---------------------------------------------------------------------

    void autoDetectFindsUnitAt38400WithAddress2() {
        QVERIFY(control("speed 38400"));
        QVERIFY(control("address 2"));
        const QString port = QString::fromStdString(sim->port());
        PortChoice c{port, 9600, 0, 1, 1};
        w->connect_with(c);
        QVERIFY(w->busy());
        QVERIFY(!w->open_button()->isEnabled());
        QVERIFY(idle());

        QVERIFY(w->connection().handle != nullptr);
        QCOMPARE(w->connection().address, 2);
        QCOMPARE(w->connection().speed, 38400u);
        // Eight probes at 9600 and at 19200, the third at 38400 answers.
        QStringList probes;
        for (const QString& s : rec->statuses)
            if (s.contains(u("正在检测机器"))) probes << s;
        QCOMPARE(probes.size(), 19);
        QCOMPARE(probes[0], u("串口: %1 波特率: 9600 机器号: 30 正在检测机器...").arg(port));
        QCOMPARE(probes[1], u("串口: %1 波特率: 9600 机器号: 31 正在检测机器......").arg(port));
        QCOMPARE(probes[8], u("串口: %1 波特率: 19200 机器号: 30 正在检测机器...").arg(port));
        QCOMPARE(probes[18], u("串口: %1 波特率: 38400 机器号: 32 正在检测机器...").arg(port));

        QCOMPARE(w->port_value()->text(), port);
        QCOMPARE(w->version_value()->text(),
                 QString::fromStdString(sim->with_unit(
                     [](vemo::sim::Unit& u) { return u.config.dispenser_version; })));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
        QCOMPARE(rec->boxes[0].title, QStringLiteral("Information"));
        QCOMPARE(rec->boxes[0].text,
                 u("串口: %1 \r\n波特率: 38400 \r\n机器号: 32    \r\n\r\n检测到机器连接"
                   "\r\n\r\n单击中\"按钮\"进行联机通讯")
                     .arg(port));
        QCOMPARE(w->status_text(),
                 u("串口: %1 波特率: 38400 机器号: 32    检测到机器连接").arg(port));
        QVERIFY(!w->open_button()->isEnabled());
        QVERIFY(w->close_button()->isEnabled());
        QVERIFY(w->device_group()->isEnabled());
        QCOMPARE(w->device_list()->currentText(), QStringLiteral("32"));
        // The page's commands now reach the unit at its address.
        take_frames();
        QVERIFY(click("1043"));
        const auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        QCOMPARE(frames[0][1], std::uint8_t{'2'});
    }

    void autoDetectWithoutUnitShowsFailureOnce() {
        QVERIFY(control("address 5"));  // probes without address get no answer
        english(true);
        const QString port = QString::fromStdString(sim->port());
        w->connect_with(PortChoice{port, 9600, 0, 0, 1});
        QVERIFY(idle());
        QVERIFY(w->connection().handle == nullptr);
        QVERIFY(port_is_free());
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QCOMPARE(rec->boxes[0].title, QStringLiteral("Error"));
        QVERIFY(rec->boxes[0].text.startsWith(
            u("Current serial port: %1, \r\nBaudRate:   9600 bps\r\n           19200 bps\r\n"
              "           38400 bps\r\n\r\ndetect machine connection failed")
                .arg(port)));
        QCOMPARE(w->status_text(), QStringLiteral("Detect machine connection failed"));
        QStringList probes = rec->statuses.filter(QStringLiteral("now detecting machine"));
        QCOMPARE(probes.size(), 5);
        QCOMPARE(probes[4],
                 u("Serial Port: %1 BaudRate: 115200  now detecting machine...").arg(port));
        QVERIFY(w->open_button()->isEnabled());
    }

    void failedInitialisationShowsBoxAndLeavesPortClosed() {
        QVERIFY(control("address 4"));
        const QString port = QString::fromStdString(sim->port());
        w->connect_with(PortChoice{port, 9600, 1, 1, 0});  // address mode, device 31: no answer
        QVERIFY(idle());
        const QString first = u("串口: %1, 波特率: 9600, 机器号: 31 没有检测到RV8连接").arg(port);
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QVERIFY(rec->boxes[0].text.startsWith(first + u("\r\n\r\n[1]确认机器电源为DC 24V")));
        QVERIFY(rec->boxes[0].text.endsWith(u("[5]或者勾选上\"使用自动检测功能\", 检测机器\r\n")));
        QCOMPARE(w->status_text(), first);
        QVERIFY(w->connection().handle == nullptr);
        QVERIFY(port_is_free());
        QCOMPARE(w->port_value()->text(), u("关闭"));
        QVERIFY(w->open_button()->isEnabled());
        QVERIFY(!w->close_button()->isEnabled());
        QVERIFY(!w->device_group()->isEnabled());
    }

    void initialisationWithoutAddressConnects() {
        english(true);
        const QString port = QString::fromStdString(sim->port());
        w->connect_with(PortChoice{port, 9600, 0, 0, 0});
        QVERIFY(idle());
        const QString text =
            QStringLiteral(
                "Serial Port: %1, BaudRate: 9600\r\n\r\nMachine initialized successfully!")
                .arg(port);
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
        QCOMPARE(rec->boxes[0].text, text);
        QCOMPARE(w->status_text(), text);
        QVERIFY(w->connection().handle != nullptr);
        QCOMPARE(w->version_value()->text(), QStringLiteral("VM3-DSP-V1.06"));
        QVERIFY(!w->device_group()->isEnabled());  // no address mode
        QVERIFY(w->close_button()->isEnabled());
        // Nothing of the connection went into the record.
        QVERIFY(w->record_view()->toPlainText().isEmpty());
    }

    void openFailureShowsOpenFailedBox() {
        english(true);
        w->connect_with(PortChoice{QStringLiteral("/dev/vemo-no-such-port"), 9600, 0, 0, 1});
        QVERIFY(idle());
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QCOMPARE(rec->boxes[0].text,
                 QStringLiteral("Open serial port failed!\r\n\r\n[1]Make sure serial port is not "
                                "occupied by other program.\r\n\r\n[2]Make sure serial port is "
                                "existing in your PC."));
        QVERIFY(w->connection().handle == nullptr);
        QVERIFY(w->open_button()->isEnabled());
    }

    void openFailedMessageNamesTheGroup() {
        using K = vemo::tools::PortDiagnosis::Kind;
        const QString en = u(vemo::demo::text::kOpenFailed.en);
        const QString zh = u(vemo::demo::text::kOpenFailed.zh);
        struct Case {
            K kind;
            const char* group;
            Lang lang;
            QString expected;
        } cases[] = {
            {K::NoDevice, "", Lang::English, en},
            {K::Busy, "dialout", Lang::Chinese, zh},
            {K::Permission, "uucp", Lang::English,
             en + u("\r\n\r\n[3]No permission to use /dev/ttyUSB0: join the group \"uucp\" (sudo "
                    "usermod -aG uucp $USER) and log in again")},
            {K::Permission, "", Lang::Chinese,
             zh + u("\r\n\r\n[3]没有使用 /dev/ttyUSB0 的权限: 请把当前用户加入 \"dialout\" 组 "
                    "(sudo usermod -aG dialout $USER), 然后重新登录")},
        };
        for (const Case& c : cases) {
            vemo::tools::PortDiagnosis d;
            d.kind = c.kind;
            d.path = "/dev/ttyUSB0";
            d.group = c.group;
            QCOMPARE(open_failed_message(d, c.lang), c.expected);
        }
    }

    void exitDuringACallClosesAfterIt() {
        QVERIFY(connect_plain());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(control(QStringLiteral("fault late 800")));
        button("1043")->click();
        QVERIFY(w->busy());
        w->exit_button()->click();
        QVERIFY(w->isVisible());  // waits for the call
        QVERIFY(idle());
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(rec->boxes.size(), 1);  // the result was still reported
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
        QVERIFY(rec->boxes[0].window_visible);  // before the window closed
        QVERIFY(w->connection().handle == nullptr);
        QVERIFY(port_is_free());
    }

    // The connection procedure is a call too: the window closes once it has reported, and the
    // port it opened is closed again.
    void exitDuringConnectionClosesThePortAfterIt() {
        QVERIFY(control(QStringLiteral("address none")));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(control(QStringLiteral("fault late 800")));
        w->connect_with(PortChoice{QString::fromStdString(sim->port()), 9600, 0, 0, 0});
        QVERIFY(w->busy());
        w->exit_button()->click();
        QVERIFY(w->isVisible());  // waits for the connection
        QVERIFY(idle());
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(rec->boxes.size(), 1);  // the connection was still reported
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
        QVERIFY(rec->boxes[0].window_visible);
        QVERIFY(w->connection().handle == nullptr);
        QVERIFY(port_is_free());
    }

    void closeReturnsToClosedState() {
        QVERIFY(connect_plain(1, 0));
        QVERIFY(w->device_group()->isEnabled());
        w->close_button()->click();
        QVERIFY(w->connection().handle == nullptr);
        QVERIFY(port_is_free());
        QCOMPARE(w->status_text(), u("串口关闭"));
        QCOMPARE(w->port_value()->text(), u("关闭"));
        QCOMPARE(w->version_value()->text(), u("未知"));
        QVERIFY(w->open_button()->isEnabled());
        QVERIFY(!w->close_button()->isEnabled());
        QVERIFY(!w->device_group()->isEnabled());
        QCOMPARE(w->device_list()->currentIndex(), -1);
        // Pages get -101 with no port.
        QVERIFY(click("1043"));
        QCOMPARE(rec->boxes.last().text,
                 u("命令执行失败, 错误代码: -101, 错误信息: 串口未打开, 请先\"打开串口\""));
    }

    void deviceNumberChoiceAddressesTheUnit() {
        QVERIFY(connect_plain(1, 0));
        QVERIFY(control("address 3"));
        w->device_list()->setCurrentIndex(3);
        emit w->device_list()->activated(3);
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Warning);
        QCOMPARE(rec->boxes[0].title, QStringLiteral("Information"));
        QVERIFY(rec->boxes[0].text.startsWith(u("当前的设备号: 33\r\n\r\n")));
        take_frames();
        QVERIFY(click("1022"));
        const auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        QCOMPARE(frames[0][1], std::uint8_t{'3'});
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Information);  // the unit answered
    }

    void settingsDialogStartsWithAddressModeOff() {
        const QString port = QString::fromStdString(sim->port());
        w->set_port_source([port] { return QStringList{port}; });
        {
            PortSettingsDialog d(
                Lang::Chinese, 0, [port] { return QStringList{port}; }, *rec);
            QCOMPARE(d.windowTitle(), u("串口设置窗口"));
            d.address_mode_box()->setChecked(true);
            QVERIFY(d.device_box()->isEnabled());
            d.address_mode_box()->setChecked(false);
            QVERIFY(!d.device_box()->isEnabled());
            QVERIFY(!d.device_label()->isEnabled());
        }
        // Connected in address mode (with auto-detect), the next opening through the Open
        // button's path still starts with address mode unticked; auto-detect stays ticked.
        QVERIFY(control(QStringLiteral("address 0")));
        w->connect_with(PortChoice{port, 9600, 0, 1, 1});
        QVERIFY(idle());
        QVERIFY(w->connection().handle != nullptr);
        QCOMPARE(w->connection().address_mode, 1);
        w->close_port();
        english(true);
        rec->clear();
        bool inspected = false;
        QTimer::singleShot(0, w.get(), [&] {
            auto* again = w->findChild<PortSettingsDialog*>();
            if (again) QTimer::singleShot(0, again, &QDialog::reject);  // then cancelled
            QVERIFY(again);
            QCOMPARE(QApplication::activeModalWidget(), again);
            inspected = true;
            QCOMPARE(again->windowTitle(), QStringLiteral("Set Serial Port Form"));
            QVERIFY(!again->address_mode_box()->isChecked());
            QVERIFY(again->auto_detect_box()->isChecked());
            QVERIFY(!again->device_box()->isEnabled());
            QCOMPARE(again->speed_box()->currentText(), QStringLiteral("9600"));
            QCOMPARE(again->speed_box()->count(), 5);
            QCOMPARE(again->device_box()->currentText(), QStringLiteral("30"));
            QVERIFY(again->port_box()->isEditable());
            QCOMPARE(again->port_box()->currentText(), port);
        });
        w->open_port();
        QVERIFY(inspected);
        QVERIFY(!w->busy());  // cancelled: nothing was tried
        QVERIFY(w->connection().handle == nullptr);
        QVERIFY(rec->boxes.isEmpty());
    }

    void settingsDialogPortList() {
        const QString port = QString::fromStdString(sim->port());
        const QString missing = QStringLiteral("/dev/vemo-no-such-port");
        const PortSource source = [=] { return QStringList{missing, port}; };
        PortSettingsDialog d(Lang::English, 0, source, *rec);
        QCOMPARE(d.port_box()->count(), 2);  // listed without trying
        QCOMPARE(d.port_box()->currentText(), missing);
        d.auto_detect_box()->setChecked(true);  // rebuilt with only the ports that open
        QCOMPARE(d.port_box()->count(), 1);
        QCOMPARE(d.port_box()->currentText(), port);
        d.port_box()->setEditText(QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(d.choice().port, QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(d.choice().auto_detect, 1);
        QVERIFY(rec->boxes.isEmpty());

        // No port at all: the box, and the dialog is cancelled.
        PortSettingsDialog none(
            Lang::English, 1, [=] { return QStringList{missing}; }, *rec);
        QVERIFY(!none.ports_found());
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QVERIFY(rec->boxes[0].text.startsWith(
            QStringLiteral("In current PC\r\n\r\nnot detected serial port\r\n\r\n[1]")));
    }

    void virtualUnitLinkIsListedFirst() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        QCOMPARE(virtual_unit_link(), dir.filePath(QStringLiteral("vemo-sim.tty")));
        QVERIFY(!existing_ports().contains(virtual_unit_link()));  // no unit announced
        QVERIFY(QFile::link(QString::fromStdString(sim->port()), virtual_unit_link()));
        const QStringList ports = existing_ports();
        QVERIFY(!ports.isEmpty());
        QCOMPARE(ports.first(), virtual_unit_link());
        for (const QString& p : ports.mid(1))
            QVERIFY2(p.startsWith(QStringLiteral("/dev/tty")) ||
                         p.startsWith(QStringLiteral("/dev/serial/by-id/")),
                     qPrintable(p));
        QCOMPARE(ports_that_open(ports).first(), virtual_unit_link());
        // A link left behind by a unit that has gone is not offered.
        QFile::remove(virtual_unit_link());
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), virtual_unit_link()));
        QVERIFY(!existing_ports().contains(virtual_unit_link()));
        qputenv("XDG_RUNTIME_DIR", old);
    }

    // ---- Language -----------------------------------------------------------------------

    void languageSwitchRewritesAllTexts() {
        QCOMPARE(w->windowTitle(), u("Vemo-3_v20231213 演示程序"));
        QCOMPARE(w->status_text(), u("Vemo-3_v20231213 演示程序"));
        QVERIFY(w->chinese_button()->isChecked());
        QCOMPARE(w->open_button()->text(), u("打开串口"));
        QCOMPARE(w->port_value()->text(), u("关闭"));
        QCOMPARE(w->version_value()->text(), u("未知"));
        QCOMPARE(button("1017")->text(), u("复位上传版本"));
        QCOMPARE(page()->stop_positions()->itemText(5), u("后端回收"));

        english(true);
        QCOMPARE(w->connection().english, 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Vemo-3_v20231213 Demo"));
        const QStringList tabs = {"Control Cmd",   "Read Magcard Cmd",   "ISO15693 Card Cmd",
                                  "Contacted ICC", "Non-Contacted Card", "Movement Test"};
        QCOMPARE(w->tabs()->count(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(w->tabs()->tabText(i), tabs[i]);
        QCOMPARE(w->open_button()->text(), QStringLiteral("OPEN"));
        QCOMPARE(w->close_button()->text(), QStringLiteral("CLOSE"));
        QCOMPARE(w->exit_button()->text(), QStringLiteral("EXIT"));
        QCOMPARE(w->device_group()->title(), QStringLiteral("Device Number"));
        QCOMPARE(w->record_label()->text(), QStringLiteral("Display Record"));
        QCOMPARE(w->save_button()->text(), QStringLiteral("Save Display"));
        QCOMPARE(w->clear_button()->text(), QStringLiteral("Clear Display"));
        QCOMPARE(w->port_caption()->text(), QStringLiteral("Port"));
        QCOMPARE(w->version_caption()->text(), QStringLiteral("Version"));
        QCOMPARE(w->status_caption()->text(), QStringLiteral("Cmd Status"));
        QCOMPARE(w->port_value()->text(), QStringLiteral("Close"));
        QCOMPARE(w->version_value()->text(), QStringLiteral("Unknown"));
        QCOMPARE(w->chinese_button()->text(), u("中文(Chinese)"));
        QCOMPARE(w->english_button()->text(), u("English(英文)"));
        QCOMPARE(button("1017")->text(), QStringLiteral("Initial and Get Version"));
        QCOMPARE(button("1012")->text(), QStringLiteral(" Check Sensor Voltage"));
        QCOMPARE(button("1045")->text(), QStringLiteral("Set BPS"));
        QStringList groups;
        for (QGroupBox* g : page()->findChildren<QGroupBox*>())
            groups << g->title();
        QVERIFY(groups.contains(QStringLiteral("Initialize Command")));
        QVERIFY(groups.contains(QStringLiteral("Sensor and Card Location")));
        QVERIFY(!groups.contains(u("移动卡")));
        // The stop-position list is rebuilt with the first entry selected.
        page()->stop_positions()->setCurrentIndex(3);
        english(false);
        english(true);
        QCOMPARE(page()->stop_positions()->count(), 6);
        QCOMPARE(page()->stop_positions()->currentIndex(), 0);
        QCOMPARE(page()->stop_positions()->itemText(4), QStringLiteral("rear clip position"));
        QCOMPARE(page()->diagram()->labels().card_box, QStringLiteral("Card box"));

        // Back to Chinese; a connected port's name and version are not translated.
        QVERIFY(connect_plain());
        english(false);
        QCOMPARE(w->tabs()->tabText(5), u("卡片移动测试"));
        QCOMPARE(button("1048")->text(), u("获取机器ID号"));
        QCOMPARE(page()->diagram()->labels().card_box, u("发卡箱"));
        QCOMPARE(w->port_value()->text(), QString::fromStdString(sim->port()));
        QCOMPARE(w->version_value()->text(), QStringLiteral("VM3-DSP-V1.06"));
        // Messages follow the flag at the moment they are shown.
        QVERIFY(click("1022"));
        QCOMPARE(w->status_text(), u("查进卡状态, 命令执行成功"));
    }

    // ---- Record -------------------------------------------------------------------------

    void recordKeepsAppendingAcross1000Lines() {
        RecordView* r = w->record_view();
        for (int i = 0; i < 999; ++i)
            r->append_record(QStringLiteral("TX: %1 \r\n").arg(i));
        QCOMPARE(r->line_count(), 999);
        r->append_record(QStringLiteral("TX: 02 00 \r\nRX: 06 \r\n"));  // passes 1000 lines
        QCOMPARE(r->line_count(), 1001);
        r->append_record(QStringLiteral("TX: next \r\n"));  // emptied first
        QCOMPARE(r->line_count(), 1);
        QCOMPARE(r->toPlainText(), QStringLiteral("TX: next \n"));
        for (int i = 0; i < 1500; ++i)
            r->append_record(QStringLiteral("RX: %1 \r\n").arg(i));
        QVERIFY(r->line_count() >= 1 && r->line_count() <= 1000);
        QVERIFY(r->toPlainText().endsWith(QStringLiteral("RX: 1499 \n")));
        // Real records go in through the pattern the same way.
        QVERIFY(connect_plain());
        QVERIFY(click("1043"));
        QCOMPARE(rec->records.size(), 1);
        QVERIFY(rec->records[0].startsWith(QStringLiteral("TX: 02 00 02 31 30 03 ")));
        QCOMPARE(r->line_count(), 4);
    }

    void saveWritesCrLfAndEmptyRecordWritesEmptyFile() {
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("empty.txt"));
        QVERIFY(w->save_record_to(empty));
        QCOMPARE(QFileInfo(empty).size(), 0);

        QVERIFY(connect_plain());
        QVERIFY(click("1043"));
        QVERIFY(click("1022"));
        const QByteArray expected = (rec->records[0] + rec->records[1]).toLatin1();
        QVERIFY(expected.contains("\r\nRX: "));
        const QString path = dir.filePath(QStringLiteral("record.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));  // truncated by the save
        old.close();
        QVERIFY(w->save_record_to(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), expected);

        w->clear_button()->click();
        QVERIFY(w->record_view()->toPlainText().isEmpty());
        QVERIFY(w->save_record_to(path));
        QCOMPARE(QFileInfo(path).size(), 0);

        QVERIFY(rec->boxes.size() == 2);  // the two query results
        QVERIFY(!w->save_record_to(dir.filePath(QStringLiteral("no/such/dir/r.txt"))));
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Error);
    }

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
        QCOMPARE(rec->boxes[1].text.count(QStringLiteral("Voltage=")), 6);
        QVERIFY(rec->boxes[1].text.contains(QStringLiteral("Sensor: C_S6, Voltage=")));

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

    void slowCommandLeavesWindowResponsive() {
        QVERIFY(connect_plain());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(control(QStringLiteral("fault no-reply")));
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(50);
        QElapsedTimer clock;
        clock.start();
        button("1043")->click();
        QVERIFY(w->busy());
        QCOMPARE(w->status_text(), u("命令执行中: 读卡片位置 ..."));
        // The window thread keeps going: timers fire, the window moves and repaints.
        QTest::qWait(2000);
        QVERIFY(w->busy());
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        const QPoint before = w->pos();
        w->move(before + QPoint(40, 30));
        QTest::qWait(100);
        QCOMPARE(w->pos(), before + QPoint(40, 30));
        w->repaint();
        QVERIFY(!button("1043")->isEnabled());
        QVERIFY(!w->close_button()->isEnabled());
        QVERIFY(w->exit_button()->isEnabled());
        QVERIFY(idle());
        QVERIFY(clock.elapsed() >= 11000);  // the reply limit of 12 s ran out on the worker
        QVERIFY(ticks >= 150);
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].text,
                 u("命令执行失败, 错误代码: -107, 错误信息: 串口的流程最后一包数据超时"));
        QVERIFY(button("1043")->isEnabled());
    }

    void hexPairRoutine() {
        struct Case {
            const char* in;
            int byte;
            const char* after;
        } cases[] = {{"", 0, ""},     {"a", 0x0A, "0A"}, {"1f", 0x1F, "1F"},   {"G1", 0, "G1"},
                     {"1G", 0, "1G"}, {"g", 0, "g"},     {"ff9", 0xFF, "FF9"}, {"7", 0x07, "07"}};
        for (const Case& c : cases) {
            QString text = QString::fromLatin1(c.in);
            QCOMPARE(int{hex_pair_to_byte(text)}, c.byte);
            QCOMPARE(text, QString::fromLatin1(c.after));
        }
    }

    void aboutBoxTexts() {
        QCOMPARE(w->about_action()->text(), QStringLiteral("About vemo-3 Demo(&A)..."));
        AboutBox box;
        QCOMPARE(box.windowTitle(), QStringLiteral("About W415 Demo"));
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("version"))->text(),
                 QStringLiteral("ORVA-Vemo-3_V20191210"));
        english(true);
        QCOMPARE(w->about_action()->text(), QStringLiteral("About vemo-3 Demo(&A)..."));
    }

    // The main window in each language and the machine page with a card, as files to look at.
    void screenshots() {
        const QString dir = QStringLiteral(VEMO3_ARTIFACT_DIR);
        QVERIFY(QDir().mkpath(dir));
        w->resize(1360, 860);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(w->grab().save(dir + QStringLiteral("/main-zh.png")));
        QVERIFY(connect_plain());
        english(true);
        QVERIFY(click("1009"));
        QVERIFY(control(QStringLiteral("insert white-card")));
        QTRY_VERIFY_WITH_TIMEOUT(
            sim->with_unit([](vemo::sim::Unit& u) { return u.card_in_channel(); }), 5000);
        QVERIFY(click("1043"));
        QVERIFY(click("1008"));
        QVERIFY(w->grab().save(dir + QStringLiteral("/main-en.png")));
        english(false);
        QVERIFY(page()->grab().save(dir + QStringLiteral("/machine-page-zh.png")));
        QVERIFY(QFileInfo(dir + QStringLiteral("/main-en.png")).size() > 10000);
    }
};

QTEST_MAIN(Vemo3Test)
#include "vemo3_test.moc"
