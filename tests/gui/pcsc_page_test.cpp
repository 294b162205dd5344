// vemo-3's PC/SC page against the virtual unit and a pcscd of the test's own: the unit's card
// through the host's reader (list, connect, send, reset, disconnect) with its APDUs in the
// communication record, a card that leaves the reader mid-session, the page without pcscd, and a
// pcscd that hangs (SIGSTOP), which holds neither the other pages nor the window's exit.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "demo/pages/contact_page.h"
#include "demo/pages/pcsc_page.h"
#include "demo/shell/record_view.h"
#include "tests/gui/gui_fixture.h"
#include "tests/private_pcscd.h"
#include "ui/apdu_history.h"
#include "ui/response_view.h"

using namespace vemo::test;

// The tests skip where the machine cannot give the test a pcscd of its own.
#define SKIP_WITHOUT_PCSCD()                                                               \
    do {                                                                                   \
        if (pcscd.unavailable()) QSKIP(qPrintable(QString::fromStdString(pcscd.error()))); \
    } while (false)

class PcscPageTest : public GuiFixture {
    Q_OBJECT

    PrivatePcscd pcscd;  // one per process: each test function runs in a process of its own
    QTemporaryDir settings_dir_;

    PcscPage* pcsc() const { return shown_page<ContactPage>(3)->pcsc_page(); }
    QPushButton* control_button(const char* id) const {
        return pcsc()->findChild<QPushButton*>(QString::fromLatin1(id));
    }
    // Clicks a control of the page and waits for its library call or PC/SC call.
    bool press(const char* id) {
        QPushButton* b = control_button(id);
        if (!b || !b->isEnabled()) return false;
        b->click();
        return idle() && QTest::qWaitFor([&] { return !pcsc()->calling(); }, 30000);
    }
    // The PC/SC page on screen, in English, the unit told where vpcd waits; `settle`: the first
    // showing's reader lookup has ended.
    bool show_page(bool settle = true) {
        if (!pcscd.ok()) {
            qWarning("no pcscd for the PC/SC tests: %s", pcscd.error().c_str());
            return false;
        }
        if (!control(QString::fromStdString("vpcd " + pcscd.vpcd_endpoint()))) return false;
        english(true);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) return false;
        w->tabs()->setCurrentIndex(3);
        w->contact_page()->sub_tabs()->setCurrentIndex(kPcscTab);
        return idle() && (!settle || QTest::qWaitFor([&] { return !pcsc()->calling(); }, 30000));
    }
    // The debit card at the station and the unit's interface open, through the page's buttons.
    bool card_in_reader() {
        return connect_plain() && control("box add bank-debit") && press("1003") && press("1005");
    }
    bool send(const char* apdu) {
        pcsc()->commands()->setEditText(QString::fromLatin1(apdu));
        return press("1010");
    }
    bool usable(const char* id) const { return control_button(id)->isEnabled(); }
    // Lists the readers and opens the virtual one; a failure's box is printed.
    bool open_session() {
        rec->clear();
        if (!press("1006") || !press("1007")) return false;
        if (!rec->boxes.isEmpty()) qWarning("%s", qPrintable(rec->boxes[0].text));
        return rec->boxes.isEmpty() && !pcsc()->card_info()->text().isEmpty();
    }

  private slots:
    void initTestCase() {
        // The C-APDU history is kept in the settings: a folder of the test's own.
        QVERIFY(settings_dir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
    }

    void refreshOpenSendResetClose() {
        SKIP_WITHOUT_PCSCD();
        QVERIFY(show_page());
        QVERIFY(card_in_reader());
        rec->clear();
        QVERIFY(press("1006"));
        QCOMPARE(pcsc()->readers()->findText(QString::fromLatin1(PrivatePcscd::kReader)), 0);
        QCOMPARE(w->status_text(), u("Readers listed: 2"));
        QVERIFY(!pcsc()->reason()->isVisible());
        QVERIFY(!usable("1010") && !usable("1009") && !usable("1008"));

        QVERIFY(press("1007"));
        QVERIFY2(rec->boxes.isEmpty(), qPrintable(rec->boxes.value(0).text));
        QCOMPARE(pcsc()->card_info()->text(),
                 u("T=0   ATR: 3B 69 00 00 80 57 56 45 4D 4F 44 42 01"));
        QVERIFY(!usable("1007") && !pcsc()->readers()->isEnabled());

        QVERIFY(send("0084000008"));
        QCOMPARE(w->status_text(), u("APDU sent"));
        const QStringList bytes =
            pcsc()->response()->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(bytes.size(), 10);
        QCOMPARE(bytes.mid(8), QStringList({u("90"), u("00")}));
        QCOMPARE(pcsc()->commands()->itemText(0), u("0084000008"));
        // The exchange in the communication record, as the serial commands' are.
        QCOMPARE(rec->records.size(), 1);
        QCOMPARE(rec->records[0], u("PC/SC TX: 00 84 00 00 08 \r\nPC/SC RX: ") +
                                      bytes.join(QLatin1Char(' ')) + u(" \r\n"));
        QVERIFY(w->record_view()->toPlainText().contains(u("PC/SC TX: 00 84 00 00 08")));
        // Shorter than CLA INS P1 P2: refused before it is sent or listed.
        for (const char* short_apdu : {"00", "0084", "008400"}) {
            rec->clear();
            QVERIFY(send(short_apdu));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].text, u("A C-APDU has at least 4 bytes (CLA INS P1 P2)"));
            QVERIFY(rec->records.isEmpty());
            QCOMPARE(pcsc()->commands()->itemText(0), u("0084000008"));
        }
        rec->clear();
        QVERIFY(send("00A4040008A000000333010101"));
        QVERIFY(pcsc()->response()->text().startsWith(u("6F ")));
        QVERIFY(pcsc()->response()->text().trimmed().endsWith(u("90 00")));
        QCOMPARE(pcsc()->commands()->itemText(0), u("00A4040008A000000333010101"));
        QVERIFY(send("0084000"));  // odd: refused before anything is sent
        QCOMPARE(rec->boxes.size(), 1);
        QVERIFY(rec->boxes[0].text.startsWith(u("Input wrong data in \"C-APDU\" ComboBox")));
        rec->clear();

        pcsc()->card_info()->clear();
        QVERIFY(press("1009"));
        QCOMPARE(w->status_text(), u("Card reset"));
        QCOMPARE(pcsc()->card_info()->text(),
                 u("T=0   ATR: 3B 69 00 00 80 57 56 45 4D 4F 44 42 01"));

        QVERIFY(press("1008"));
        QCOMPARE(w->status_text(), u("Reader disconnected"));
        QVERIFY(pcsc()->card_info()->text().isEmpty());
        QVERIFY(usable("1007") && !usable("1010") && !usable("1009") && !usable("1008"));
        QCOMPARE(rec->boxes.size(), 0);

        // The interface closed again, the unit's own contact commands reach the card.
        QVERIFY(press("1011"));
        char record[VEMO_RECORD_MAX] = {};
        unsigned char type = 0, atr[254] = {}, len = 0;
        QCOMPARE(Vemo_CpuCardActivate(w->connection().handle, 0, 0, &type, atr, &len, record), 0);
    }

    // The card leaves the reader while a session is open: the next exchange is an error box
    // with the code, pcsc-lite's text and the hint, at once, and the page is back to connecting.
    void cardLeavesTheReaderMidSession() {
        SKIP_WITHOUT_PCSCD();
        QVERIFY(show_page());
        QVERIFY(card_in_reader());
        QVERIFY(open_session());
        QVERIFY(press("1011"));  // the unit's interface closes under the session
        rec->clear();
        QElapsedTimer t;
        t.start();
        QVERIFY(send("0084000008"));
        QVERIFY2(t.elapsed() < 5000, "the exchange took too long");
        QCOMPARE(rec->boxes.size(), 1);
        const QString text = rec->boxes[0].text;
        QVERIFY2(text.contains(u("SCardTransmit: 0x80100069 Card was removed.")) ||
                     text.contains(u("SCardTransmit: 0x80100016 Transaction failed.")),
                 qPrintable(text));
        QVERIFY2(text.contains(u("connect again")), qPrintable(text));
        QCOMPARE(rec->boxes[0].title, u("Error"));
        QVERIFY(pcsc()->card_info()->text().isEmpty());
        QVERIFY(usable("1007") && !usable("1010"));
    }

    // pcscd ends while a session is open: the next exchange is an error box saying so, and the
    // reader controls are disabled with the reason.
    void pcscdEndsMidSession() {
        SKIP_WITHOUT_PCSCD();
        QVERIFY(show_page());
        if (!pcscd.is_private()) QSKIP("the system pcscd is not stopped by a test");
        QVERIFY(card_in_reader());
        QVERIFY(open_session());
        pcscd.stop();
        rec->clear();
        QElapsedTimer t;
        t.start();
        QVERIFY(send("0084000008"));
        QVERIFY2(t.elapsed() < 5000, "the exchange took too long");
        QCOMPARE(rec->boxes.size(), 1);
        QVERIFY2(rec->boxes[0].text.contains(u("SCardTransmit: 0x")) &&
                     rec->boxes[0].text.contains(u("pcscd is not running")),
                 qPrintable(rec->boxes[0].text));
        QVERIFY(pcsc()->reason()->isVisible());
        QVERIFY(pcsc()->card_info()->text().isEmpty());
        for (const char* id : {"1007", "1008", "1009", "1010"})
            QVERIFY2(!usable(id), id);
    }

    // Without pcscd the page opens with the reader controls disabled and the reason shown, in
    // either language; refreshing says it in a box; the unit's own buttons still work.
    void pcscdNotRunning() {
        SKIP_WITHOUT_PCSCD();
        QVERIFY2(pcscd.ok(), pcscd.error().c_str());
        if (!pcscd.is_private()) QSKIP("the system pcscd is not stopped by a test");
        pcscd.stop();
        QVERIFY(show_page());
        QCOMPARE(rec->boxes.size(), 0);
        QVERIFY(pcsc()->reason()->isVisible());
        QVERIFY2(pcsc()->reason()->text().contains(
                     u("SCardEstablishContext: 0x8010001D Service not available.")),
                 qPrintable(pcsc()->reason()->text()));
        QVERIFY(pcsc()->reason()->text().contains(u("pcscd is not running")));
        for (const char* id : {"1007", "1008", "1009", "1010"})
            QVERIFY2(!usable(id), id);
        QVERIFY(!pcsc()->readers()->isEnabled() && !pcsc()->commands()->isEnabled());
        QVERIFY(usable("1006"));
        english(false);
        QTest::qWait(20);
        QVERIFY(pcsc()->reason()->text().contains(u("pcscd 未运行")));
        QVERIFY2(cut_captions(pcsc()).isEmpty(),
                 qPrintable(cut_captions(pcsc()).join(QLatin1Char('\n'))));
        english(true);

        QVERIFY(press("1006"));
        QCOMPARE(rec->boxes.size(), 1);
        QVERIFY(rec->boxes[0].text.contains(u("0x8010001D Service not available.")));
        QVERIFY(rec->boxes[0].text.contains(u("pcscd is not running")));
        QVERIFY(connect_plain());
        QVERIFY(control("box add bank-debit"));
        QVERIFY(press("1003"));
        QCOMPARE(w->status_text(), u("\"Move to IC Card Position\" command executed successfully"));
    }

    // pcscd stops before the page is first shown: the reader lookup runs off the command runner,
    // so the other pages' buttons work meanwhile; at its limit the page says pcscd does not
    // answer; a new lookup is refused at once while the first still waits; and the window
    // closes without waiting for it.
    void aPcscdThatHangsAtTheFirstShowingHoldsNothing() {
        SKIP_WITHOUT_PCSCD();
        if (!pcscd.is_private()) QSKIP("the system pcscd is not stopped by a test");
        QVERIFY(connect_plain());
        // Long enough for the machine page's call below to end first, on a loaded machine too.
        pcsc()->set_limits({2000, 2000});
        pcscd.pause();
        QVERIFY(show_page(false));
        QVERIFY(pcsc()->calling());
        QVERIFY(!usable("1006"));
        w->tabs()->setCurrentWidget(page());
        QVERIFY(button("1043")->isEnabled());
        QVERIFY(click("1043"));
        QVERIFY2(pcsc()->calling(), "the lookup ended before the machine page's call");
        QCOMPARE(w->status_text(), u("\"Chekc Card Position\", command executes successfully"));
        rec->clear();

        QVERIFY(QTest::qWaitFor([&] { return !pcsc()->calling(); }, 5000));
        QCOMPARE(rec->boxes.size(), 0);  // the first showing's lookup opens no box
        QVERIFY2(pcsc()->reason()->text().contains(u("pcscd does not answer")),
                 qPrintable(pcsc()->reason()->text()));
        QVERIFY(pcsc()->reason()->text().contains(u("pcscd is stopped or hung")));
        for (const char* id : {"1007", "1008", "1009", "1010"})
            QVERIFY2(!usable(id), id);

        QElapsedTimer t;
        t.start();
        QVERIFY(press("1006"));
        QVERIFY2(t.elapsed() < 200, "refused at once");
        QCOMPARE(rec->boxes.size(), 1);
        QVERIFY2(rec->boxes[0].text.contains(u("an earlier call still waits")),
                 qPrintable(rec->boxes[0].text));

        t.restart();
        w->close();
        w.reset();
        QVERIFY2(t.elapsed() < 1000, "the window waited for pcscd");
        // pcscd goes on, and so does the process's PC/SC thread once the lookup has returned.
        pcscd.resume();
        vemo::tools::PcscClient client;
        std::vector<std::string> readers;
        QVERIFY(QTest::qWaitFor([&] { return !client.list_readers(readers); }, 5000));
        QCOMPARE(readers.front(), u(PrivatePcscd::kReader).toStdString());
    }

    // pcscd stops in the middle of a session: the exchange ends at its limit with an error box,
    // the APDU is in the record without an answer, the reader controls wait for a new list, and
    // the other pages' buttons stay usable while the exchange waits.
    void aPcscdThatHangsMidSession() {
        SKIP_WITHOUT_PCSCD();
        if (!pcscd.is_private()) QSKIP("the system pcscd is not stopped by a test");
        QVERIFY(show_page());
        QVERIFY(card_in_reader());
        QVERIFY(open_session());
        pcsc()->set_limits({500, 500});
        pcscd.pause();
        rec->clear();
        pcsc()->commands()->setEditText(u("0084000008"));
        control_button("1010")->click();
        QVERIFY(pcsc()->calling());
        QVERIFY(!usable("1010") && !usable("1006"));
        QVERIFY(button("1043")->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !pcsc()->calling(); }, 5000));
        QCOMPARE(rec->boxes.size(), 1);
        QVERIFY2(rec->boxes[0].text.startsWith(u("SCardTransmit: pcscd does not answer")),
                 qPrintable(rec->boxes[0].text));
        QCOMPARE(rec->records, QStringList{u("PC/SC TX: 00 84 00 00 08 \r\n")});
        QVERIFY(pcsc()->card_info()->text().isEmpty());
        QVERIFY(pcsc()->reason()->isVisible());
        for (const char* id : {"1007", "1008", "1009", "1010"})
            QVERIFY2(!usable(id), id);
        QVERIFY(usable("1006"));

        // pcscd goes on: a new list finds the reader once the stuck exchange has returned.
        pcscd.resume();
        QVERIFY(QTest::qWaitFor(
            [&] {
                rec->clear();
                return press("1006") && rec->boxes.isEmpty();
            },
            5000));
        QVERIFY(!pcsc()->reason()->isVisible());
        QVERIFY(usable("1007"));
    }

    // At the window's default size (1280 x 720), with a TLV tree shown and with the reason shown,
    // in both languages: nothing cut, and the page fits without a scroll bar (the tree scrolls on
    // its own).  The pictures go to the artifacts folder.
    void screenshots() {
        SKIP_WITHOUT_PCSCD();
        const QString dir = QStringLiteral(VEMO3_ARTIFACT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(show_page());
        QCOMPARE(w->size(), QSize(1280, 720));
        QVERIFY(card_in_reader());
        QVERIFY(open_session());
        QVERIFY(send("00A4040008A000000333010101"));
        const auto fits = [&] {
            QTest::qWait(20);
            const QScrollArea* area = pcsc()->scroll_area();
            const QWidget* tree = pcsc()->response()->tree();
            const QRect in_view(tree->mapTo(area->viewport(), QPoint(0, 0)), tree->size());
            // Room for the header and a few rows at least.
            return !area->verticalScrollBar()->isVisible() &&
                   area->viewport()->rect().contains(in_view) &&
                   tree->height() >= 6 * tree->fontMetrics().height();
        };
        for (bool en : {false, true}) {
            english(en);
            QVERIFY(fits());
            QVERIFY2(cut_captions(pcsc()).isEmpty(),
                     qPrintable(cut_captions(pcsc()).join(QLatin1Char('\n'))));
            const QString file =
                dir + QStringLiteral("/pcsc-session-%1.png").arg(en ? u("en") : u("zh"));
            QVERIFY(w->grab().save(file));
        }
        pcscd.stop();
        QVERIFY(press("1006"));
        for (bool en : {false, true}) {
            english(en);
            QVERIFY(pcsc()->reason()->isVisible());
            QVERIFY(fits());
            const QString file =
                dir + QStringLiteral("/pcsc-no-pcscd-%1.png").arg(en ? u("en") : u("zh"));
            QVERIFY(w->grab().save(file));
        }
    }
};

QTEST_MAIN(PcscPageTest)
#include "pcsc_page_test.moc"
