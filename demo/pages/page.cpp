/*
 * Builds the scrolling body a page lays its controls on and keeps two lists: widgets with their
 * text pairs, and sending controls with the enabled state the page wants. The language switch
 * walks the first list and the busy switch the second, and both pass on to the sub-pages. Button
 * clicks end in send(), which packs caption, call and success text into a Command for the shell.
 */
#include "page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "driver/api.h"

namespace vemo::demo {
namespace {

constexpr Pair kPowerOnOk{"IC 卡上电命令成功", "\"IC card PW ON\"  command executed successfully"};
constexpr Pair kNoVoltage{"不能得到IC卡上电电压", "Cann't get IC PW ON Voltage from ComboBox"};
constexpr const char* kWrongVoltage = "Wrong PW ON Voltage Parameter";

}  // namespace

Page::Page(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The body grows with the page, and never below what its layout needs: the scroll bars
    // appear then.
    scroll_->setWidgetResizable(true);
    body_ = new QWidget;
    scroll_->setWidget(body_);
    // The page's own background shows through, as without a scroll area.
    scroll_->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the body's background filling on.
    body_->setAutoFillBackground(false);
    outer->addWidget(scroll_);
}

// language_changed() comes last, so an override finds the captions already switched. A registered
// widget that is neither button, group box nor label keeps its text.
void Page::apply_language(Lang lang) {
    for (const Texted& t : texts_) {
        const QString s = QString::fromUtf8(t.pair.in(lang));
        if (auto* b = qobject_cast<QAbstractButton*>(t.widget))
            b->setText(s);
        else if (auto* g = qobject_cast<QGroupBox*>(t.widget))
            g->setTitle(s);
        else if (auto* l = qobject_cast<QLabel*>(t.widget))
            l->setText(s);
    }
    for (Page* p : sub_pages_)
        p->apply_language(lang);
    language_changed(lang);
}

// Combines the busy state with the stored one, so the end of a call does not enable a control the
// page itself has switched off.
void Page::set_busy(bool busy) {
    for (const Sending& s : sending_)
        s.widget->setEnabled(s.enabled && !busy);
    for (Page* p : sub_pages_)
        p->set_busy(busy);
}

void Page::sending_control(QWidget* widget, Shown shown) {
    const bool enabled = shown == Shown::Visible || shown == Shown::Hidden;
    const bool visible = shown == Shown::Visible || shown == Shown::Disabled;
    widget->setEnabled(enabled && !shell_.busy());
    // Only hiding is explicit: showing a widget that has no parent yet would open it as a window.
    if (!visible) widget->setVisible(false);
    sending_.push_back({widget, enabled});
}

// The state is stored even while a call runs, and set_busy(false) applies it later. Later busy
// changes pass by a widget not registered through sending_control().
void Page::set_sending_enabled(QWidget* widget, bool enabled) {
    for (Sending& s : sending_)
        if (s.widget == widget) s.enabled = enabled;
    widget->setEnabled(enabled && !shell_.busy());
}

QLabel* Page::caption(const Pair& text, QWidget* field) {
    auto* label = texted(new QLabel(tr_(text)), text);
    label->setBuddy(field);
    return label;
}

QPushButton* Page::sending_button(const Pair& caption,
                                  std::function<void(const QAbstractButton*)> on_click,
                                  Shown shown) {
    auto* b = texted(new QPushButton(tr_(caption)), caption);
    connect(b, &QPushButton::clicked, this, [b, f = std::move(on_click)] { f(b); });
    sending_control(b, shown);
    return b;
}

QPushButton* Page::command_button(const Pair& caption, LibraryCall call, const Pair& success,
                                  Shown shown) {
    return sending_button(
        caption,
        [this, call = std::move(call), success](const QAbstractButton* b) {
            send(b, call, success);
        },
        shown);
}

bool Page::send(const QAbstractButton* button, LibraryCall call, const Pair& success,
                std::function<void()> on_success) {
    Command c;
    c.caption = caption_of(button);
    c.call = std::move(call);
    c.success = success;
    c.on_success = std::move(on_success);
    return shell_.run_command(std::move(c));
}

// Index 0 to 2 becomes the character '0' to '2', so the second entry sends '1'. No selection gives
// index -1; it and anything above 2 end in an error box before a command is sent.
void Page::power_on_at(const QAbstractButton* button, const QComboBox* voltage_list) {
    const int index = voltage_list->currentIndex();
    if (index < 0) {
        shell_.error_box_and_status(tr_(kNoVoltage));
        return;
    }
    if (index > 2) {
        shell_.error_box_and_status(QString::fromLatin1(kWrongVoltage));
        return;
    }
    const unsigned char voltage = static_cast<unsigned char>('0' + index);
    send(
        button,
        [voltage](const Link& l, char* rec) {
            return Vemo_IcCardPowerOn(l.handle, l.use_addr, l.mac_addr, voltage, rec);
        },
        kPowerOnOk);
}

}  // namespace vemo::demo
