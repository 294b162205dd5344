/*
 * Takes a card through three steps: unit commands move it and switch the PC/SC interface through
 * the shell's command pattern, while the reader controls work on a PC/SC session through client_.
 * Reader calls go through run(), which starts a job and lets a timer watch it; poll_call() then
 * hands the result to the callbacks or to failed(). The page's knowledge lives in card_,
 * reader_names_ and service_error_, from which, with call_, update_controls() derives what can be
 * used. One reader call runs at a time.
 */
#include "pcsc_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "card_calls.h"
#include "demo/shell/shell_texts.h"
#include "texts/pcsc_text.h"
#include "ui/apdu_history.h"
#include "ui/response_view.h"

namespace vemo::demo {
namespace {

constexpr Pair kStepMove{"第一步: 移动卡片", "Step 1: Move Card"};
constexpr Pair kStepInterface{"第二步: PCSC接口", "Step 2: PCSC Interface"};
constexpr Pair kStepReader{"第三步: PCSC读卡器", "Step 3: PCSC Reader"};

constexpr Pair kMoveIc{"移动卡到IC卡位置", "Move to IC Position"};
constexpr Pair kFeedIc{"进卡到IC卡位置", "Feed to IC Position"};
constexpr Pair kOpen{"打开PCSC接口", "Open PCSC Interface"};
constexpr Pair kClose{"关闭PCSC接口", "Close PCSC Interface"};
constexpr Pair kEject{"弹卡", "Eject"};
constexpr Pair kRetrieve{"收卡", "Retrieve"};
constexpr Pair kListReaders{"列出读卡器", "List Readers"};
constexpr Pair kConnect{"打开读卡器", "Connect"};
constexpr Pair kDisconnect{"关闭读卡器", "Disconnect"};
constexpr Pair kReset{"复位", "Reset"};
constexpr Pair kSend{"发送", "Send"};
constexpr Pair kReaderLabel{"读卡器", "Reader"};
constexpr Pair kCommandLabel{"C-APDU", "C-APDU"};
constexpr Pair kResponseLabel{"R-APDU", "R-APDU"};
constexpr Pair kCardLabel{"卡片", "Card"};

constexpr Pair kListed{"列出读卡器成功: %1 个读卡器", "Readers listed: %1"};
constexpr Pair kConnected{"打开读卡器成功", "Reader connected"};
constexpr Pair kResetOk{"复位成功", "Card reset"};
constexpr Pair kSentOk{"发送APDU成功", "APDU sent"};
constexpr Pair kDisconnected{"关闭读卡器成功", "Reader disconnected"};
constexpr Pair kNoReaders{"没有读卡器", "No reader"};
constexpr Pair kShortApdu{"C-APDU 至少4个字节 (CLA INS P1 P2)",
                          "A C-APDU has at least 4 bytes (CLA INS P1 P2)"};

// How long opening a reader waits for the card: the unit's PC/SC side takes a moment to reach
// pcsc-lite after its interface opens.
constexpr int kCardWaitMs = 3000;
// How often the page looks at a PC/SC call under way.
constexpr int kPollMs = 5;
// CLA INS P1 P2: through the virtual unit's reader a shorter message is taken as a control code.
constexpr std::size_t kApduHeader = 4;

// Two upper-case digits per byte: the bytes 0 and 164 give "00 A4". No bytes give an empty text.
QString hex_text(const std::vector<std::uint8_t>& bytes) {
    QString out;
    for (std::uint8_t b : bytes)
        out += QString::asprintf("%02X ", b);
    return out.trimmed();
}

// A failure that ends the card session: the session's handle is of no use any more.
bool session_lost(vemo::texts::PcscHint hint) {
    using H = vemo::texts::PcscHint;
    return hint == H::CardRemoved || hint == H::ReaderGone || hint == H::NoAnswer ||
           hint == H::CardReset || hint == H::NotConnected || hint == H::NoService ||
           hint == H::NotAnswering;
}

// pcscd cannot be used: the reader controls wait for a new reader list.
bool service_gone(vemo::texts::PcscHint hint) {
    using H = vemo::texts::PcscHint;
    return hint == H::NoService || hint == H::NoLibrary || hint == H::NotAnswering;
}

constexpr Pair kMoveIcOk{"\"移动卡到IC卡位置\"命令执行成功",
                         "\"Move to IC Card Position\" command executed successfully"};
constexpr Pair kFeedIcOk{"\"进卡并停卡到IC卡位\"命令执行成功, 请从前端插入卡片",
                         "\"Feed, Move to IC card Position\" command executed successfully, please "
                         "insert card from the front"};
constexpr Pair kOpenOk{"打开PCSC接口成功",
                       "\"Open PCSC Interface\"  command executed successfully"};
constexpr Pair kCloseOk{"关闭PCSC接口成功",
                        "\"Close PCSC Interface\"  command executed successfully"};
constexpr Pair kEjectOk{"\"移动卡到不夹卡位置\"命令执行成功",
                        "\"Move to Noholding Position\" command executed successfully"};
constexpr Pair kRetrieveOk{"\"移动卡到回收箱中\"命令执行成功",
                           "\"Move to Reitrieve Box\" command executed successfully"};

}  // namespace

PcscPage::PcscPage(Shell& shell, QWidget* parent) : Page(shell, parent) {
    using S = Shown;
    // Makes the library call for one control character, held by value because the call runs after
    // this constructor has returned.
    auto pcsc = [](unsigned char control) {
        return [control](const Link& l, char* rec) {
            return Vemo_PCSCControl(l.handle, l.use_addr, l.mac_addr, control, rec);
        };
    };
    auto group = [this](const Pair& title) { return texted(new QGroupBox(tr_(title)), title); };

    QGroupBox* moves = group(kStepMove);
    auto* m = new QGridLayout(moves);
    m->addWidget(named(command_button(kFeedIc, enter_card('2'), kFeedIcOk), "1004"), 0, 0);
    m->addWidget(named(command_button(kMoveIc, move_card('1'), kMoveIcOk), "1003"), 0, 1);
    m->addWidget(named(command_button(kEject, move_card('3'), kEjectOk), "1012"), 1, 0);
    m->addWidget(named(command_button(kRetrieve, move_card('4'), kRetrieveOk), "1013"), 1, 1);

    QGroupBox* interface = group(kStepInterface);
    auto* i = new QVBoxLayout(interface);
    i->addWidget(named(command_button(kOpen, pcsc('0'), kOpenOk), "1005"));
    i->addWidget(named(command_button(kClose, pcsc('1'), kCloseOk), "1011"));

    // The host reader's controls.
    QGroupBox* reader = group(kStepReader);
    auto* r = new QGridLayout(reader);
    readers_ = new QComboBox;
    readers_->setObjectName(QStringLiteral("1001"));
    sending_control(readers_, S::Disabled);
    r->addWidget(caption(kReaderLabel, readers_), 0, 0);
    r->addWidget(readers_, 0, 1, 1, 3);
    auto* reader_buttons = new QHBoxLayout;
    // The handler gets the clicked button, so run() can name its caption in the status line.
    const auto add = [&](const Pair& caption, const char* id,
                         void (PcscPage::*handler)(const QAbstractButton*)) {
        QPushButton* b =
            named(sending_button(
                      caption, [this, handler](const QAbstractButton* b) { (this->*handler)(b); }),
                  id);
        reader_buttons->addWidget(b);
        return b;
    };
    refresh_ = add(kListReaders, "1006", &PcscPage::refresh);
    open_ = add(kConnect, "1007", &PcscPage::open_reader);
    close_ = add(kDisconnect, "1008", &PcscPage::close_reader);
    reset_ = add(kReset, "1009", &PcscPage::reset_card);
    send_ = add(kSend, "1010", &PcscPage::send_apdu);
    r->addLayout(reader_buttons, 1, 0, 1, 4);
    reason_ = new QLabel;
    reason_->setObjectName(QStringLiteral("pcsc_reason"));
    reason_->setWordWrap(true);
    reason_->setStyleSheet(QStringLiteral("color: #b00000"));
    reason_->setVisible(false);
    r->addWidget(reason_, 2, 0, 1, 4);
    card_info_ = new QLabel;
    card_info_->setObjectName(QStringLiteral("pcsc_card"));
    card_info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card_info_->setWordWrap(true);
    r->addWidget(texted(new QLabel(tr_(kCardLabel)), kCardLabel), 3, 0);
    r->addWidget(card_info_, 3, 1, 1, 3);
    history_ = new vemo::ui::ApduHistory(QStringLiteral("apdu_history/pcsc"));
    history_->setObjectName(QStringLiteral("1002"));
    sending_control(history_, S::Disabled);
    r->addWidget(caption(kCommandLabel, history_), 4, 0);
    r->addWidget(history_, 4, 1, 1, 3);
    response_ = new vemo::ui::ResponseView(shell.lang());
    response_->box()->setObjectName(QStringLiteral("1019"));
    r->addWidget(caption(kResponseLabel, response_->box()), 5, 0, Qt::AlignTop);
    r->addWidget(response_, 5, 1, 1, 3);
    r->setRowStretch(5, 1);
    // The response takes the height the page has, from its minimum up, and never asks for more:
    // its preferred height (the TLV tree's) would give the page a scroll bar at 1280 x 720, as
    // the word-wrapping labels make the page's height follow the preferred heights.
    response_->setMinimumHeight(response_->minimumSizeHint().height());
    response_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    r->setColumnStretch(1, 1);
    // Needs the controls above to exist. It replaces the state they were registered with: before a
    // lookup, the list button is the one reader control that can be used.
    update_controls();

    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &PcscPage::poll_call);

