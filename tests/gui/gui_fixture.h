// What every vemo-3 GUI test file shares: a fresh virtual unit on a pseudo-terminal and a fresh
// main window for each test function, a reporter that records what the user would see, and the
// helpers that drive both.  A test class derives from GuiFixture; its init and cleanup slots run
// around every test function of the derived class.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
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

// The captions under `root` (itself included) that are shown but do not fit: every visible
// button, check box, radio button, label and group box with a text, smaller than its size hint
// (a group box: than its minimum size hint, which holds its title; a wrapping label: lower than
// its height for its width) or sticking out of its parent.  The status line, which wraps and
// elides by design, is left out.  One line per cut caption, empty when all fit.
inline QStringList cut_captions(QWidget* root) {
    QStringList cut;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* c : widgets) {
        if (!c->isVisible() || qobject_cast<vemo::ui::StatusLine*>(c)) continue;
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
