// vemo-3's movement test page against the virtual unit: captions and defaults, the options that
// exclude each other, a box of the test holding it until closed, the refusals, closing the
// window during a test, and screenshots of the page during a test.
#include <QLabel>

#include "tests/gui/endurance_fixture.h"
#include "ui/channel_diagram.h"
#include "ui/rate_chart.h"

using namespace vemo::test;

class MovementTestPageTest : public EnduranceFixture {
    Q_OBJECT

  private slots:
    void captionsAndDefaultsInBothLanguages() {
        struct Caption {
            const char* id;
            const char* zh;
            const char* en;
        };
        const Caption captions[] = {
            {"1003", "开始测试", "Starte Test"},
            {"1004", "停止测试", "Stop Test"},
            {"1005", "清空统计", "Clear Count"},
            {"1335", "移动到读磁卡位置", "Move to Read Magcard Position"},
            {"1336", "移动到IC卡位置", "Move to IC card Position"},
            {"1337", "自动检测IC卡型号", "Get ICCard Number"},
            {"1338", "移动到前端夹卡位置", "Move to holding position"},
            {"1339", "移动到前端不夹卡位置", "Move to non-holding position"},
            {"1340", "移动卡片到回收箱中", "Move to Retrieve Bin"},
            {"export", "导出结果…", "Export results…"},
        };
        for (bool en : {false, true}) {
            english(en);
            QCOMPARE(w->tabs()->tabText(5), u(en ? "Movement Test" : "卡片移动测试"));
            for (const Caption& c : captions)
                QCOMPARE(in<QAbstractButton>(move(), c.id)->text(), u(en ? c.en : c.zh));
            QCOMPARE(in<QLabel>(move(), "1360")->text(), u(en ? "Card Number" : "卡片类型"));
            QCOMPARE(in<QLabel>(move(), "1456")->text(), u(en ? "Card Position" : "卡片位置"));
            QCOMPARE(in<QGroupBox>(move(), "1341")->title(),
                     u(en ? "Movement Option" : "走卡选项"));
        }
        QCOMPARE(in<QLineEdit>(move(), "1021")->text(), u("300"));
        QCOMPARE(in<QLineEdit>(move(), "1021")->maxLength(), 4);
        QCOMPARE(in<QLineEdit>(move(), "1022")->text(), u("10000"));
        QCOMPARE(in<QLineEdit>(move(), "1022")->maxLength(), 5);
        const QStringList ticked = {u("1335"), u("1338")};
        for (const char* id : {"1335", "1336", "1337", "1338", "1339", "1340"})
            QCOMPARE(in<QCheckBox>(move(), id)->isChecked(), ticked.contains(u(id)));
        for (const char* id : {"1361", "1374", "1364", "1365"})
            QCOMPARE(in<QLabel>(move(), id)->text(), u("0"));
        QCOMPARE(in<QLabel>(move(), "1366")->text(), u("0.00 %"));
        // The two front positions untick each other; the retrieve-count group stays hidden.
        in<QCheckBox>(move(), "1340")->click();
        in<QCheckBox>(move(), "1339")->click();
        QVERIFY(!in<QCheckBox>(move(), "1340")->isChecked());
        QVERIFY(!move()->test().settings.ticked(MoveOption::Retrieve));
        in<QCheckBox>(move(), "1340")->click();
        QVERIFY(!in<QCheckBox>(move(), "1339")->isChecked());
        QVERIFY(!move()->test().settings.ticked(MoveOption::NonHolding));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->tabs()->setCurrentIndex(5);
        QVERIFY(!in(move(), "1006")->isVisible());

        // Away from the factory the interval is fixed at 1000.
        qunsetenv(kFactoryMarkerVariable);
        make_window();
        QCOMPARE(in<QLineEdit>(move(), "1021")->text(), u("1000"));
        QVERIFY(!in<QLineEdit>(move(), "1021")->isEnabled());
        QCOMPARE(move()->test().settings.interval_ms.load(), 1000);
    }

