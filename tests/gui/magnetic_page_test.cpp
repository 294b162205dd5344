// vemo-3's magnetic card page against the virtual unit: captions and defaults, the read test's
// Start / Stop / Clear Count and exported results, a manual command during the test, and
// screenshots of the page during a test.
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "demo/shell/record_view.h"
#include "tests/gui/endurance_fixture.h"
#include "ui/rate_chart.h"

using namespace vemo::test;

class MagneticPageTest : public EnduranceFixture {
    Q_OBJECT

  private slots:
    void captionsAndDefaultsInBothLanguages() {
        struct Caption {
            const char* id;
            const char* zh;
            const char* en;
        };
        const Caption captions[] = {
            {"1132", "进卡到读磁卡位", "Feed to Read Magcard Pos"},
            {"1139", "只进磁卡到读磁卡位", "Feed(MagCard) to Read Magcard Pos"},
            {"1133", "移动卡到读磁卡位置", "Move to Read Magcard Pos"},
            {"1134", "移动卡到前端不夹卡位置", "Move to Nonholding Pos"},
            {"1006", "移动卡到回收箱中", "Move to Reitrieve Box"},
            {"1075", "读磁卡", "Read"},
            {"1081", "开始测试", "Start Test"},
            {"1082", "停止测试", "Stop Test"},
            {"1083", "清空计数", "Clear Count"},
            {"1397", "记录通讯记录", "Record Communication"},
            {"1028", "检测磁卡", "Detect Magcard"},
            {"1029", "不检测磁卡", "No Detect Magcard"},
            {"1025", "ASCII 模式", "ASCII Mode"},
            {"1024", "BINARY 模式", "BINARY Mode"},
            {"export", "导出结果…", "Export results…"},
        };
        for (bool en : {false, true}) {
            english(en);
            QCOMPARE(w->tabs()->tabText(1), u(en ? "Read Magcard Cmd" : "读磁卡操作"));
            for (const Caption& c : captions)
                QCOMPARE(in<QAbstractButton>(mag(), c.id)->text(), u(en ? c.en : c.zh));
            const char* modes[4][2] = {{"进卡->连续读卡", "Feed->Read continuously"},
                                       {"发卡->连续读卡", "Dispense->Read continuously"},
                                       {"进卡->读卡->弹卡", "Feed->Read->Eject"},
                                       {"发卡->读卡->弹卡", "Dispense->Read->Eject"}};
            QComboBox* way = in<QComboBox>(mag(), "1001");
            QCOMPARE(way->count(), 4);
            for (int i = 0; i < 4; ++i)
                QCOMPARE(way->itemText(i), u(modes[i][en ? 1 : 0]));
        }
        QCOMPARE(in<QComboBox>(mag(), "1136")->count(), 7);
        QCOMPARE(in<QComboBox>(mag(), "1136")->currentText(), u("Track 1,2,3"));
        QCOMPARE(in<QComboBox>(mag(), "1137")->currentIndex(), 6);
        QCOMPARE(in<QComboBox>(mag(), "1001")->currentIndex(), 0);
        QCOMPARE(in<QLineEdit>(mag(), "1022")->text(), u("10000"));
        QCOMPARE(in<QLineEdit>(mag(), "1022")->maxLength(), 5);
        QCOMPARE(in<QLineEdit>(mag(), "1019")->text(), u("100"));
        QVERIFY(in<QLineEdit>(mag(), "1019")->isEnabled());
        QVERIFY(in<QRadioButton>(mag(), "1025")->isChecked());
        QVERIFY(in<QRadioButton>(mag(), "1023")->isChecked());
        QVERIFY(in<QRadioButton>(mag(), "1029")->isChecked());
        QVERIFY(!in<QCheckBox>(mag(), "1397")->isChecked());
        QCOMPARE(in<QLabel>(mag(), "1053")->text(), u("0.00 %"));

        // Away from the factory the interval is fixed at 1000 (more than the three digits that
        // can be typed).
        qunsetenv(kFactoryMarkerVariable);
        make_window();
        QCOMPARE(in<QLineEdit>(mag(), "1019")->text(), u("1000"));
        QVERIFY(!in<QLineEdit>(mag(), "1019")->isEnabled());
        QCOMPARE(mag()->test().settings.interval_ms.load(), 1000);
        QVERIFY(!is_factory_computer(u("bench-07-factory")));
        qputenv(kFactoryMarkerVariable, "factory");
        QVERIFY(is_factory_computer(u("bench-07-factory")));
        QVERIFY(!is_factory_computer(u("office-pc")));
    }