    auto* left = new QVBoxLayout;
    left->addWidget(moves);
    left->addWidget(interface);
    left->addStretch();
    auto* layout = new QHBoxLayout(body());
    layout->addLayout(left);
    layout->addWidget(reader, 1);
}

// The reason and the card line are worked out again from the stored error and card, so a shown
// failure changes language without a new call.
void PcscPage::language_changed(Lang lang) {
    response_->set_language(lang);
    update_controls();
    show_card();
}

// The reader list is looked up the first time the page is shown, so it opens with the readers
// there are, or with the reason there are none.
void PcscPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Without the call_ check, list_readers() would set looked_ although run() drops the request.
    // As looked_ is set before the answer comes, a failed first lookup is not repeated each time
    // the page is shown.
    if (!looked_ && !call_) list_readers(refresh_, true);
}

// Starts one job on the PC/SC session and leaves its end to poll_call(). A job returns an error
// or, on success, nothing, so an empty result leads to on_success. on_finish runs for either
// outcome, and quiet leaves out the status text and the error box.
void PcscPage::run(const QAbstractButton* b, Job job, int limit_ms,
                   std::function<void()> on_success, bool quiet,
                   std::function<void(bool answered)> on_finish) {
    if (call_) return;  // the controls are disabled meanwhile
    if (!quiet)
        shell_.reporter().status(QString::asprintf(text::kCommandRunning.in(shell_.lang()),
                                                   caption_of(b).toUtf8().constData()));
    call_ = client_.start(
        [job = std::move(job)](tools::PcscSession& s) {
            auto result = job(s);
            // Drops the dead handle inside the job, before the page learns of the failure. The
            // job's own error is returned, not the outcome of disconnect().
            if (result && session_lost(result->hint)) s.disconnect();
            return result;
        },
        limit_ms);
    on_success_ = std::move(on_success);
    on_finish_ = std::move(on_finish);
    quiet_ = quiet;
    update_controls();
    poll_->start();
    poll_call();  // a call refused at once is finished now
}