    void aBoxFromTheTestHoldsItUntilClosed() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("box fill 5 white-card"));
        in<QLineEdit>(move(), "1021")->setText(QStringLiteral("0"));
        in<QLineEdit>(move(), "1022")->setText(QStringLiteral("2"));
        // While the count-reached box is open the test sends nothing; its end step follows.
        std::size_t frames_at_box = 0, frames_after_wait = 0;
        rec->on_box = [&] {
            frames_at_box = sim->frames().size();
            QTest::qWait(300);
            frames_after_wait = sim->frames().size();
        };
        sim->clear_received();
        in(move(), "1003")->click();
        QVERIFY(!in(move(), "1003")->isEnabled());
        QVERIFY(ended(move()));
        rec->on_box = nullptr;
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
        QVERIFY(in(move(), "1003")->isEnabled());
        QCOMPARE(in<QLabel>(move(), "1364")->text(), u("2"));
        QCOMPARE(in<QLabel>(move(), "1365")->text(), u("2"));
        QCOMPARE(in<QLabel>(move(), "1366")->text(), u("100.00 %"));
        QVERIFY(move()->chart()->points(0) > 0);

        // Refusals: no read position ticked, then a count of 0.
        english(true);
        for (const char* id : {"1335", "1336", "1337"})
            in<QCheckBox>(move(), id)->setChecked(false);
        in(move(), "1003")->click();
        QVERIFY(!move()->test_running());
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Warning);
        QCOMPARE(rec->boxes.last().title, u("Warning"));
        QVERIFY(rec->boxes.last().text.startsWith(u("Test Method\r\n\r\n[1]")));
        in<QCheckBox>(move(), "1336")->setChecked(true);
        in<QLineEdit>(move(), "1022")->setText(QStringLiteral("0"));
        in(move(), "1003")->click();
        QVERIFY(!move()->test_running());
        QCOMPARE(rec->boxes.last().icon, BoxIcon::Error);
        QCOMPARE(rec->boxes.last().text, u("Please input times to test in \"Set Count\" "
                                           "TextBox\r\n\r\nValid Range (1-99999)"));
    }

    // The position report in the page's own words, three lines; the channel drawn beside it
    // following every query; the options locked while the test runs; the chart as wide
    // whatever the report says.
    void positionReportChannelAndLockedOptions() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("box fill 3 white-card"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->tabs()->setCurrentIndex(5);
        QTest::qWait(0);
        const int chart_width = move()->chart()->width();
        auto* diagram = move()->channel_diagram();
        QCOMPARE(diagram->card_state(), vemo::ui::ChannelDiagram::CardState::NotQueried);
        in<QLineEdit>(move(), "1021")->setText(QStringLiteral("0"));
        in<QLineEdit>(move(), "1022")->setText(QStringLiteral("3"));
        in(move(), "1003")->click();
        QVERIFY(!move()->options_group()->isEnabled());
        // A step ticked now would count from part way through the test: it cannot be ticked.
        QTest::mouseClick(in<QCheckBox>(move(), "1336"), Qt::LeftButton);
        QVERIFY(!in<QCheckBox>(move(), "1336")->isChecked());
        QVERIFY(!move()->test().settings.ticked(MoveOption::Ic));
        // Whenever the report changes the drawing agrees with it: the card at the stop its
        // channel byte names (0x30..0x34), or none (0x35).
        QStringList disagreements;
        int samples = 0, checked = 0;
        while (move()->test_running() && samples < 2000) {
            QTest::qWait(2);
            ++samples;
            const QString report = in<QLabel>(move(), "1457")->text();
            const int at = report.indexOf(u("=0x3"));
            if (at < 0) continue;
            ++checked;
            const int channel = report[at + 4].digitValue();
            const bool agrees =
                channel == 5 ? diagram->card_state() == vemo::ui::ChannelDiagram::CardState::NoCard
                             : diagram->card_stop() == channel;
            if (!agrees) disagreements << report.section(u'\n', 0, 0);
        }
        QVERIFY(ended(move()));
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join(u("; "))));
        QVERIFY(checked > 0);
        QVERIFY(move()->options_group()->isEnabled());
        // The end step left the card at the holding position, one card in the stacker.
        QCOMPARE(diagram->card_state(), vemo::ui::ChannelDiagram::CardState::AtStop);
        QCOMPARE(diagram->card_stop(), 1);
        QCOMPARE(in<QLabel>(move(), "1457")->text(),
                 u("通道状态值=0x31: 前端夹卡位置有卡\n卡箱状态值=0x31: 卡箱子卡片不足\n"
                   "回收箱状态值=0x30: 未满"));
        QCOMPARE(move()->chart()->width(), chart_width);
        english(true);
        QCOMPARE(in<QLabel>(move(), "1457")->text(),
                 u("Channel Status Value=0x31: Card stay at \"Front and Holding Position\"\n"
                   "Stacker Status Value=0x31: Few card in stacker\n"
                   "recycle box Status Value=0x30: Not Full"));
        QCOMPARE(diagram->labels().card_prefix, u("Card: "));
        QCOMPARE(move()->chart()->width(), chart_width);
        QTRY_VERIFY2(cut_captions(w.get()).isEmpty(),
                     qPrintable(cut_captions(w.get()).join(u("; "))));
    }

    void aNegativeIntervalEndsTheTest() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("box fill 5 white-card"));
        in<QLineEdit>(move(), "1021")->setText(QStringLiteral("0"));
        in(move(), "1003")->click();
        QTRY_VERIFY_WITH_TIMEOUT(move()->test().counts().cycles >= 2, 10000);
        in<QLineEdit>(move(), "1021")->setText(QStringLiteral("-5"));
        QVERIFY(ended(move()));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].text, u("请输入一个正整数"));
    }

    void closingTheWindowDuringATest() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("box fill 5 white-card"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        in<QLineEdit>(move(), "1021")->setText(QStringLiteral("0"));
        in(move(), "1003")->click();
        QTRY_VERIFY_WITH_TIMEOUT(move()->test().counts().cycles >= 3, 10000);
        QElapsedTimer t;
        t.start();
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!move()->test_running());
        QVERIFY(w->connection().handle == nullptr);
        QVERIFY(port_is_free());
        // The test ended through its end step: the card is held at the front.
        QCOMPARE(sim->with_unit([](vemo::sim::Unit& u) { return u.pos; }),
                 vemo::sim::Pos::FrontHold);
    }

    // A window destroyed without closing (as at the end of a program that quits) ends its tests
    // first; the tests' worker never outlives the lock it shares with the command runner.
    void destroyingTheWindowDuringATest() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("box fill 5 white-card"));
        in<QLineEdit>(move(), "1021")->setText(QStringLiteral("0"));
        in(move(), "1003")->click();
        QTRY_VERIFY_WITH_TIMEOUT(move()->test().counts().cycles >= 3, 10000);
        w.reset();
        rec.reset();
        const std::size_t frames = sim->frames().size();
        QTest::qWait(100);
        QCOMPARE(sim->frames().size(), frames);  // nothing is sent any more
    }

    void screenshots() {
        QVERIFY(connect_with_operator());
        QVERIFY(control("box fill 20 bank-debit"));
        in<QLineEdit>(move(), "1021")->setText(QStringLiteral("5"));
        in<QCheckBox>(move(), "1336")->setChecked(true);
        in<QCheckBox>(move(), "1337")->setChecked(true);
        screenshots_during_test(5, "movement-page", in(move(), "1003"), in(move(), "1004"));
        QVERIFY(ended(move()));
        // The bank card's number is read at both read positions, every time.
        const StepCounts numbers = move()->test().counts().steps[int(MoveOption::CardNumber)];
        QVERIFY(numbers.sends > 2);
        QCOMPARE(numbers.successes, numbers.sends);
    }
};

QTEST_MAIN(MovementTestPageTest)
#include "movement_test_page_test.moc"