    void manualReadShowsTracksAsTextOrBits() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("operator hand bank-debit"));
        QVERIFY(control("fault clear"));
        mag()->findChild<QPushButton*>(QStringLiteral("1132"))->click();
        QVERIFY(idle());
        QTRY_VERIFY_WITH_TIMEOUT(
            sim->with_unit([](vemo::sim::Unit& u) { return u.pos == vemo::sim::Pos::Mag; }), 5000);
        english(true);
        in(mag(), "1075")->click();
        QVERIFY(idle());
        QCOMPARE(w->status_text(), u("\"Read Magcard\"  command executed successfully"));
        QCOMPARE(mag()->track_display(1)->toPlainText(), stripe_text("bank-debit", 2));
        // Track 3 of this card is blank.
        QCOMPARE(mag()->track_display(2)->toPlainText(), u("Code Info: 0x65, Blank Track"));
        in<QRadioButton>(mag(), "1026")->setChecked(true);
        in<QComboBox>(mag(), "1136")->setCurrentIndex(1);  // track 2 alone
        in(mag(), "1075")->click();
        QVERIFY(idle());
        const QString bits = mag()->track_display(1)->toPlainText();
        QVERIFY(!bits.isEmpty());
        QVERIFY(bits.length() % 8 == 0);
        QVERIFY(!bits.contains(QRegularExpression(QStringLiteral("[^01]"))));
        QVERIFY(mag()->track_display(0)->toPlainText().isEmpty());

        // A card whose track 2 is blank: in a three-track read its English text has two blanks.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("track1-only.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"id": "track1-only", "stripe": {"track1": "B4000^ONLY/TRACK^99"}})");
        f.close();
        QVERIFY(control(QStringLiteral("load ") + file));
        QVERIFY(control("operator clear"));
        QVERIFY(control("operator hand track1-only"));
        in(mag(), "1134")->click();  // the bank card to the gate; the operator takes it
        QVERIFY(idle());
        QTRY_VERIFY_WITH_TIMEOUT(
            sim->with_unit([](vemo::sim::Unit& u) { return !u.card_in_channel(); }), 5000);
        in(mag(), "1132")->click();
        QVERIFY(idle());
        QTRY_VERIFY_WITH_TIMEOUT(
            sim->with_unit([](vemo::sim::Unit& u) { return u.pos == vemo::sim::Pos::Mag; }), 5000);
        in<QRadioButton>(mag(), "1025")->setChecked(true);
        in<QComboBox>(mag(), "1136")->setCurrentIndex(6);
        in(mag(), "1075")->click();
        QVERIFY(idle());
        QCOMPARE(mag()->track_display(0)->toPlainText(), u("B4000^ONLY/TRACK^99"));
        QCOMPARE(mag()->track_display(1)->toPlainText(), u("Code Info: 0x65, Blank  Track"));
        QCOMPARE(mag()->track_display(2)->toPlainText(), u("Code Info: 0x65, Blank Track"));
        english(false);
        in(mag(), "1075")->click();
        QVERIFY(idle());
        QCOMPARE(mag()->track_display(1)->toPlainText(), u("代码信息: 0x65, 空白轨道"));
    }

    void readTestStartStopAndExport() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("operator hand bank-debit"));
        in<QLineEdit>(mag(), "1019")->setText(QStringLiteral("0"));
        in<QCheckBox>(mag(), "1397")->setChecked(true);
        in(mag(), "1081")->click();
        QVERIFY(mag()->test_running());
        QVERIFY(!in(mag(), "1081")->isEnabled());
        QVERIFY(!in<QComboBox>(mag(), "1001")->isEnabled());
        QCOMPARE(mag()->track_display(0)->palette().color(QPalette::Base), QColor(0, 0, 0));
        QCOMPARE(mag()->track_display(0)->palette().color(QPalette::Text), QColor(0, 255, 0));
        // The counters follow while it runs; the record view keeps to its thousand lines.
        QTRY_VERIFY_WITH_TIMEOUT(mag()->test().counts().counted >= 300, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(in<QLineEdit>(mag(), "1027")->text().toLong() >= 300, 2000);
        QVERIFY(!rec->records.isEmpty());
        QVERIFY(w->record_view()->line_count() <= RecordView::kMaxLines);
        in(mag(), "1082")->click();
        QVERIFY(ended(mag()));
        QVERIFY(in(mag(), "1081")->isEnabled());
        QCOMPARE(mag()->track_display(0)->palette().color(QPalette::Base), QColor(255, 255, 255));
        const ReadCounts c = mag()->test().counts();
        QCOMPARE(in<QLineEdit>(mag(), "1027")->text(), QString::number(c.counted));
        QCOMPARE(in<QLabel>(mag(), "1049")->text(), QString::number(c.tracks[2].reads));
        QCOMPARE(in<QLabel>(mag(), "1168")->text(), QString::number(c.tracks[2].blank));
        QCOMPARE(mag()->track_display(1)->toPlainText(), stripe_text("bank-debit", 2));
        // The end sequence ejected the card read in the continuous mode.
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
        QVERIFY(csv.startsWith("kind,time,cycle,step,call,result,text,elapsed_ms,calls\r\n"));
        QVERIFY(
            csv.contains("summary,,,tested count,," + QByteArray::number(c.counted) + ",,,\r\n"));
        QVERIFY(!mag()->export_results_to(dir.filePath(QStringLiteral("no/such/dir/read.csv"))));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);

        // Clear Count: every counter back to 0.
        in(mag(), "1083")->click();
        QCOMPARE(in<QLineEdit>(mag(), "1027")->text(), u("0"));
        QCOMPARE(in<QLabel>(mag(), "1047")->text(), u("0"));
        QCOMPARE(in<QLabel>(mag(), "1055")->text(), u("0.00 %"));
        QCOMPARE(mag()->chart()->points(0), 0);

        // Set Count 0: the range message, no test.
        in<QLineEdit>(mag(), "1022")->setText(QStringLiteral("0"));
        in(mag(), "1081")->click();
        QVERIFY(!mag()->test_running());
        QCOMPARE(rec->boxes.last().text,
                 u("请在\"设置次数\"文本框中, 输入正确的测试的次数\r\n\r\n有效值的范围(1-99999)"));
    }

    void manualCommandDuringATestWaitsItsTurn() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("operator hand bank-debit"));
        in<QLineEdit>(mag(), "1019")->setText(QStringLiteral("0"));
        sim->clear_received();
        in(mag(), "1081")->click();
        QTRY_VERIFY_WITH_TIMEOUT(mag()->test().counts().counted >= 5, 10000);
        // The manual read goes out while the test keeps reading and moving the card.
        QPushButton* read = in(mag(), "1075");
        QVERIFY(read->isEnabled());
        const qsizetype records = rec->records.size();
        read->click();
        QVERIFY(idle());
        QCOMPARE(w->status_text(), u("读磁卡操作成功"));
        QVERIFY(rec->records.size() > records);
        QTRY_VERIFY_WITH_TIMEOUT(mag()->test().counts().counted >= 10, 10000);
        in(mag(), "1082")->click();
        QVERIFY(ended(mag()));
        // Whole transactions one after another; the manual read ("7" "6") among the test's.
        const QStringList sent = transactions();
        QVERIFY2(sent.size() > 20 && sent[0].size() == 2, qPrintable(sent.join(u(" "))));
        const auto test_reads = mag()->test().log().times(ReadTest::kRead).calls;
        QCOMPARE(static_cast<std::uint64_t>(sent.count(u("76"))), test_reads + 1);
    }

    void screenshots() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("operator hand mag-damaged-t2 bank-debit"));
        in<QLineEdit>(mag(), "1019")->setText(QStringLiteral("5"));
        in<QComboBox>(mag(), "1001")->setCurrentIndex(2);  // feed, read, eject
        screenshots_during_test(1, "magnetic-page", in(mag(), "1081"), in(mag(), "1082"));
        QVERIFY(ended(mag()));
    }
};

QTEST_MAIN(MagneticPageTest)
#include "magnetic_page_test.moc"
