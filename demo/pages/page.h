// What every page of the tab area has in common: a scroll area holding its body, a table of its
// controls' text pairs that the language switch re-applies, and command buttons that run their
// library call through the shell's command-button pattern and are disabled while a call runs.
//
// A page lays its controls out on body() (`new QGridLayout(body())`), never on the page itself:
// the body sits in a frameless scroll area, so where the window is too small for the page the
// page scrolls instead of squeezing its captions.  The GUI tests walk every tab page at the
// window's sizes in both languages and fail on any caption that does not fit.
#pragma once

#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "demo/shell/shell.h"

class QComboBox;
class QLabel;

namespace vemo::demo {

class Page : public QWidget {
    Q_OBJECT
  public:
    explicit Page(Shell& shell, QWidget* parent = nullptr);

    // Re-applies every registered text in `lang`, then lets the page rebuild what else depends
    // on the language (lists, drawings).
    void apply_language(Lang lang);
    // While the runner is busy, every sending control is disabled.
    void set_busy(bool busy);

    // A page with a worker of its own (an endurance test) asks it to stop; true while it still
    // runs, and work_finished() follows when it has ended.
    virtual bool stop_work() { return false; }

    // The scroll area the body sits in.
    QScrollArea* scroll_area() const { return scroll_; }

    // How a control is shown.
    enum class Shown { Visible, Hidden, Disabled, HiddenDisabled };

    // The caption of the page as a sub-tab of a container page (empty for a main-window page).
    virtual Pair tab_title() const { return {"", ""}; }
    // The container's card detection found a card of `type_code` and brought this page to the
    // front; a page that serves several card types adjusts its controls to it.
    virtual void card_detected(std::uint8_t type_code) { (void)type_code; }

  signals:
    void work_finished();

  protected:
    virtual void language_changed(Lang lang) { (void)lang; }

    // The widget the page's controls are laid out on.
    QWidget* body() const { return body_; }

    // A page shown inside this one (a container's sub-tab): it follows the language switch and
    // the busy state with this page.
    template <class P>
    P* sub_page(P* page) {
        sub_pages_.push_back(page);
        return page;
    }

    // Gives `widget` its control id as object name (the tests find controls by it).
    template <class W>
    static W* named(W* widget, const char* id) {
        widget->setObjectName(QString::fromLatin1(id));
        return widget;
    }
    // Registers `widget`'s text pair (button, check box, label or group box title).
    template <class W>
    W* texted(W* widget, const Pair& pair) {
        texts_.push_back({widget, pair});
        return widget;
    }
    // A label captioning `field`, its text pair registered; the field is its buddy, so screen
    // readers name the field by it and a mnemonic in the text would lead to it.
    QLabel* caption(const Pair& text, QWidget* field);
    // A push button that calls `on_click` with itself; it sends to the unit, so it is disabled
    // while the runner is busy.
    QPushButton* sending_button(const Pair& caption,
                                std::function<void(const QAbstractButton* button)> on_click,
                                Shown shown = Shown::Visible);
    // Another control that sends or chooses what is sent, disabled while the runner is busy.
    void sending_control(QWidget* widget, Shown shown = Shown::Visible);
    // Whether such a control can be used once the runner is idle (the page's own state decides:
    // a session open, say); it stays disabled while the runner is busy.
    void set_sending_enabled(QWidget* widget, bool enabled);
    // A button running one library call through the pattern.
    QPushButton* command_button(const Pair& caption, LibraryCall call, const Pair& success,
                                Shown shown = Shown::Visible);
    // Runs `call` through the pattern, captioned by `button`: on success the status line shows
    // `success` (unless empty), then `on_success` runs.  False (nothing sent) while another call
    // runs.
    bool send(const QAbstractButton* button, LibraryCall call, const Pair& success,
              std::function<void()> on_success = {});
    // Powers the contact card on at the voltage chosen in `voltage_list` (its index is the
    // voltage code), captioned by `button`.
    void power_on_at(const QAbstractButton* button, const QComboBox* voltage_list);

    // The caption of `button` in the current language (for the "command running" text).
    QString caption_of(const QAbstractButton* button) const { return button->text(); }
    QString tr_(const Pair& p) const { return shell_.say(p); }

    Shell& shell_;

  private:
    struct Texted {
        QWidget* widget;
        Pair pair;
    };
    struct Sending {
        QWidget* widget;
        bool enabled;
    };
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    std::vector<Texted> texts_;
    std::vector<Sending> sending_;
    std::vector<Page*> sub_pages_;
};

}  // namespace vemo::demo
