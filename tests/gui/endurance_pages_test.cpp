// vemo-3's endurance test pages against the virtual unit: the magnetic card page with its read
// test and the movement test page: captions, defaults, Start / Stop, a manual command during a
// test, message boxes that hold the test, closing the window during a test, and screenshots.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "demo/pages/magnetic_page.h"
#include "demo/pages/movement_test_page.h"
#include "demo/shell/factory_marker.h"
#include "demo/shell/main_window.h"
#include "demo/shell/record_view.h"
#include "sim/core/simulator.h"
#include "tools/common/port_diagnosis.h"
#include "ui/rate_chart.h"

using namespace vemo::demo;

namespace {

// Records what the user would see; status and record still reach the window's own widgets.
// `on_box` stands for the user reading the box before closing it.
class Recorder : public Reporter {
  public:
    struct Box {
        BoxIcon icon;
        QString title;
        QString text;
    };
    explicit Recorder(MainWindow& w) : w_(w) {}
    void status(const QString& text) override {
        statuses << text;
        w_.window_reporter().status(text);
    }
    void record(const QString& text) override {
        ++records;
        w_.window_reporter().record(text);
    }
    void box(BoxIcon icon, const QString& title, const QString& text) override {
        boxes.push_back({icon, title, text});
        if (on_box) on_box();
    }
    QList<Box> boxes;
    QStringList statuses;
    int records = 0;
    std::function<void()> on_box;

  private:
    MainWindow& w_;
};

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

class EndurancePagesTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<vemo::sim::Simulator> sim;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<Recorder> rec;

    MagneticPage* mag() const { return qobject_cast<MagneticPage*>(w->tabs()->widget(1)); }
    MovementTestPage* move() const { return qobject_cast<MovementTestPage*>(w->tabs()->widget(5)); }
    template <class T = QPushButton>
    T* in(QWidget* page, const char* id) const {
        T* c = page->findChild<T*>(QString::fromLatin1(id));
        if (!c) qWarning("no control %s", id);
        return c;
    }
    bool control(const QString& line) {
        const std::string answer = sim->control(line.toStdString());
        if (answer.rfind("error", 0) == 0) qWarning("%s: %s", qPrintable(line), answer.c_str());
        return answer.rfind("error", 0) != 0;
    }
    bool idle() { return w->runner().wait_idle(30000); }
    void make_window() {
        w = std::make_unique<MainWindow>();
        rec = std::make_unique<Recorder>(*w);
        w->install_reporter(rec.get());
    }
    bool connect_plain() {
        PortChoice c;
        c.port = QString::fromStdString(sim->port());
        c.speed = 9600;
        w->connect_with(c);
        if (!idle() || !w->connection().handle) return false;
        rec->boxes.clear();
        rec->statuses.clear();
        return true;
    }
    void english(bool on) { (on ? w->english_button() : w->chinese_button())->click(); }
    // Waits for a page's test to end (at most 20 s).
    template <class P>
    bool ended(P* page) {
        QElapsedTimer t;
        t.start();
        while (page->test_running() && t.elapsed() < 20000)
            QTest::qWait(10);
        return !page->test_running();
    }
    // The bytes the unit took, as whole transactions: each command frame is followed by the ENQ
    // that asks for its reply before anything else is sent.  The frames' command bytes, or an
    // empty list when the bytes do not read that way.
    QStringList transactions() {
        const vemo::sim::Bytes b = sim->received();
        QStringList out;
        std::size_t i = 0;
        while (i < b.size()) {
            if (b[i] != 0x02 || i + 3 >= b.size()) return {QStringLiteral("bad head")};
            const std::size_t len = (std::size_t{b[i + 1]} << 8) | b[i + 2];
            const std::size_t end = i + 3 + len;  // the ETX
            if (end + 2 >= b.size() || b[end] != 0x03 || b[end + 2] != 0x05)
                return {QStringLiteral("interleaved at %1").arg(i)};
            out << QString::fromLatin1(reinterpret_cast<const char*>(&b[i + 3]), 2);
            i = end + 3;
        }
        return out;
    }

  private slots:
    void init() {
        // The factory marker in force: the interval boxes can be set to 0 for quick tests.
        qputenv(kFactoryMarkerVariable, QSysInfo::machineHostName().toUtf8());
        sim = std::make_unique<vemo::sim::Simulator>();
        QVERIFY2(sim->ok(), sim->error().c_str());
        QVERIFY(control(QStringLiteral("operator on 0 0")));
        make_window();
    }