// Empties the members before a callback runs, so a callback could start the next call without its
// state being wiped here. on_finish comes first, so an APDU is recorded before failed() opens an
// error box.
void PcscPage::poll_call() {
    if (!call_ || !call_->finished()) return;
    poll_->stop();
    const PcscResult result = call_->result();
    call_.reset();
    const auto on_success = std::move(on_success_);
    const auto on_finish = std::move(on_finish_);
    on_success_ = nullptr;
    on_finish_ = nullptr;
    if (on_finish) on_finish(!result);
    if (result)
        failed(*result, quiet_);
    else if (on_success)
        on_success();
    // Comes last because the callbacks and failed() change the card, the reader names and the
    // service error it reads.
    update_controls();
}

// Takes back what a failure makes untrue. An unusable service empties the reader list and is kept
// as the reason; that, or a lost session, also drops the card. With other errors the card stays
// and can be used again. quiet leaves out just the box: the state changes still happen.
void PcscPage::failed(const tools::PcscError& error, bool quiet) {
    if (service_gone(error.hint)) {
        service_error_ = error;
        reader_names_.clear();
        readers_->clear();
    }
    if (session_lost(error.hint) || service_gone(error.hint)) {
        card_.reset();
        show_card();
    }
    if (quiet) return;
    QString text = QString::fromStdString(tools::describe(error, shell_.lang()));
    // Puts a blank line between the lines of the message.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n\r\n"));
    shell_.error_box_and_status(text);
}

// A null response means the call failed, and the TX line then stands alone; an answer with no
// bytes still gets its RX line.
void PcscPage::record(const std::vector<std::uint8_t>& apdu,
                      const std::vector<std::uint8_t>* response) {
    QString text = QStringLiteral("PC/SC TX: ") + hex_text(apdu) + QStringLiteral(" \r\n");
    if (response)
        text += QStringLiteral("PC/SC RX: ") + hex_text(*response) + QStringLiteral(" \r\n");
    shell_.reporter().record(text);
}

void PcscPage::list_readers(const QAbstractButton* b, bool quiet) {
    looked_ = true;
    // Shared by the job, which fills it, and the success callback, which reads it after the call
    // has finished. Connect, reset and transmit pass their results the same way.
    auto names = std::make_shared<std::vector<std::string>>();
    run(
        b, [names](tools::PcscSession& s) { return s.list_readers(*names); },
        client_.limits().answer_ms,
        [this, names, quiet] {
            service_error_.reset();
            reader_names_ = *names;
            // The choice is kept by name, since positions can shift. When the chosen reader is
            // gone, findText() gives -1 and the combo box stays on its first entry.
            const QString current = readers_->currentText();
            readers_->clear();
            for (const auto& n : reader_names_)
                readers_->addItem(QString::fromStdString(n));
            if (const int at = readers_->findText(current); at >= 0) readers_->setCurrentIndex(at);
            if (!quiet) shell_.reporter().status(tr_(kListed).arg(reader_names_.size()));
        },
        quiet);
}

