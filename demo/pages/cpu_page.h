// The CPU card page of the contact container: the common activation and APDU controls, and the
// card applications run from the contact station: the bank card's number, the social-security
// holder data, and the authentication with the security module.
#pragma once

#include "icc_session_page.h"

namespace vemo::demo {

class CpuPage : public IccSessionPage {
    Q_OBJECT
  public:
    explicit CpuPage(Shell& shell, QWidget* parent = nullptr);
    Pair tab_title() const override { return {"CPU", "CPU"}; }

    void read_bank_card_number(const QAbstractButton* button);
    void read_social_security(const QAbstractButton* button);
    void authenticate(const QAbstractButton* button);
};

}  // namespace vemo::demo