    void cleanup() {
        if (w) {
            w->runner().wait_idle(30000);
            if (w->connection().handle) w->close_port();
        }
        w.reset();
        rec.reset();
        sim.reset();
        qunsetenv(kFactoryMarkerVariable);
    }

    void captionsAndDefaultsInBothLanguages() {
        QCOMPARE(w->tabs()->tabText(1), u("读磁卡操作"));
        QCOMPARE(w->tabs()->tabText(5), u("卡片移动测试"));
        struct Caption {
            QWidget* page;
            const char* id;
            const char* zh;
            const char* en;
        };
        const Caption captions[] = {
            {mag(), "1132", "进卡到读磁卡位", "Feed to Read Magcard Pos"},
            {mag(), "1139", "只进磁卡到读磁卡位", "Feed(MagCard) to Read Magcard Pos"},
            {mag(), "1133", "移动卡到读磁卡位置", "Move to Read Magcard Pos"},
            {mag(), "1134", "移动卡到前端不夹卡位置", "Move to Nonholding Pos"},
            {mag(), "1006", "移动卡到回收箱中", "Move to Reitrieve Box"},
            {mag(), "1075", "读磁卡", "Read"},
            {mag(), "1081", "开始测试", "Start Test"},
            {mag(), "1082", "停止测试", "Stop Test"},
            {mag(), "1083", "清空计数", "Clear Count"},
            {mag(), "1397", "记录通讯记录", "Record Communication"},
            {mag(), "1028", "检测磁卡", "Detect Magcard"},
            {mag(), "1029", "不检测磁卡", "No Detect Magcard"},
            {mag(), "1025", "ASCII 模式", "ASCII Mode"},
            {mag(), "1024", "BINARY 模式", "BINARY Mode"},
            {mag(), "export", "导出结果…", "Export results…"},
            {move(), "1003", "开始测试", "Starte Test"},
            {move(), "1004", "停止测试", "Stop Test"},
            {move(), "1005", "清空统计", "Clear Count"},
            {move(), "1335", "移动到读磁卡位置", "Move to Read Magcard Position"},
            {move(), "1336", "移动到IC卡位置", "Move to IC card Position"},
            {move(), "1337", "自动检测IC卡型号", "Get ICCard Number"},
            {move(), "1338", "移动到前端夹卡位置", "Move to holding position"},
            {move(), "1339", "移动到前端不夹卡位置", "Move to non-holding position"},
            {move(), "1340", "移动卡片到回收箱中", "Move to Retrieve Bin"},
        };
        auto text_of = [](QWidget* c) {
            if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text();
            return qobject_cast<QLabel*>(c)->text();
        };
        for (bool en : {false, true}) {
            english(en);
            for (const Caption& c : captions) {
                QWidget* control = in<QWidget>(c.page, c.id);
                QVERIFY(control);
                QCOMPARE(text_of(control), u(en ? c.en : c.zh));
            }
            QCOMPARE(in<QComboBox>(mag(), "1001")->itemText(3),
                     u(en ? "Dispense->Read->Eject" : "发卡->读卡->弹卡"));
            QCOMPARE(in<QLabel>(move(), "1360")->text(), u(en ? "Card Number" : "卡片类型"));
            QCOMPARE(in<QLabel>(move(), "1456")->text(), u(en ? "Card Position" : "卡片位置"));
        }
        QCOMPARE(w->tabs()->tabText(1), u("Read Magcard Cmd"));
        QCOMPARE(w->tabs()->tabText(5), u("Movement Test"));

        // Defaults and limits.
        QCOMPARE(in<QComboBox>(mag(), "1136")->currentText(), u("Track 1,2,3"));
        QCOMPARE(in<QComboBox>(mag(), "1137")->currentIndex(), 6);
        QCOMPARE(in<QComboBox>(mag(), "1001")->currentIndex(), 0);
        QCOMPARE(in<QLineEdit>(mag(), "1022")->text(), u("10000"));
        QCOMPARE(in<QLineEdit>(mag(), "1022")->maxLength(), 5);
        QCOMPARE(in<QLineEdit>(mag(), "1019")->text(), u("100"));
        QVERIFY(in<QLineEdit>(mag(), "1019")->isEnabled());
        QVERIFY(in<QRadioButton>(mag(), "1029")->isChecked());
        QVERIFY(in<QRadioButton>(mag(), "1023")->isChecked());
        QVERIFY(!in<QCheckBox>(mag(), "1397")->isChecked());
        QCOMPARE(in<QLabel>(mag(), "1053")->text(), u("0.00 %"));
        QCOMPARE(in<QLineEdit>(move(), "1021")->text(), u("300"));
        QCOMPARE(in<QLineEdit>(move(), "1021")->maxLength(), 4);
        QCOMPARE(in<QLineEdit>(move(), "1022")->text(), u("10000"));
        const char* ticked[] = {"1335", "1338"};
        for (const char* id : {"1335", "1336", "1337", "1338", "1339", "1340"})
            QCOMPARE(in<QCheckBox>(move(), id)->isChecked(),
                     std::find_if(std::begin(ticked), std::end(ticked), [id](const char* t) {
                         return QByteArray(t) == id;
                     }) != std::end(ticked));
        // The two front positions untick each other; the retrieve-count group stays hidden.
        in<QCheckBox>(move(), "1340")->click();
        in<QCheckBox>(move(), "1339")->click();
        QVERIFY(!in<QCheckBox>(move(), "1340")->isChecked());
        QVERIFY(!move()->test().settings.ticked(MoveOption::Retrieve));
        in<QCheckBox>(move(), "1340")->click();
        QVERIFY(!in<QCheckBox>(move(), "1339")->isChecked());
        QVERIFY(!in<QPushButton>(move(), "1006")->isVisible());

        // Away from the factory the intervals are fixed at 1000.
        qunsetenv(kFactoryMarkerVariable);
        make_window();
        for (QWidget* page : {static_cast<QWidget*>(mag()), static_cast<QWidget*>(move())}) {
            QLineEdit* interval = in<QLineEdit>(page, page == mag() ? "1019" : "1021");
            QCOMPARE(interval->text(), u("1000"));
            QVERIFY(!interval->isEnabled());
        }
        QCOMPARE(mag()->test().settings.interval_ms.load(), 1000);
        QVERIFY(is_factory_computer(u("bench-07-factory")) == false);
        qputenv(kFactoryMarkerVariable, "factory");
        QVERIFY(is_factory_computer(u("bench-07-factory")));
        QVERIFY(!is_factory_computer(u("office-pc")));
    }