// The name is read before the job runs, so the job touches no widget. The limit adds the 3000 ms
// that connecting may wait for a card to the usual card limit, so that wait does not use up the
// call's own time.
void PcscPage::open_reader(const QAbstractButton* b) {
    const std::string reader = readers_->currentText().toStdString();
    auto card = std::make_shared<tools::PcscCard>();
    run(
        b, [reader, card](tools::PcscSession& s) { return s.connect(reader, *card, kCardWaitMs); },
        kCardWaitMs + client_.limits().card_ms,
        [this, card] {
            card_ = *card;
            show_card();
            shell_.reporter().status(tr_(kConnected));
        });
}

// card_ is replaced as a whole, so the protocol and ATR shown are those the reset reported. If the
// reset fails, the old card stays unless failed() drops it.
void PcscPage::reset_card(const QAbstractButton* b) {
    auto card = std::make_shared<tools::PcscCard>();
    run(
        b, [card](tools::PcscSession& s) { return s.reset(*card); }, client_.limits().card_ms,
        [this, card] {
            card_ = *card;
            show_card();
            shell_.reporter().status(tr_(kResetOk));
        });
}

// "00 A4 04" is three bytes and is refused at once; four bytes pass. Text that is not hex yields
// no value from parse(), skips that test and is refused after take_command().
void PcscPage::send_apdu(const QAbstractButton* b) {
    // Refused before it enters the list.
    if (const auto typed = vemo::ui::ApduHistory::parse(history_->currentText());
        typed && typed->size() < kApduHeader) {
        shell_.error_box_and_status(tr_(kShortApdu));
        return;
    }
    const auto command = history_->take_command();
    if (!command) {
        shell_.error_box_and_status(tr_(vemo::ui::ApduHistory::kNotHexText));
        return;
    }
    auto response = std::make_shared<std::vector<std::uint8_t>>();
    run(
        b,
        [apdu = *command, response](tools::PcscSession& s) { return s.transmit(apdu, *response); },
        client_.limits().card_ms,
        [this, response] {
            response_->show_response(response->data(), response->size());
            shell_.reporter().status(tr_(kSentOk));
        },
        false,
        // The response is there only when the call returned it.
        [this, apdu = *command, response](bool answered) {
            record(apdu, answered ? response.get() : nullptr);
        });
}

// The card is cleared here on success; after an error it goes only if failed() finds the session
// or service gone.
void PcscPage::close_reader(const QAbstractButton* b) {
    run(
        b, [](tools::PcscSession& s) { return s.disconnect(); }, client_.limits().answer_ms,
        [this] {
            card_.reset();
            show_card();
            shell_.reporter().status(tr_(kDisconnected));
        });
}

// With two readers and no card, listing, the reader choice and connecting are possible; with a
// card, disconnect, reset, send and the command box replace the last two, and listing stays. A
// call under way disables them all. set_sending_enabled() adds the shell's busy state on top.
void PcscPage::update_controls() {
    const bool service = !service_error_.has_value() && !call_;
    const bool session = card_.has_value() && !call_;
    set_sending_enabled(refresh_, !call_);
    set_sending_enabled(readers_, service && !session && !reader_names_.empty());
    set_sending_enabled(open_, service && !session && !reader_names_.empty());
    set_sending_enabled(close_, session);
    set_sending_enabled(reset_, session);
    set_sending_enabled(send_, session);
    set_sending_enabled(history_, session);
    // A service error goes before the missing reader, which is reported only once a lookup has
    // ended. Otherwise the text is empty and the label hidden.
    QString why;
    if (service_error_)
        why = QString::fromStdString(tools::describe(*service_error_, shell_.lang()));
    else if (looked_ && !call_ && reader_names_.empty())
        why = tr_(kNoReaders) + QStringLiteral(": ") +
              QString::fromUtf8(texts::pcsc_hint_text(texts::PcscHint::NoReader, shell_.lang()));
    reason_->setText(why);
    reason_->setVisible(!why.isEmpty());
}

// With no card the line is blank, so each change of card_ is followed by this call.
void PcscPage::show_card() {
    card_info_->setText(card_ ? QString::fromStdString(texts::pcsc_protocol_text(card_->protocol)) +
                                    QStringLiteral("   ATR: ") + hex_text(card_->atr)
                              : QString());
}

}  // namespace vemo::demo
