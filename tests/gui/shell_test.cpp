// vemo-3 against the virtual unit: the window around the pages (connection, language, record,
// the command pattern's behaviour while a call runs, about box, screenshots).
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "demo/pages/contact_page.h"
#include "demo/pages/mifare_page.h"
#include "demo/pages/pcsc_page.h"
#include "demo/pages/sim_page.h"
#include "demo/shell/about_box.h"
#include "demo/shell/hex_pair.h"
#include "demo/shell/port_settings.h"
#include "demo/shell/record_view.h"
#include "demo/shell/settings_file.h"
#include "demo/shell/shell_texts.h"
#include "tests/file_limits.h"
#include "tests/gui/gui_fixture.h"
#include "ui/card_map.h"
#include "ui/channel_diagram.h"
#include "ui/eliding_combo_box.h"

using namespace vemo::test;

namespace {

// A control an operator types into or chooses from.
bool is_field(const QWidget* w) {
    // qobject_cast yields null for a null pointer, so a null widget counts as no field.
    // QAbstractSpinBox and QAbstractItemView are base classes and take in spin boxes, lists,
    // tables and trees alike. QPlainTextEdit does not derive from QTextEdit, so both have to be
    // named.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// The first widget of a layout item (itself, or the first widget of its layout).
QWidget* first_widget(QLayoutItem* item) {
    // Null is an accepted input because QGridLayout::itemAtPosition returns null for an empty cell
    // or one outside the grid, and the caller passes its result straight in.
    if (!item) return nullptr;
    if (item->widget()) return item->widget();
    // A nested layout is searched depth first, so a field wrapped in a row of its own is still
    // found. A spacer has neither widget nor layout and falls through to null.
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget* w = first_widget(l->itemAt(i))) return w;
    return nullptr;
}

// The labels under `root` that caption a field (the field stands right of the label or under
// it in their layout) without having it as their buddy, one line each.
QStringList captions_without_buddy(QWidget* root) {
    QStringList out;
    // findChildren is recursive, so nested layouts are visited one by one and the loop below needs
    // to look only at direct items.
    for (QLayout* layout : root->findChildren<QLayout*>()) {
        for (int i = 0; i < layout->count(); ++i) {
            auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget());
            // isVisible() is false for a widget on a tab that is not shown. The result therefore
            // covers just the pages on screen, and a caller has to show each tab and sub-tab
            // before asking.
            if (!label || label->text().isEmpty() || !label->isVisible()) continue;
            QWidget* field = nullptr;
            if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
                int row, column, rows, columns;
                // The spans matter: the neighbour is looked up past the label's whole extent. A
                // label at row 1, column 0 spanning two columns is compared with the item at row
                // 1, column 2, then with the one at row 2, column 0.
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                field = first_widget(grid->itemAtPosition(row, column + columns));
                // The cell below is tried when the cell to the right holds no field, so a label
                // with fields on both sides is judged by the right-hand one alone.
                if (!field || !is_field(field))
                    field = first_widget(grid->itemAtPosition(row + rows, column));
            } else if (i + 1 < layout->count()) {
                // In a layout other than a grid the neighbour is simply the next item, so a
                // stretch or second label between caption and field means that the pair is not
                // recognised.
                field = first_widget(layout->itemAt(i + 1));
            }
            // A label with no buddy and a label whose buddy is some other widget are both
            // reported, since the comparison is with the exact field found beside it.
            if (field && is_field(field) && field->isVisible() && label->buddy() != field)
                out << QStringLiteral("\"%1\" captions %2 %3")
                           .arg(label->text(),
                                QString::fromLatin1(field->metaObject()->className()),
                                field->objectName());
        }
    }
    return out;
}

}  // namespace

// Drives a real main window against a simulated unit and checks what an operator would see. Qt
// Test runs each private slot as one test. The fixture supplies the window (w), a recorder that
// takes the place of real message boxes and logs boxes, statuses and records (rec), and the unit
// (sim), which control() steers with text commands. Tests that need a call in progress click a
// button directly, check the busy state, then let idle() finish it before looking at the results.
// A failed QVERIFY or QCOMPARE only leaves the function it stands in, which matters in the lambdas
// below.
class ShellTest : public GuiFixture {
    Q_OBJECT

