// The SIM card page of the contact container: the slot choice (SIM1 to SIM10) and the common
// activation and APDU controls on the card in the selected slot.
#pragma once

#include "icc_session_page.h"

class QComboBox;

namespace vemo::demo {

class SimPage : public IccSessionPage {
    Q_OBJECT
  public:
    explicit SimPage(Shell& shell, QWidget* parent = nullptr);
    Pair tab_title() const override { return {"SIM", "SIM"}; }

    void select_slot(const QAbstractButton* button);
    QComboBox* slots_list() const { return slot_list_; }

  private:
    QComboBox* slot_list_ = nullptr;
};

}  // namespace vemo::demo