    void readTestStartStopAndExport() {
        QVERIFY(connect_plain());
        QVERIFY(control(QStringLiteral("operator hand bank-debit")));
        in<QLineEdit>(mag(), "1019")->setText(QStringLiteral("0"));
        in<QCheckBox>(mag(), "1397")->setChecked(true);
        in<QPushButton>(mag(), "1081")->click();
        QVERIFY(mag()->test_running());
        QVERIFY(!in<QPushButton>(mag(), "1081")->isEnabled());
        QVERIFY(!in<QComboBox>(mag(), "1001")->isEnabled());
        QCOMPARE(mag()->track_display(0)->palette().color(QPalette::Base), QColor(0, 0, 0));
        QCOMPARE(mag()->track_display(0)->palette().color(QPalette::Text), QColor(0, 255, 0));
        // The counters follow while it runs; the record view keeps its last thousand lines.
        QTRY_VERIFY_WITH_TIMEOUT(mag()->test().counts().counted >= 300, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(in<QLineEdit>(mag(), "1027")->text().toLong() >= 300, 2000);
        QVERIFY(w->record_view()->line_count() <= RecordView::kMaxLines);
        QVERIFY(in<QPushButton>(mag(), "1082")->isEnabled());
        in<QPushButton>(mag(), "1082")->click();
        QVERIFY(ended(mag()));
        QVERIFY(in<QPushButton>(mag(), "1081")->isEnabled());
        QCOMPARE(mag()->track_display(0)->palette().color(QPalette::Base), QColor(255, 255, 255));
        const ReadCounts c = mag()->test().counts();
        QCOMPARE(in<QLineEdit>(mag(), "1027")->text(), QString::number(c.counted));
        QCOMPARE(in<QLabel>(mag(), "1049")->text(), QString::number(c.tracks[2].reads));
        QCOMPARE(in<QLabel>(mag(), "1168")->text(), QString::number(c.tracks[2].blank));
        QCOMPARE(mag()->track_display(1)->toPlainText(), u("6222580123456789012=3012220123456789"));
        QCOMPARE(rec->statuses.last(),
                 u("\"移动卡到不夹卡位置\"命令执行成功, 测试终止, 请取走卡片"));
        QVERIFY(rec->boxes.isEmpty());
        QVERIFY(mag()->chart()->points(0) > 0);
        QCOMPARE(sim->with_unit([](vemo::sim::Unit& u) { return u.entry_mode; }), '0');

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("read.csv"));
        QVERIFY(mag()->export_results_to(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        QVERIFY(csv.startsWith("kind,time,cycle,step,call,result,text,elapsed_ms\r\n"));
        QVERIFY(
            csv.contains("summary,,,tested count,," + QByteArray::number(c.counted) + ",,\r\n"));
        QVERIFY(!mag()->export_results_to(dir.filePath(QStringLiteral("no/such/dir/read.csv"))));
        QCOMPARE(rec->boxes.size(), 1);

        // Clear Count: every counter back to 0.
        in<QPushButton>(mag(), "1083")->click();
        QCOMPARE(in<QLineEdit>(mag(), "1027")->text(), u("0"));
        QCOMPARE(in<QLabel>(mag(), "1047")->text(), u("0"));
        QCOMPARE(in<QLabel>(mag(), "1055")->text(), u("0.00 %"));
        QCOMPARE(mag()->chart()->points(0), 0);

        // Set Count 0: the range message, no test.
        in<QLineEdit>(mag(), "1022")->setText(QStringLiteral("0"));
        in<QPushButton>(mag(), "1081")->click();
        QVERIFY(!mag()->test_running());
        QCOMPARE(rec->boxes.last().text,
                 u("请在\"设置次数\"文本框中, 输入正确的测试的次数\r\n\r\n有效值的范围(1-99999)"));
    }

    void manualCommandDuringATestWaitsItsTurn() {
        QVERIFY(connect_plain());
        QVERIFY(control(QStringLiteral("operator hand bank-debit")));
        in<QLineEdit>(mag(), "1019")->setText(QStringLiteral("0"));
        sim->clear_received();
        in<QPushButton>(mag(), "1081")->click();
        QTRY_VERIFY_WITH_TIMEOUT(mag()->test().counts().counted >= 5, 10000);
        // The manual read is sent while the test keeps reading and moving the card.
        QPushButton* read = in<QPushButton>(mag(), "1075");
        QVERIFY(read->isEnabled());
        const int records = rec->records;
        read->click();
        QVERIFY(idle());
        QCOMPARE(w->status_text(), u("读磁卡操作成功"));
        QVERIFY(rec->records > records);
        QTRY_VERIFY_WITH_TIMEOUT(mag()->test().counts().counted >= 10, 10000);
        in<QPushButton>(mag(), "1082")->click();
        QVERIFY(ended(mag()));
        // Whole transactions one after another; the manual read ("76", track list 6) among them.
        const QStringList sent = transactions();
        QVERIFY2(!sent.isEmpty() && !sent[0].startsWith(u("bad")) &&
                     !sent[0].startsWith(u("interleaved")),
                 qPrintable(sent.join(u(" "))));
        const long reads_by_test = mag()->test().log().times(ReadTest::kRead).calls;
        QCOMPARE(sent.count(u("76")), reads_by_test + 1);
    }

    void aBoxFromTheTestHoldsItUntilClosed() {
        QVERIFY(connect_plain());
        QVERIFY(control(QStringLiteral("box fill 5 white-card")));
        in<QLineEdit>(move(), "1021")->setText(QStringLiteral("0"));
        in<QLineEdit>(move(), "1022")->setText(QStringLiteral("2"));
        // While the count-reached box is open, the test sends nothing; its end step follows.
        std::size_t frames_at_box = 0, frames_after_wait = 0;
        rec->on_box = [&] {
            frames_at_box = sim->frames().size();
            QTest::qWait(300);
            frames_after_wait = sim->frames().size();
        };
        sim->clear_received();
        in<QPushButton>(move(), "1003")->click();
        QVERIFY(!in<QPushButton>(move(), "1003")->isEnabled());
        QVERIFY(ended(move()));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
        QCOMPARE(rec->boxes[0].title, u("Error"));
        QCOMPARE(rec->boxes[0].text, u("测试次数已达上限，测试停止..."));
        QVERIFY(frames_at_box > 0);
        QCOMPARE(frames_after_wait, frames_at_box);
        // The end step: a position query, and the card found at the holding position held again.
        const auto frames = sim->frames();
        QCOMPARE(frames.size(), frames_at_box + 2);
        QCOMPARE(frames.back()[3], std::uint8_t{'3'});
        QCOMPARE(frames.back()[4], std::uint8_t{'2'});
        QVERIFY(in<QPushButton>(move(), "1003")->isEnabled());
        QCOMPARE(in<QLabel>(move(), "1364")->text(), u("2"));
        QCOMPARE(in<QLabel>(move(), "1366")->text(), u("100.00 %"));
        QVERIFY(
            in<QLabel>(move(), "1457")->text().contains(u("通道状态值=0x31: 前端夹卡位置有卡")));
        english(true);
        QVERIFY(in<QLabel>(move(), "1457")
                    ->text()
                    .contains(u(
                        "Channel Status Value=0x31: Card stay at \"Front and Holding Position\"")));

        // Refusals: no read position ticked, then a count of 0.
        rec->on_box = nullptr;
        for (const char* id : {"1335", "1336", "1337"})
            in<QCheckBox>(move(), id)->setChecked(false);
        in<QPushButton>(move(), "1003")->click();
        QVERIFY(!move()->test_running());
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Warning);
        QVERIFY(rec->boxes.last().text.startsWith(u("Test Method\r\n\r\n[1]")));
        in<QCheckBox>(move(), "1336")->setChecked(true);
        in<QLineEdit>(move(), "1022")->setText(QStringLiteral("0"));
        in<QPushButton>(move(), "1003")->click();
        QVERIFY(!move()->test_running());
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Error);
    }