    // Every text the pages show, control by control: captions, list entries, tab captions, tool
    // tips.  Each tab of the window and of its pages is shown first, and the runner let finish
    // what showing started (a page's first look-up).
    QStringList texts_of_every_page() {
        // The result is one line per widget in findChildren order, so two runs can be compared
        // entry by entry. Failures come back as a one-line list because QVERIFY returns no value
        // and cannot be used in a function that returns one; such a list then fails the caller's
        // comparison.
        QStringList out;
        for (int i = 0; i < w->tabs()->count(); ++i) {
            Page* page = shown_page<Page>(i);
            if (!page) return {QStringLiteral("no page on tab %1").arg(i)};
            // Visiting each sub-tab makes pages that are created on first showing exist before the
            // texts are gathered. The last sub-tab of each tab widget stays selected afterwards.
            for (QTabWidget* sub : page->findChildren<QTabWidget*>())
                for (int k = 0; k < sub->count(); ++k)
                    sub->setCurrentIndex(k);
            if (!idle()) return {QStringLiteral("busy")};
            // The widgets are listed only now, after the sub-tabs were shown and the runner came
            // to rest; a list taken earlier would lack the controls created by those steps.
            for (QWidget* c : page->findChildren<QWidget*>()) {
                QStringList t;
                if (auto* b = qobject_cast<QAbstractButton*>(c))
                    t << b->text();
                else if (auto* g = qobject_cast<QGroupBox*>(c))
                    t << g->title();
                else if (auto* l = qobject_cast<QLabel*>(c))
                    t << l->text();
                else if (auto* e = qobject_cast<QLineEdit*>(c))
                    t << e->placeholderText();
                if (auto* list = qobject_cast<QComboBox*>(c))
                    for (int k = 0; k < list->count(); ++k)
                        t << list->itemText(k);
                if (auto* tabs = qobject_cast<QTabWidget*>(c))
                    for (int k = 0; k < tabs->count(); ++k)
                        t << tabs->tabText(k);
                // The tool tip is added even when it is empty, so it always holds the last place.
                // A button "A" with tip "B" reads "A|B", and without a tip "A|", which keeps a
                // lost tip visible in the comparison.
                t << c->toolTip();
                // The last three values go in through one arg() call, which replaces their markers
                // in a single pass. A caption that itself contains something like %4 is thus not
                // taken for a marker.
                out << QStringLiteral("tab %1 %2 %3: %4")
                           .arg(i)
                           .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName(),
                                t.join(QLatin1Char('|')));
            }
        }
        return out;
    }

  private slots:
    // ---- Connection ---------------------------------------------------------------------

    void autoDetectFindsUnitAt38400WithAddress2() {
        QVERIFY(control("speed 38400"));
        QVERIFY(control("address 2"));
        const QString port = QString::fromStdString(sim->port());
        // The fields after the speed are the device index, the address mode and auto-detect. Speed
        // 9600 and device 1 deliberately differ from the unit's settings, so a connection at 38400
        // with address 2 can only have come from detection.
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
        // The recorded statuses also hold the final result, so only those with the "now detecting"
        // wording count as probes.
        for (const QString& s : rec->statuses)
            if (s.contains(u("正在检测机器"))) probes << s;
        // 8 device numbers at 9600 plus 8 at 19200 plus 3 at 38400 make 19. Index 8 is therefore
        // the first probe at the second speed, and index 18 the one for device 32 that gets the
        // answer and ends the search.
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
        // The list follows the address that was found (2, shown as 32) and not the device 1 that
        // was passed in.
        QCOMPARE(w->device_list()->currentText(), QStringLiteral("32"));
        // The page's commands now reach the unit at its address.
        take_frames();
        QVERIFY(click("1043"));
        const auto frames = take_frames();
        // The frames of the detection were taken away just before the click, so exactly one frame
        // belongs to it. Its second byte is the address as an ASCII digit, not as the number 2.
        QCOMPARE(frames.size(), std::size_t{1});
        QCOMPARE(frames[0][1], std::uint8_t{'2'});
    }

    void autoDetectWithoutUnitShowsFailureOnce() {
        // The unit is in address mode here while the choice below leaves address mode off, so
        // every probe goes unanswered and the search has to run to its end.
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
        // status_then is the status line as it stood when the box opened. Equality with the final
        // text shows that the operator could already read the failure behind the box.
        QCOMPARE(rec->boxes[0].status_then, w->status_text());
        QStringList probes = rec->statuses.filter(QStringLiteral("now detecting machine"));
        // Without address mode there is one probe for each speed, so five in all, the last at
        // 115200; the address search needs eight per speed.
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
        // The same sentence is expected twice: as the whole status line and as the opening of the
        // box, which then adds numbered advice. Only the first and last items of that advice are
        // compared.
        const QString first = u("串口: %1, 波特率: 9600, 机器号: 31 没有检测到RV8连接").arg(port);
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QVERIFY(rec->boxes[0].text.startsWith(first + u("\r\n\r\n[1]确认机器电源为DC 24V")));
        QVERIFY(rec->boxes[0].text.endsWith(u("[5]或者勾选上\"使用自动检测功能\", 检测机器\r\n")));
        QCOMPARE(w->status_text(), first);
        QCOMPARE(rec->boxes[0].status_then, first);  // written before the box opened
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
        // All three numbers after the speed are zero: no address mode and no detection, so the
        // unit is initialised directly at 9600 and the device group has to stay disabled.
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
        // Auto-detect is on, yet a port that cannot be opened must end the procedure with one box
        // about the port and not with a detection failure after a series of probes.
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
        // Each expected text is built from the base message, so the table states only what a
        // diagnosis adds. Kinds other than Permission leave the message as it is even when a group
        // is known, as the Busy case shows. Permission appends item [3] with the group's name, and
        // an empty group falls back to "dialout".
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
        // The reply is held back so that the call is still under way when Exit is clicked. The
        // button is then clicked directly, without waiting for the result, because the next lines
        // look at the state during the call.
        QVERIFY(control(QStringLiteral("fault late 800")));
        button("1043")->click();
        QVERIFY(w->busy());
        w->exit_button()->click();
        QVERIFY(w->isVisible());  // waits for the call
        QVERIFY(idle());
        // The wait is needed because closing may follow the end of the call by a turn of the event
        // loop; a plain check right after idle() could come too early.
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(rec->boxes.size(), 1);  // the result was still reported
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
        // Order matters here: the result has to be reported while the window still exists on
        // screen, and only then may the window go and the port be released.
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
        // Exit is pressed before any handle has been handed to the window. The port opened by the
        // running procedure must still be closed, which the last two checks establish from both
        // sides: no handle in the window and a port that is free again.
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
        // The connection uses address mode, so the device group starts enabled and its being
        // disabled after the close is a real change.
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
        // Index -1 means that no entry is selected; a closed port must not go on showing the
        // device number of the last connection.
        QCOMPARE(w->device_list()->currentIndex(), -1);
        // Pages get -101 with no port.
        QVERIFY(click("1043"));
        // The command button stays usable with the port closed. The click is not swallowed but
        // ends in the ordinary failure box with code -101, the same way as an error from a call.
        QCOMPARE(rec->boxes.last().text,
                 u("命令执行失败, 错误代码: -101, 错误信息: 串口未打开, 请先\"打开串口\""));
    }

    void deviceNumberChoiceAddressesTheUnit() {
        QVERIFY(connect_plain(1, 0));
        QVERIFY(control("address 3"));
        // setCurrentIndex() called from code does not emit activated(), which Qt reserves for a
        // choice by the user. The signal is therefore emitted by hand after the index is set, in
        // the order a real choice would give.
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
        // List index 3 is shown as device 33 and goes out as the character '3'. The unit was moved
        // to address 3 beforehand, so its answer confirms the new address at both ends.
        QCOMPARE(frames[0][1], std::uint8_t{'3'});
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Information);  // the unit answered
    }

    void settingsDialogStartsWithAddressModeOff() {
        const QString port = QString::fromStdString(sim->port());
        // The window asks this source for its ports, so its dialog lists the simulated port and
        // does not depend on what the machine running the test has plugged in.
        w->set_port_source([port] { return QStringList{port}; });
        {
            PortSettingsDialog d(
                Lang::Chinese, 0, [port] { return QStringList{port}; }, *rec);
            QCOMPARE(d.windowTitle(), u("串口设置窗口"));
            // The box is ticked first because the device controls have to be seen enabled before
            // their being disabled proves anything.
            d.address_mode_box()->setChecked(true);
            QVERIFY(d.device_box()->isEnabled());
            d.address_mode_box()->setChecked(false);
            QVERIFY(!d.device_box()->isEnabled());
            QVERIFY(!d.device_label()->isEnabled());
        }
        // Connected in address mode (with auto-detect), the next opening through the Open
        // button's path still starts with address mode unticked; auto-detect stays ticked.
        QVERIFY(control(QStringLiteral("address 0")));
        // This call gives the window something to remember: address mode and auto-detect are both
        // on. The dialog opened further down must carry over only the second of them.
        w->connect_with(PortChoice{port, 9600, 0, 1, 1});
        QVERIFY(idle());
        QVERIFY(w->connection().handle != nullptr);
        QCOMPARE(w->connection().address_mode, 1);
        w->close_port();
        english(true);
        rec->clear();
        bool inspected = false;
        // open_port() blocks in the modal dialog's own event loop, so the inspection is queued
        // beforehand and runs inside that loop. The window is the timer's context object, so the
        // callback is dropped if the window is gone.
        QTimer::singleShot(0, w.get(), [&] {
            auto* again = w->findChild<PortSettingsDialog*>();
            // Closing the dialog is queued before the first check. A failed QVERIFY leaves only
            // this lambda, and without the queued reject the dialog would stay open and
            // open_port() would not return.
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
        // The flag tells whether the lambda ran and got past its first two checks. Without it, a
        // dialog that did not appear would leave the test with nothing checked and no failure.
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
        // Ticking auto-detect shrinks the list from two entries to one: the missing path was
        // current before, so the selection also has to move to the port that opens.
        d.auto_detect_box()->setChecked(true);  // rebuilt with only the ports that open
        QCOMPARE(d.port_box()->count(), 1);
        QCOMPARE(d.port_box()->currentText(), port);
        d.port_box()->setEditText(QStringLiteral("/dev/ttyUSB7"));
        // An edited text that is in no list entry is handed on as it stands, and is not replaced
        // by the entry that was selected before.
        QCOMPARE(d.choice().port, QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(d.choice().auto_detect, 1);
        QVERIFY(rec->boxes.isEmpty());

        // No port at all with auto-detect: the box, and the dialog is cancelled.
        PortSettingsDialog none(
            Lang::English, 1, [=] { return QStringList{missing}; }, *rec);
        QVERIFY(!none.ports_found());
        // With auto-detect there is nothing to search and no use in a typed path, so the dialog
        // counts as cancelled from its construction, without being executed.
        QVERIFY(none.cancelled_for_no_port());
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QVERIFY(rec->boxes[0].text.startsWith(
            QStringLiteral("In current PC\r\n\r\nnot detected serial port\r\n\r\n[1]")));
    }

    // No port found without auto-detect: the box, then the dialog stays open for a path to be
    // typed, and the typed path connects.
    void settingsDialogWithoutPortsTakesATypedPath() {
        QVERIFY(control(QStringLiteral("address none")));
        const QString port = QString::fromStdString(sim->port());
        w->set_port_source([] { return QStringList{}; });
        english(true);
        bool inspected = false;
        QTimer::singleShot(0, w.get(), [&] {
            auto* d = w->findChild<PortSettingsDialog*>();
            // If the expected dialog is not there, whatever modal window is open is closed so that
            // open_port() can return. The flag stays false and the test fails at
            // QVERIFY(inspected) and does not hang.
            if (!d) {
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
                return;
            }
            inspected = true;
            QVERIFY(d->isVisible());
            QVERIFY(!d->ports_found());
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
            QVERIFY(rec->boxes[0].text.startsWith(
                QStringLiteral("In current PC\r\n\r\nnot detected serial port")));
            QVERIFY(d->port_box()->isEditable());
            QVERIFY(d->port_box()->currentText().isEmpty());
            QVERIFY(!d->ok_button()->isEnabled());
            // Real key events are sent to the inner line edit, so the OK button has to react to
            // typing itself and goes from disabled to enabled as the path appears.
            QTest::keyClicks(d->port_box()->lineEdit(), port);
            QVERIFY(d->ok_button()->isEnabled());
            d->ok_button()->click();
        });
        // The call returns when the lambda has clicked OK. The connection itself then runs on its
        // own, which is why idle() comes before the handle is looked at.
        w->open_port();
        QVERIFY(inspected);
        QVERIFY(idle());
        QVERIFY(w->connection().handle != nullptr);
        QCOMPARE(w->port_value()->text(), port);
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Information);
    }

    void virtualUnitLinkIsListedFirst() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The link's place is derived from this environment variable. Pointing it at a temporary
        // folder keeps the test away from a simulator that the user may have running, and the
        // saved value is put back at the end.
        const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        QCOMPARE(virtual_unit_link(), dir.filePath(QStringLiteral("vemo-sim.tty")));
        QVERIFY(!existing_ports().contains(virtual_unit_link()));  // no unit announced
        // QFile::link takes the target first and the link's name second: the announced name now
        // leads to the simulated unit's port.
        QVERIFY(QFile::link(QString::fromStdString(sim->port()), virtual_unit_link()));
        const QStringList ports = existing_ports();
        QVERIFY(!ports.isEmpty());
        QCOMPARE(ports.first(), virtual_unit_link());
        // The first entry is left out because the link lies in the temporary folder; the entries
        // after it must be device paths.
        for (const QString& p : ports.mid(1))
            QVERIFY2(p.startsWith(QStringLiteral("/dev/tty")) ||
                         p.startsWith(QStringLiteral("/dev/serial/by-id/")),
                     qPrintable(p));
        QCOMPARE(ports_that_open(ports).first(), virtual_unit_link());
        // A link left behind by a unit that has gone is not offered.
        QFile::remove(virtual_unit_link());
        // The link exists but its target does not, so a lookup of the name alone is not enough:
        // the listing has to follow the link to its end.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), virtual_unit_link()));
        QVERIFY(!existing_ports().contains(virtual_unit_link()));
        qputenv("XDG_RUNTIME_DIR", old);
    }

    // ---- Language -----------------------------------------------------------------------

    void languageSwitchRewritesAllTexts() {
        // A new window starts in Chinese, and the status line shows the title until something else
        // is reported.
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
        // The leading space belongs to the expected caption; the comparison is exact.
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
        // Six entries after two further switches show that the list is cleared before it is
        // filled. Appending would have left a multiple of six, and keeping the old choice would
        // have left index 3 and not 0.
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

    // A page is built when its tab is first shown.  Built after a switch of language it shows
    // what a page built before the switch shows after it, sub-tabs made later included; and
    // the switch back re-applies the texts of both.
    void pagesBuiltLaterFollowTheLanguage() {
        QCOMPARE(w->tabs()->count(), 6);
        // Only the first page exists at the start. This is the precondition of the whole test: if
        // the other pages were built already, the two windows below would follow the same path and
        // the comparison would prove nothing.
        QVERIFY(w->page(0));
        for (int i = 1; i < w->tabs()->count(); ++i)
            QVERIFY2(!w->page(i), qPrintable(QString::number(i)));
        // Window A: English before its pages are built.
        english(true);
        const QStringList en_later = texts_of_every_page();
        english(false);
        const QStringList zh_after_switch = texts_of_every_page();
        // Window B: every page built in Chinese, then switched.
        w.reset();
        w = std::make_unique<MainWindow>();
        rec = std::make_unique<Recorder>(*w);
        w->install_reporter(rec.get());
        const QStringList zh_built = texts_of_every_page();
        english(true);
        const QStringList en_switched = texts_of_every_page();
        english(false);
        QCOMPARE(texts_of_every_page(), zh_built);
        // Sizes are compared first so that the loop cannot index past the end of the second list;
        // comparing entry by entry then names the control that differs.
        QCOMPARE(en_later.size(), en_switched.size());
        for (qsizetype i = 0; i < en_later.size(); ++i)
            QCOMPARE(en_later[i], en_switched[i]);
        for (qsizetype i = 0; i < zh_built.size(); ++i)
            QCOMPARE(zh_after_switch[i], zh_built[i]);
        // Without this check the test would also pass if switching the language changed nothing at
        // all, since all the lists would then be equal.
        QVERIFY(en_later != zh_built);
    }

    // A page built while a call runs (a main tab's, a sub-tab's) has its sending controls
    // disabled until the call ends, as the pages built before; one built after it, enabled.
    void pagesBuiltLaterFollowTheBusyState() {
        QVERIFY(connect_plain());
        // The late reply holds the call open while the contact page and its SIM sub-page are
        // created; both have to pick up the busy state at creation, as no new busy signal comes
        // for them.
        QVERIFY(control("fault late 300"));
        button("1043")->click();
        QVERIFY(w->busy());
        auto* contact = shown_page<ContactPage>(3);
        QVERIFY(contact);
        // The sub-page must not exist yet, or the next line would show an existing page and the
        // case of one created during a call would go untested.
        QVERIFY(!contact->sub_tabs()->page(kSimTab));
        contact->sub_tabs()->setCurrentIndex(kSimTab);
        QPushButton* feed = contact->findChild<QPushButton*>(QStringLiteral("1019"));
        QPushButton* sim_select =
            contact->sim_page()->findChild<QPushButton*>(QStringLiteral("1154"));
        QVERIFY(feed && sim_select);
        QVERIFY(!feed->isEnabled() && !sim_select->isEnabled());
        QVERIFY(!button("1043")->isEnabled());
        QVERIFY(idle());
        QVERIFY(feed->isEnabled() && sim_select->isEnabled());
        // Built with the runner idle again: usable at once, and disabled by the next call.
        auto* contactless = shown_page<Page>(4);
        QPushButton* rf_feed = contactless->findChild<QPushButton*>(QStringLiteral("1003"));
        QVERIFY(rf_feed && rf_feed->isEnabled());
        QVERIFY(control("fault late 300"));
        rf_feed->click();
        QVERIFY(w->busy());
        // The call is started from one tab and the button of another is checked with it: the busy
        // state applies across pages, not just to the page that sent the command.
        QVERIFY(!rf_feed->isEnabled() && !feed->isEnabled());
        QVERIFY(idle());
        QVERIFY(rf_feed->isEnabled());
    }

    // The window's own message boxes have Qt's buttons in the chosen language, from the start.
    void messageBoxButtonsFollowTheLanguage() {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QStringList seen;
        const auto ok_text_of_a_box = [&] {
            // box() blocks until its message box is closed, so the reading of the button is queued
            // first and runs inside the box's event loop. Accepting the box at the end is what
            // lets box() return.
            QTimer::singleShot(0, w.get(), [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // A missing box or button is noted as text and not checked here, so the number of
                // entries stays in step with the number of calls and the comparison at the end
                // shows what went wrong.
                seen << (box && box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->text()
                                                             : QStringLiteral("no box"));
                if (box) box->accept();
            });
            w->window_reporter().box(BoxIcon::Error, QStringLiteral("Error"),
                                     QStringLiteral("text"));
        };
        ok_text_of_a_box();
        english(true);
        ok_text_of_a_box();
        english(false);
        ok_text_of_a_box();
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0], u("确定"));
        // Depending on the platform's style the caption may carry an ampersand for its shortcut
        // key, so it is removed before comparing. The removal changes the list entry itself.
        QVERIFY2(seen[1].remove(QLatin1Char('&')) == QStringLiteral("OK"), qPrintable(seen[1]));
        QCOMPARE(seen[2], u("确定"));
    }

    // ---- Record -------------------------------------------------------------------------

    void recordKeepsAppendingAcross1000Lines() {
        RecordView* r = w->record_view();
        // The bound is tested before a text is added, not after. At 999 lines a two-line record
        // still goes in whole and makes 1001; the next one finds 1000 lines or more, so the view
        // is emptied and only the new text remains. A record is thus not split by the clearing.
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
        // Starting from one line, the view reaches 1000 with RX: 998, is emptied for RX: 999, and
        // holds 501 lines at the end. The check asks only for the bound and for the newest line
        // being last.
        QVERIFY(r->line_count() >= 1 && r->line_count() <= 1000);
        QVERIFY(r->toPlainText().endsWith(QStringLiteral("RX: 1499 \n")));
        // Real records go in through the pattern the same way.
        QVERIFY(connect_plain());
        QVERIFY(click("1043"));
        QCOMPARE(rec->records.size(), 1);
        QVERIFY(rec->records[0].startsWith(QStringLiteral("TX: 02 00 02 31 30 03 ")));
        QCOMPARE(r->line_count(), 4);
    }

    // A batch of records (what an endurance test made since the last refresh) leaves the
    // record as appending them one by one does: emptied where that would empty it, so a batch
    // longer than the bound keeps its tail; lines split by CR LF, CR or LF; partial lines.
    void recordBatchLeavesWhatOneByOneLeaves() {
        // `n` lines in one text.
        auto lines = [](int n) {
            QString out;
            for (int i = 0; i < n; ++i)
                out += QStringLiteral("TX: 02 00 %1 \r\n").arg(i);
            return out;
        };
        const QString ten = lines(10);
        // The expected counts follow from clearing at 1000 lines before an append. From 990 lines
        // the first ten make 1000, the second text clears the view, and 19 texts of ten leave 190.
        // From 5 lines, 100 texts make 1005, the next 100 fill 1000 again, and the last 50 leave
        // 500. An unfinished line counts as one, so 999 lines plus "RX: 06" are already at the
        // bound.
        struct Case {
            const char* name;
            QString before;  // in the record first
            QStringList batch;
            int lines_after;
        } cases[] = {
            {"into an empty record", {}, QStringList(10, lines(1)), 10},
            {"crossing the bound", lines(990), QStringList(20, ten), 190},
            {"at the bound", lines(1000), QStringList(3, lines(1)), 3},
            {"longer than the bound twice over", lines(5), QStringList(250, ten), 500},
            {"one record", lines(999), {ten}, 1009},
            {"partial lines",
             QStringLiteral("RX: 06"),
             {QStringLiteral(" 07"), QString(), QStringLiteral("\r\nTX"), QStringLiteral(": 01")},
             2},
            {"lone CR and LF",
             lines(997),
             {QStringLiteral("a\rb\nc\r"), QStringLiteral("\nd\r\n")},
             2},
            {"partial line at the bound", lines(999) + QStringLiteral("RX: 06"),
             QStringList(2, lines(1)), 2},
            {"partial line at the bound within the batch",
             lines(999),
             {QStringLiteral("RX: 06"), lines(1), lines(1)},
             2},
        };
        for (const Case& c : cases) {
            RecordView one_by_one, batched;
            // The view gets a definite size, small enough for the longer cases to need scrolling,
            // so that the scroll position compared below has a meaning.
            batched.resize(400, 300);
            if (!c.before.isEmpty())
                for (RecordView* r : {&one_by_one, &batched})
                    r->append_record(c.before);
            for (const QString& t : c.batch)
                one_by_one.append_record(t);
            batched.append_records(c.batch);
            // Text is compared as well as line counts, since two views can agree on the number of
            // lines and still have kept different records.
            QVERIFY2(batched.toPlainText() == one_by_one.toPlainText(), c.name);
            QCOMPARE(one_by_one.line_count(), c.lines_after);
            QCOMPARE(batched.line_count(), c.lines_after);
            // A batch must leave the view at its end, where the operator expects the newest
            // record.
            QCOMPARE(batched.verticalScrollBar()->value(), batched.verticalScrollBar()->maximum());
        }
    }

    void saveWritesCrLfAndEmptyRecordWritesEmptyFile() {
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("empty.txt"));
        QVERIFY(w->save_record_to(empty));
        QCOMPARE(QFileInfo(empty).size(), 0);

        QVERIFY(connect_plain());
        QVERIFY(click("1043"));
        QVERIFY(click("1022"));
        // The view keeps plain line feeds between its lines, while the records were made with CR
        // LF. Comparing the file with the records themselves shows that saving puts the CR back.
        const QByteArray expected = (rec->records[0] + rec->records[1]).toLatin1();
        QVERIFY(expected.contains("\r\nRX: "));
        const QString path = dir.filePath(QStringLiteral("record.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The earlier content is longer than the two records, so any part of it that survived the
        // save would show up behind them in the comparison.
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

    // A record save that fails part way (a size limit stands for a full disk) keeps the old
    // file whole, nothing beside it, and the box names the file and the reason; a named pipe is
    // refused without being opened.
    void recordSaveThatFailsKeepsTheOldFile() {
        // Ten lines of 26 bytes and ten of 27 make 530 bytes, well above the limit of 100 set
        // below, so the write is sure to be cut off part way.
        for (int i = 0; i < 20; ++i)
            w->record_view()->append_record(QStringLiteral("TX: 02 00 02 31 30 03 %1 \r\n").arg(i));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.txt"));
        const QByteArray old(5000, 'x');
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        {
            // The limit lives only inside this block, so that it does not touch the screenshots
            // and other files written by later tests.
            vemo::test::FileSizeLimit size(100);
            QVERIFY(size.ok());
            QVERIFY(!w->save_record_to(path));
        }
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        // A write beyond the size limit fails with EFBIG. Its system text is looked for in the
        // local encoding, so the check holds in whatever locale the test runs.
        QVERIFY2(rec->boxes[0].text.contains(path) &&
                     rec->boxes[0].text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(rec->boxes[0].text));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        f.close();
        // Hidden files are listed too, because a temporary file left beside the target could have
        // a name starting with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"record.txt"}));

        const QString pipe = dir.filePath(QStringLiteral("pipe"));
        // Opening a named pipe for writing blocks until someone reads from it. A save that opened
        // the pipe before looking at its type would hang here, so the return itself is part of the
        // test.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(!w->save_record_to(pipe));
        QVERIFY2(rec->boxes.last().text.contains(QStringLiteral("not a regular file")),
                 qPrintable(rec->boxes.last().text));
    }

    // A settings file far larger than the program writes is neither read nor changed: the
    // session's settings are kept apart, and the operator is told once.
    void aLargeSettingsFileIsLeftUnreadAndSaidOnce() {
        // A QSettings object made without arguments takes its file name from these two values,
        // which give the "vemo/vemo-3.conf" part of the path used below. They have to be set
        // before the first path is asked for.
        QCoreApplication::setOrganizationName(QStringLiteral("vemo"));
        QCoreApplication::setApplicationName(QStringLiteral("vemo-3"));
        // The file looked at is the one the settings library opens.
        QCOMPARE(settings_file_path(), QSettings().fileName());
        QTemporaryDir config;
        // The variable is changed after the comparison above, so the path function has to read the
        // environment on each call. The window created below then finds the prepared file in the
        // temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QString path = config.path() + QStringLiteral("/vemo/vemo-3.conf");
        QCOMPARE(settings_file_path(), path);
        QVERIFY(QDir().mkpath(config.path() + QStringLiteral("/vemo")));
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Growing the file with resize() gives it 2^30 bytes without writing them, and 2^30 / 2^20
        // is the 1024.0 MiB that the message has to name.
        QVERIFY(big.resize(qint64{1} << 30));  // 1 GiB, sparse
        big.close();

        w.reset();
        w = std::make_unique<MainWindow>();
        rec = std::make_unique<Recorder>(*w);
        w->install_reporter(rec.get());
        english(true);
        // The warning arrives through the event loop and not during construction. That leaves time
        // to install the recorder and switch to English, and the text is then expected in English.
        QTRY_COMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Warning);
        QCOMPARE(rec->boxes[0].text,
                 QStringLiteral("The settings file %1 holds 1024.0 MiB, far more than this program "
                                "writes: it was not read and is left as it is; the settings of "
                                "this session will not be kept.")
                     .arg(path));
        // Settings must now go to a place outside the folder with the large file. The write and
        // sync that follow would otherwise alter that file, which the unchanged size rules out.
        QVERIFY(!QSettings().fileName().startsWith(config.path()));
        QSettings().setValue(QStringLiteral("apdu_history/cpu"), QStringList({"00A4"}));
        QSettings().sync();
        QCOMPARE(QFileInfo(path).size(), qint64{1} << 30);

        // Once: a window made later says nothing more.
        w.reset();
        w = std::make_unique<MainWindow>();
        rec = std::make_unique<Recorder>(*w);
        w->install_reporter(rec.get());
        // The event loop gets a turn so that a repeated warning would have had the chance to
        // appear; checking at once would pass even if one were pending.
        QCoreApplication::processEvents();
        QVERIFY(rec->boxes.isEmpty());
    }

    void slowCommandLeavesWindowResponsive() {
        QVERIFY(connect_plain());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // With no reply at all the call lasts until its own time limit, long enough to watch the
        // window's behaviour in the meantime.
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
        // Two seconds at 50 ms give about 40 ticks. Half of that is asked for, so a loaded machine
        // does not fail the test, while a blocked window thread would give next to none.
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        const QPoint before = w->pos();
        w->move(before + QPoint(40, 30));
        QTest::qWait(100);
        QCOMPARE(w->pos(), before + QPoint(40, 30));
        w->repaint();
        QVERIFY(!button("1043")->isEnabled());
        // Closing the port under a running call is barred, but Exit stays available, because
        // leaving waits for the call to end.
        QVERIFY(!w->close_button()->isEnabled());
        QVERIFY(w->exit_button()->isEnabled());
        QVERIFY(idle());
        // The limit is 12 s, and a second of slack is allowed for the time that passed before the
        // clock and the call were in step. The ticks below, about 240 in theory, cover the whole
        // wait and not just its start.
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
        // The routine changes the text passed to it. A lone digit is padded ("a" becomes "0A"),
        // valid input is put in upper case, and only the first two characters make the byte, so
        // "ff9" gives 0xFF and keeps its third character. If one of those two is no hex digit, the
        // result is 0 and the text is untouched, which means that 0 alone does not tell bad input
        // from a real zero.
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
        // The menu entry is checked in both languages because it is expected to be the same in
        // each, unlike the window's other captions.
        QCOMPARE(w->about_action()->text(), QStringLiteral("About vemo-3 Demo(&A)..."));
    }

    // ---- Window size and layout -----------------------------------------------------------

    // Every tab page, in both languages, at the screen sizes the program is made for and at its
    // minimum size: no caption of the page or the window is cut (the pages scroll instead), and
    // the tab bar shows all tabs without scrolling from 1280 px on.  Each page is written to the
    // artifacts folder: page-<tab>-<language>.png at 1280 x 720, page-<tab>-<language>-<size>.png
    // at the other sizes.
    // Every label that captions a field on any page or sub-page has that field as its buddy.
    void everyCaptionLeadsToItsField() {
        {
            // The check sees a caption without its buddy, beside and above its field.
            QWidget form;
            auto* grid = new QGridLayout(&form);
            grid->addWidget(new QLabel(QStringLiteral("Address")), 0, 0);
            grid->addWidget(new QLineEdit, 0, 1);
            grid->addWidget(new QLabel(QStringLiteral("Mode")), 1, 0, 1, 2);
            grid->addWidget(new QComboBox, 2, 0, 1, 2);
            form.show();
            QCOMPARE(captions_without_buddy(&form).size(), 2);
        }
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTabWidget* tabs = w->tabs();
        QStringList missing;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QList<QTabWidget*> subs = tabs->widget(i)->findChildren<QTabWidget*>();
            // A page without sub-tabs still has to be checked once. The null entry makes the inner
            // loop run a single time with k = 0 and no tab to select.
            if (subs.isEmpty()) subs << nullptr;
            for (QTabWidget* sub : subs) {
                for (int k = 0; k < (sub ? sub->count() : 1); ++k) {
                    if (sub) sub->setCurrentIndex(k);
                    // The event loop runs once so that the tab just selected is laid out and
                    // visible; labels that are not visible are skipped by the check.
                    QTest::qWait(0);
                    for (const QString& m : captions_without_buddy(tabs->widget(i)))
                        missing << QStringLiteral("tab %1.%2: ").arg(i).arg(k) + m;
                }
            }
        }
        // The whole page is searched again for each sub-tab. Where a page has several tab widgets,
        // the same caption can be reported under the same tab numbers more than once.
        missing.removeDuplicates();
        // All findings are printed before the check, so one run shows the full list and not just
        // the first caption.
        for (const QString& m : missing)
            qWarning("%s", qPrintable(m));
        QVERIFY(missing.isEmpty());
    }

    void everyPageFitsAt1280x720AndTheOtherSizes() {
        const QString dir = QStringLiteral(VEMO3_ARTIFACT_DIR);
        QVERIFY(QDir().mkpath(dir));
        {
            // The check sees a squeezed caption, a box too narrow for its text or for as many
            // digits as it takes, a list too narrow for an item it is not showing, and a card
            // map label cut with "…"; a list that elides is judged by its current item alone.
            QWidget squeezed;
            auto* b = new QPushButton(QStringLiteral("Initial and Get Version"), &squeezed);
            b->setGeometry(0, 0, 40, b->sizeHint().height());
            auto* text = new QLineEdit(QStringLiteral("01020304"), &squeezed);
            auto* digits = new QLineEdit(&squeezed);
            // The field is empty but accepts eight characters. Its width has to be judged by what
            // it can take, not by what it shows.
            digits->setMaxLength(8);
            auto* list = new QComboBox(&squeezed);
            list->addItems({QStringLiteral("Feed"), QStringLiteral("Dispense->Read continuously")});
            auto* eliding = new vemo::ui::ElidingComboBox(&squeezed);
            eliding->addItems({list->itemText(0), list->itemText(1)});
            auto* map = new vemo::ui::CardMap(&squeezed);
            map->set_zones({{QStringLiteral("App Zone 1 Wrong Erase PSW Counting Area"),
                             {},
                             0,
                             1,
                             Qt::white}});
            int y = 40;
            // The controls are stacked 40 px apart from y = 40 and are 60 px wide, so the list's
            // longer entry, which is not the one showing, cannot fit. The element type is spelled
            // out because the pointers are of different classes.
            for (QWidget* c : std::initializer_list<QWidget*>{text, digits, list, eliding, map}) {
                c->setGeometry(0, y, 60, 30);
                y += 40;
            }
            squeezed.resize(200, y);
            squeezed.show();
            const QStringList cut = cut_captions(&squeezed);
            // The five are the button, the filled field, the field with eight digits, the plain
            // list and the card map. The eliding list has the same entries but is spared, because
            // its current item "Feed" fits.
            QCOMPARE(cut.size(), 5);
            QVERIFY2(cut.filter(QStringLiteral("ElidingComboBox")).isEmpty(),
                     qPrintable(cut.join(u("; "))));
        }
        QCOMPARE(w->size(), QSize(1280, 720));  // the default
        QVERIFY(w->minimumSize().width() <= 1024 && w->minimumSize().height() <= 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTabWidget* tabs = w->tabs();
        struct Size {
            QSize size;
            bool tabs_fit;
            bool main;  // the size of the plain screenshot names
        } sizes[] = {{{1280, 720}, true, true},
                     {{1366, 768}, true, false},
                     {w->minimumSize(), false, false}};
        for (const Size& size : sizes) {
            w->resize(size.size);
            for (bool en : {false, true}) {
                english(en);
                // The size is checked after the language switch, since longer captions could raise
                // the minimum size and push the window beyond what was asked for.
                QTRY_COMPARE(w->size(), size.size);
                const QString lang = en ? QStringLiteral("en") : QStringLiteral("zh");
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    QTest::qWait(0);
                    const QString where = QStringLiteral("%1x%2 %3 tab %4: ")
                                              .arg(size.size.width())
                                              .arg(size.size.height())
                                              .arg(lang)
                                              .arg(i);
                    const QStringList cut = cut_captions(w.get());
                    QVERIFY2(cut.isEmpty(), qPrintable(where + cut.join(QStringLiteral("; "))));
                    if (size.tabs_fit) {
                        QTabBar* bar = tabs->tabBar();
                        // A tab bar that has been scrolled moves its tab rectangles, so both ends
                        // are checked: the last tab must end inside the bar and the first must not
                        // have slid out on the left.
                        QVERIFY2(bar->tabRect(tabs->count() - 1).right() < bar->width() &&
                                     bar->tabRect(0).left() >= 0,
                                 qPrintable(where + QStringLiteral("the tab bar scrolls")));
                    }
                    QString name = QStringLiteral("/page-%1-%2").arg(i).arg(lang);
                    if (!size.main)
                        name +=
                            QStringLiteral("-%1x%2").arg(size.size.width()).arg(size.size.height());
                    QVERIFY(w->grab().save(dir + name + QStringLiteral(".png")));
                }
            }
        }
    }

    // A text too long for the status line wraps to a second line and ends with "…"; the tool
    // tip and the recorded status keep all of it.
    void longStatusWrapsAndElides() {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        vemo::ui::StatusLine* line = w->status_line();
        const QFontMetrics fm(line->font());
        const int width = line->contentsRect().width();
        struct Case {
            QString text;
            int lines;
            bool elided;
        } cases[] = {
            {u("串口关闭"), 1, false},
            {QStringLiteral("Serial Port: /dev/ttyUSB0, BaudRate: 9600\r\n\r\nMachine "
                            "initialized successfully! ")
                 .repeated(2),
             2, false},
            {u("命令执行失败, 错误代码: -107, 错误信息: 串口的流程最后一包数据超时").repeated(8), 2,
             true},
            {QStringLiteral("x").repeated(1000), 2, true},  // no place to break
        };
        for (const Case& c : cases) {
            rec->status(c.text);
            const QStringList shown = line->text().split(QLatin1Char('\n'));
            // The line breaks counted here are those the status line put in itself; line breaks in
            // the message, as in the second case, do not add a third line.
            QCOMPARE(shown.size(), c.lines);
            for (const QString& l : shown)
                QVERIFY2(fm.horizontalAdvance(l) <= width, qPrintable(l));
            QCOMPARE(shown.last().endsWith(u("…")), c.elided);
            QString tip = c.text;
            // Only the form of the line breaks may differ between the message and the tool tip,
            // while status_text() and the recorder keep the CR LF as given.
            tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QCOMPARE(line->toolTip(), tip);
            QCOMPARE(w->status_text(), c.text);
            QCOMPARE(rec->statuses.last(), c.text);
            // Two lines of height are expected for a one-line text as well, so that the window's
            // layout does not jump when a longer message comes.
            QVERIFY(line->height() >= 2 * fm.lineSpacing());
        }
        // The elided case is shown again because the loop ended on the unbroken row of letters,
        // and because the resize below needs a text that fills both lines.
        rec->status(cases[2].text);
        QVERIFY(QDir().mkpath(QStringLiteral(VEMO3_ARTIFACT_DIR)));
        QVERIFY(w->grab().save(QStringLiteral(VEMO3_ARTIFACT_DIR "/status-elided.png")));
        // A narrower window lays the text out again.
        const QString before = line->text();
        w->resize(w->minimumSize());
        // The resize is handled through the event loop, so the new layout is waited for. A changed
        // text shows that it happened; the widths are then measured against the narrower line.
        QTRY_VERIFY(line->text() != before);
        for (const QString& l : line->text().split(QLatin1Char('\n')))
            QVERIFY(fm.horizontalAdvance(l) <= line->contentsRect().width());
    }

    // The busy cursor is over the program while a call runs, and gone before its box opens.
    void busyCursorWhileACallRuns() {
        QVERIFY(connect_plain());
        // The cursor has to be normal at the start, or one left over from connecting would make
        // the checks during the call pass for the wrong reason.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(control(QStringLiteral("fault late 300")));
        button("1043")->click();
        QVERIFY(w->busy());
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QVERIFY(idle());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(rec->boxes.size(), 1);
        // The recorder noted the cursor at the moment the box was raised. Checking
        // overrideCursor() here could not tell whether it was restored before the box or after it.
        QVERIFY(!rec->boxes[0].busy_cursor);
        // A failing call too, and the connection procedure.
        QVERIFY(control(QStringLiteral("fault negative 3")));
        button("1043")->click();
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QVERIFY(idle());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Error);
        QVERIFY(!rec->boxes.last().busy_cursor);
        w->close_port();
        w->connect_with(PortChoice{QString::fromStdString(sim->port()), 9600, 0, 0, 0});
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QVERIFY(idle());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // The main window in each language and the machine page with a card, as files to look at.
    void screenshots() {
        const QString dir = QStringLiteral(VEMO3_ARTIFACT_DIR);
        QVERIFY(QDir().mkpath(dir));
        w->resize(1366, 768);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(w->grab().save(dir + QStringLiteral("/main-zh.png")));
        QVERIFY(connect_plain());
        english(true);
        QVERIFY(click("1009"));
        QVERIFY(control(QStringLiteral("insert white-card")));
        // The card moves in the simulator independently of this thread, so its arrival is waited
        // for, up to 5 s; the pictures would otherwise show an empty channel. with_unit() is used
        // to ask the simulator for its state.
        QTRY_VERIFY_WITH_TIMEOUT(
            sim->with_unit([](vemo::sim::Unit& u) { return u.card_in_channel(); }), 5000);
        QVERIFY(click("1043"));
        QVERIFY(click("1008"));
        QVERIFY(w->grab().save(dir + QStringLiteral("/main-en.png")));
        english(false);
        QVERIFY(page()->grab().save(dir + QStringLiteral("/machine-page-zh.png")));
        // A size above 10000 bytes is a rough sign that the picture has content; an empty window
        // would compress to far less.
        QVERIFY(QFileInfo(dir + QStringLiteral("/main-en.png")).size() > 10000);
    }
};

// The macro supplies main(), creates the application object that widgets need and runs the slots.
// As the class with Q_OBJECT is defined in a source file and not in a header, the moc output has
// to be included after it.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
