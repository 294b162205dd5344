// vemo-3's PC/SC page against the virtual unit and a pcscd of the test's own: the unit's card
// through the host's reader (list, connect, send, reset, disconnect), a card that leaves the
// reader mid-session, and the page without pcscd.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include "demo/pages/contact_page.h"
#include "demo/pages/pcsc_page.h"
#include "tests/gui/gui_fixture.h"
#include "tests/private_pcscd.h"
#include "ui/apdu_history.h"
#include "ui/response_view.h"

using namespace vemo::test;

class PcscPageTest : public GuiFixture {
    Q_OBJECT

    PrivatePcscd pcscd;  // one per process: each test function runs in a process of its own
    QTemporaryDir settings_dir_;

    PcscPage* pcsc() const { return shown_page<ContactPage>(3)->pcsc_page(); }
    QPushButton* control_button(const char* id) const {
        return pcsc()->findChild<QPushButton*>(QString::fromLatin1(id));
    }
    bool press(const char* id) {
        QPushButton* b = control_button(id);
        if (!b || !b->isEnabled()) return false;
        b->click();
        return idle();
    }
    // The PC/SC page on screen, in English, the unit told where vpcd waits.
    bool show_page() {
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
        return idle();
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
                 u("T=0   ATR: 3B 69 00 00 80 56 45 4D 4F 44 42 01 90"));
        QVERIFY(!usable("1007") && !pcsc()->readers()->isEnabled());

        QVERIFY(send("0084000008"));
        QCOMPARE(w->status_text(), u("APDU sent"));
        const QStringList bytes =
            pcsc()->response()->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(bytes.size(), 10);
        QCOMPARE(bytes.mid(8), QStringList({u("90"), u("00")}));
        QCOMPARE(pcsc()->commands()->itemText(0), u("0084000008"));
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
                 u("T=0   ATR: 3B 69 00 00 80 56 45 4D 4F 44 42 01 90"));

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

    void screenshots() {
        const QString dir = QStringLiteral(VEMO3_ARTIFACT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(show_page());
        QVERIFY(card_in_reader());
        QVERIFY(open_session());
        QVERIFY(send("00A4040008A000000333010101"));
        for (bool en : {false, true}) {
            english(en);
            QTest::qWait(20);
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
            QTest::qWait(20);
            const QString file =
                dir + QStringLiteral("/pcsc-no-pcscd-%1.png").arg(en ? u("en") : u("zh"));
            QVERIFY(w->grab().save(file));
        }
    }
};

QTEST_MAIN(PcscPageTest)
#include "pcsc_page_test.moc"