    void closingTheWindowDuringATest() {
        QVERIFY(connect_plain());
        QVERIFY(control(QStringLiteral("box fill 5 white-card")));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        in<QLineEdit>(move(), "1021")->setText(QStringLiteral("0"));
        in<QPushButton>(move(), "1003")->click();
        QTRY_VERIFY_WITH_TIMEOUT(move()->test().counts().cycles >= 3, 10000);
        QElapsedTimer t;
        t.start();
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!move()->test_running());
        QVERIFY(w->connection().handle == nullptr);
        QCOMPARE(vemo::tools::diagnose_port(sim->port().c_str()).kind,
                 vemo::tools::PortDiagnosis::Kind::Opens);
        // The test ended through its end step: the card is held at the front.
        QCOMPARE(sim->with_unit([](vemo::sim::Unit& u) { return u.pos; }),
                 vemo::sim::Pos::FrontHold);
    }

    // Each test page during its test, chart visible, in each language, as files to look at.
    void screenshots() {
        const QString dir = QStringLiteral(VEMO3_ARTIFACT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(connect_plain());
        QVERIFY(control(QStringLiteral("operator hand mag-damaged-t2 bank-debit")));
        QVERIFY(control(QStringLiteral("box fill 20 bank-debit")));
        w->resize(1280, 720);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        struct Shot {
            int tab;
            const char* name;
        };
        for (const Shot s : {Shot{1, "magnetic-page"}, Shot{5, "movement-page"}}) {
            w->tabs()->setCurrentIndex(s.tab);
            QWidget* page = w->tabs()->widget(s.tab);
            const bool magnetic = s.tab == 1;
            in<QLineEdit>(page, magnetic ? "1019" : "1021")->setText(QStringLiteral("5"));
            if (magnetic) in<QComboBox>(page, "1001")->setCurrentIndex(2);  // feed, read, eject
            if (!magnetic) in<QCheckBox>(page, "1336")->setChecked(true);
            in<QPushButton>(page, magnetic ? "1081" : "1003")->click();
            QTest::qWait(1500);
            for (bool en : {false, true}) {
                english(en);
                QTest::qWait(400);
                const QString file = dir + QStringLiteral("/%1-%2.png")
                                               .arg(QString::fromLatin1(s.name))
                                               .arg(en ? u("en") : u("zh"));
                QVERIFY(w->grab().save(file));
                QVERIFY(QFileInfo(file).size() > 10000);
            }
            english(false);
            in<QPushButton>(page, magnetic ? "1082" : "1004")->click();
            QVERIFY(magnetic ? ended(mag()) : ended(move()));
        }
    }
};

QTEST_MAIN(EndurancePagesTest)
#include "endurance_pages_test.moc"
