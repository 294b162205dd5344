// The PC/SC page: the card is brought to the IC-card position, the unit's PC/SC interface is
// opened or closed, and then, as the third step, the card is used through a reader of the host's
// pcsc-lite: the reader list, a shared session (T=0 or T=1, protocol and ATR shown), reset, APDUs
// from the page's C-APDU history, and closing the session.  The PC/SC calls run on the shell's
// runner like the library calls; their failures show the PC/SC code, pcsc-lite's text and a hint.
// While pcscd is not running the reader controls are disabled and the page says why.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/pcsc_client.h"
#include "page.h"

class QComboBox;
class QLabel;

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

  protected:
    void language_changed(Lang lang) override;
    void showEvent(QShowEvent* event) override;

  private:
    using PcscResult = tools::PcscClient::Result;

    void refresh(const QAbstractButton* b) { list_readers(b, false); }
    // `quiet`: the look of the first showing, which sets the reason but opens no box.
    void list_readers(const QAbstractButton* b, bool quiet);
    void open_reader(const QAbstractButton* b);
    void reset_card(const QAbstractButton* b);
    void send_apdu(const QAbstractButton* b);
    void close_reader(const QAbstractButton* b);
    // Runs `job` with the client on the runner; then shows its failure (unless `quiet`) or runs
    // `on_success`.
    void run(const QAbstractButton* b, std::function<PcscResult(tools::PcscClient&)> job,
             std::function<void()> on_success, bool quiet = false);
    void failed(const tools::PcscError& error, bool quiet);
    void update_controls();
    void show_card();

    // Used on the runner's worker only, one job at a time.
    std::shared_ptr<tools::PcscClient> client_ = std::make_shared<tools::PcscClient>();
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
