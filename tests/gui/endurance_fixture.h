// What the endurance test pages' GUI tests share: the two pages, their controls by id, waiting
// for a test to end, the unit's received bytes read as transactions, and the screenshots of a
// page during its test.  The factory marker is set to this computer's name, so the interval
// boxes can be set to 0 for quick tests.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSysInfo>
#include <QTabWidget>

#include "demo/pages/magnetic_page.h"
#include "demo/pages/movement_test_page.h"
#include "demo/shell/factory_marker.h"
#include "tests/gui/gui_fixture.h"

namespace vemo::test {

class EnduranceFixture : public GuiFixture {
    Q_OBJECT

  protected:
    MagneticPage* mag() const { return shown_page<MagneticPage>(1); }
    MovementTestPage* move() const { return shown_page<MovementTestPage>(5); }
    template <class T = QPushButton>
    T* in(QWidget* page, const char* id) const {
        T* c = page->findChild<T*>(QString::fromLatin1(id));
        if (!c) qWarning("no control %s", id);
        return c;
    }
    // The text on track `track` of the card file `id` (a plain text or a {"text": ...} record).
    static QString stripe_text(const char* id, int track) {
        QFile f(QString::fromStdString(vemo::sim::default_cards_dir()) +
                QStringLiteral("/%1.json").arg(QString::fromLatin1(id)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QJsonValue t = QJsonDocument::fromJson(f.readAll())
                                 .object()[QStringLiteral("stripe")]
                                 .toObject()[QStringLiteral("track%1").arg(track)];
        return t.isString() ? t.toString() : t.toObject()[QStringLiteral("text")].toString();
    }
    // A new window in place of the fixture's (after the factory marker changed).
    void make_window() {
        w = std::make_unique<MainWindow>();
        rec = std::make_unique<Recorder>(*w);
        w->install_reporter(rec.get());
    }
    // Connected, with the unit's stand-in operator at once quick to insert and take cards.
    bool connect_with_operator() { return connect_plain() && control("operator on 0 0"); }
    // Waits for a page's test to end (at most 20 s).
    template <class P>
    bool ended(P* page) {
        QElapsedTimer t;
        t.start();
        while (page->test_running() && t.elapsed() < 20000)
            QTest::qWait(10);
        return !page->test_running();
    }
    // The bytes the unit took, read as whole transactions: each command frame followed by the
    // ENQ that asks for its reply, before anything else is sent.  The frames' command and
    // parameter bytes in order; one entry saying where when the bytes do not read that way.
    QStringList transactions() {
        const vemo::sim::Bytes b = sim->received();
        QStringList out;
        std::size_t i = 0;
        while (i < b.size()) {
            if (b[i] != 0x02 || i + 4 >= b.size()) return {QStringLiteral("bad head at %1").arg(i)};
            const std::size_t len = (std::size_t{b[i + 1]} << 8) | b[i + 2];
            const std::size_t etx = i + 3 + len;
            if (etx + 2 >= b.size() || b[etx] != 0x03 || b[etx + 2] != 0x05)
                return {QStringLiteral("interleaved at %1").arg(i)};
            out << QString::fromLatin1(reinterpret_cast<const char*>(&b[i + 3]), 2);
            i = etx + 3;
        }
        return out;
    }
    // Starts the test of the page on tab `tab`, lets it run, and writes <name>-zh.png and
    // <name>-en.png of the window at 1280 x 720 while it runs; then stops it.
    void screenshots_during_test(int tab, const char* name, QPushButton* start, QPushButton* stop) {
        const QString dir = QStringLiteral(VEMO3_ARTIFACT_DIR);
        QVERIFY(QDir().mkpath(dir));
        w->resize(1280, 720);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->tabs()->setCurrentIndex(tab);
        start->click();
        QTest::qWait(1500);
        for (bool en : {false, true}) {
            english(en);
            QTest::qWait(400);
            const QStringList cut = cut_captions(w.get());
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
            const QString file = dir + QStringLiteral("/%1-%2.png")
                                           .arg(QString::fromLatin1(name))
                                           .arg(en ? QStringLiteral("en") : QStringLiteral("zh"));
            QVERIFY(w->grab().save(file));
            QVERIFY(QFileInfo(file).size() > 10000);
        }
        english(false);
        stop->click();
    }

  private slots:
    void initTestCase() { qputenv(kFactoryMarkerVariable, QSysInfo::machineHostName().toUtf8()); }
};

}  // namespace vemo::test
