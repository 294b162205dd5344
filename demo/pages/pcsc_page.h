// The PC/SC page: the card is brought to the IC-card position, the unit's PC/SC interface is
// opened or closed, and a host reader's controls (reader list, open, close, reset, send) follow
// as a third step; those are laid out but have no action yet.
#pragma once

#include "page.h"

class QComboBox;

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

  protected:
    void language_changed(Lang lang) override;

  private:
    QComboBox* readers_ = nullptr;
    vemo::ui::ApduHistory* history_ = nullptr;
    vemo::ui::ResponseView* response_ = nullptr;
};

}  // namespace vemo::demo
