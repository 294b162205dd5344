// The PC/SC page: the card is brought to the IC-card position, the unit's PC/SC interface is
// opened or closed, and then, as the third step, the card is used through a reader of the host's
// pcsc-lite: the reader list, a shared session (T=0 or T=1, protocol and ATR shown), reset, APDUs
// from the page's C-APDU history, and closing the session.  The PC/SC calls run on the PC/SC
// thread of the process (connection/pcsc_client.h), never on the shell's runner: a pcscd that
// hangs holds neither the other pages nor the window's exit, and a call it does not answer in
// time ends in "pcscd does not answer".  Failures show the PC/SC code, pcsc-lite's text and a
// hint; while pcscd is not running or not answering the reader controls are disabled and the
// page says why.  The APDUs and their answers go to the communication record.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/pcsc_client.h"
#include "page.h"

class QComboBox;
class QLabel;
class QTimer;

namespace vemo::ui {
class ApduHistory;
class ResponseView;
}  // namespace vemo::ui

namespace vemo::demo {

class PcscPage : public Page {
    Q_OBJECT
  public:
    explicit PcscPage(Shell& shell, QWidget* parent = nullptr);
    Pair tab_title() const override { return {"PC/SC", "PC/SC"}; }

    QComboBox* readers() const { return readers_; }
    vemo::ui::ApduHistory* commands() const { return history_; }
    vemo::ui::ResponseView* response() const { return response_; }
    // The protocol and ATR of the open session (empty without one).
    QLabel* card_info() const { return card_info_; }
    // Why the reader controls are disabled (hidden while they can be used).
    QLabel* reason() const { return reason_; }
    // Whether a PC/SC call is under way.
    bool calling() const { return call_ != nullptr; }
    // How long pcscd may take over a call.
    void set_limits(const tools::PcscLimits& limits) { client_.set_limits(limits); }

  protected:
    void language_changed(Lang lang) override;
    void showEvent(QShowEvent* event) override;

  private:
    using PcscResult = tools::PcscClient::Result;
    using Job = tools::PcscClient::Job;

    void refresh(const QAbstractButton* b) { list_readers(b, false); }
    // `quiet`: the look of the first showing, which sets the reason but opens no box.
    void list_readers(const QAbstractButton* b, bool quiet);
    void open_reader(const QAbstractButton* b);
    void reset_card(const QAbstractButton* b);
    void send_apdu(const QAbstractButton* b);
    void close_reader(const QAbstractButton* b);
    // Starts `job` on the PC/SC thread, given up after `limit_ms`; when it has finished, runs
    // `on_finish` (whether the job returned success), then shows its failure (`quiet`: only in
    // the page) or runs `on_success`.  `b` captions the status line meanwhile (not for a quiet
    // job).
    void run(const QAbstractButton* b, Job job, int limit_ms, std::function<void()> on_success,
             bool quiet = false, std::function<void(bool answered)> on_finish = {});
    // The timer's look at the call under way.
    void poll_call();
    void failed(const tools::PcscError& error, bool quiet);
    // The communication record of one exchange: the APDU, and the response when one came.
    void record(const std::vector<std::uint8_t>& apdu, const std::vector<std::uint8_t>* response);
    void update_controls();
    void show_card();

    tools::PcscClient client_;
    std::shared_ptr<tools::PcscCall> call_;  // the call under way, one at a time
    std::function<void()> on_success_;       // ... what follows its success
    std::function<void(bool)> on_finish_;    // ... and what follows it in any case
    bool quiet_ = false;
    QTimer* poll_ = nullptr;
    std::optional<tools::PcscError> service_error_;  // pcscd not there, as last seen
    std::vector<std::string> reader_names_;
    std::optional<tools::PcscCard> card_;  // the open session's card
    bool looked_ = false;                  // the reader list was asked for once

    QComboBox* readers_ = nullptr;
    vemo::ui::ApduHistory* history_ = nullptr;
    vemo::ui::ResponseView* response_ = nullptr;
    QLabel* card_info_ = nullptr;
    QLabel* reason_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* send_ = nullptr;
};

}  // namespace vemo::demo
