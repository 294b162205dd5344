// What every vemo-3 GUI test file shares: a fresh virtual unit on a pseudo-terminal and a fresh
// main window for each test function, a reporter that records what the user would see, and the
// helpers that drive both.  A test class derives from GuiFixture; its init and cleanup slots run
// around every test function of the derived class.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection/port_diagnosis.h"
#include "demo/pages/machine_page.h"
#include "demo/shell/main_window.h"
#include "demo/shell/reporter.h"
#include "sim/core/simulator.h"
#include "ui/card_map.h"
#include "ui/eliding_combo_box.h"
#include "ui/rate_chart.h"
#include "ui/status_line.h"

namespace vemo::test {

using namespace vemo::demo;

// Records what the user would see; status and record still reach the window's own widgets,
// boxes never open.
class Recorder : public Reporter {
  public:
    struct Box {
        BoxIcon icon;
        QString title;
        QString text;
        bool window_visible;  // whether the window was still shown when the box came
        QString status_then;  // the status line's text when the box came
        bool busy_cursor;     // whether the busy cursor was still set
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
    void record_batch(const QStringList& texts) override {
        records << texts;
        w_.window_reporter().record_batch(texts);
    }
    void box(BoxIcon icon, const QString& title, const QString& text) override {
        boxes.push_back({icon, title, text, w_.isVisible(), w_.status_text(),
                         QApplication::overrideCursor() != nullptr});
        if (on_box) on_box();
    }
    void clear() {
        boxes.clear();
        statuses.clear();
        records.clear();
    }

    QList<Box> boxes;
    QStringList statuses;
    QStringList records;
    // Stands for the user reading a box before closing it (boxes come from the window thread).
    std::function<void()> on_box;

  private:
    MainWindow& w_;
};

inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The texts a visible text-holding control `c` cannot show whole, one line each: a line edit's
// text and, when it takes only a few characters, that many digits; every item of a list that
// cuts its text (a list that elides shows its current item whole, the others in its open list);
// every zone label of a card map; every name in a chart's legend.
inline QStringList cut_texts(QWidget* c) {
    QStringList cut;
    auto line = [&](const QString& text, int room, int needed) {
        cut << QStringLiteral("%1 %2 \"%3\": room %4, needs %5")
                   .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName(), text)
                   .arg(room)
                   .arg(needed);
    };
    const QFontMetrics fm(c->font());
    if (auto* e = qobject_cast<QLineEdit*>(c)) {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->contentsRect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        // The line edit keeps two pixels clear on either side of its text.
        const QMargins m = e->textMargins();
        const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() -
                         m.left() - m.right() - 4;
        int needed = fm.horizontalAdvance(e->text());
        if (e->maxLength() <= 64)
            needed = std::max(needed, e->maxLength() * fm.horizontalAdvance(u'0'));
        if (needed > room) line(e->text(), room, needed);
    } else if (auto* b = qobject_cast<QComboBox*>(c); b && !b->isEditable()) {
        QStyleOptionComboBox opt;
        opt.initFrom(b);
        opt.frame = b->hasFrame();
        // The label is drawn a pixel in from either side of the edit field.
        const int room =
            b->style()
                ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, b)
                .width() -
            2;
        const bool elides = qobject_cast<vemo::ui::ElidingComboBox*>(b) != nullptr;
        for (int i = 0; i < b->count(); ++i) {
            if (elides && i != b->currentIndex()) continue;
            const int needed = fm.horizontalAdvance(b->itemText(i));
            if (needed > room) line(b->itemText(i), room, needed);
        }
    } else if (auto* chart = qobject_cast<vemo::ui::RateChart*>(c)) {
        QStringList names;
        for (const QLineSeries* s : chart->curves())
            if (s->isVisible()) names << s->name();
        for (const QString& shown : chart->legend_texts())
            if (!names.contains(shown)) line(shown, chart->width(), 0);
    } else if (auto* map = qobject_cast<vemo::ui::CardMap*>(c)) {
        for (int i = 0; i < static_cast<int>(map->zones().size()); ++i) {
            const QString& label = map->zones()[static_cast<std::size_t>(i)].label;
            if (map->shown_label(i) != label)
                line(label, map->zone_rect(i).width(), fm.horizontalAdvance(label));
        }
    }
    return cut;
}

// The captions under `root` (itself included) that are shown but do not fit: every visible
// button, check box, radio button, label and group box with a text, smaller than its size hint
// (a group box: than its minimum size hint, which holds its title; a wrapping label: lower than
// its height for its width) or sticking out of its parent, and the texts of cut_texts().  The
// status line, which wraps and elides by design, is left out.  One line per cut caption, empty
// when all fit.
inline QStringList cut_captions(QWidget* root) {
    QStringList cut;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* c : widgets) {
        if (!c->isVisible() || qobject_cast<vemo::ui::StatusLine*>(c)) continue;
        cut << cut_texts(c);
        QString text;
        QSize needed;
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            text = b->text();
            needed = b->sizeHint();
        } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
            text = g->title();
            needed = g->minimumSizeHint();
        } else if (auto* l = qobject_cast<QLabel*>(c)) {
            text = l->text();
            needed = l->wordWrap()
                         ? QSize(l->minimumSizeHint().width(), l->heightForWidth(l->width()))
                         : l->sizeHint();
        }
        if (text.isEmpty()) continue;
        const bool inside =
            !c->parentWidget() || c == root || c->parentWidget()->rect().contains(c->geometry());
        if (c->width() < needed.width() || c->height() < needed.height() || !inside)
            cut << QStringLiteral("%1 \"%2\": %3x%4, needs %5x%6%7")
                       .arg(QString::fromLatin1(c->metaObject()->className()), text)
                       .arg(c->width())
                       .arg(c->height())
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(inside ? QString() : QStringLiteral(", outside its parent"));
    }
    return cut;
}

class GuiFixture : public QObject {
    Q_OBJECT

  protected:
    std::unique_ptr<vemo::sim::Simulator> sim;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<Recorder> rec;

    // The page of the main window's tab `tab`, its tab shown first as the user would show it
    // (each page is built when its tab is first shown).
    template <class P>
    P* shown_page(int tab) const {
        w->tabs()->setCurrentIndex(tab);
        return qobject_cast<P*>(w->page(tab));
    }
    MachinePage* page() const { return shown_page<MachinePage>(0); }
    // A push button of the machine page by its control id.
    QPushButton* button(const char* id) const {
        return page()->findChild<QPushButton*>(QString::fromLatin1(id));
    }
    // A control line to the virtual unit; false (and a warning) when it refuses.
    bool control(const QString& line) {
        const std::string answer = sim->control(line.toStdString());
        if (answer.rfind("error", 0) == 0) qWarning("%s: %s", qPrintable(line), answer.c_str());
        return answer.rfind("error", 0) != 0;
    }
    bool control(const char* line) { return control(QString::fromUtf8(line)); }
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
    // Clicks a machine page button and waits for its call; false when it cannot be clicked.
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
};

}  // namespace vemo::test
