// What the CPU card page and the SIM card page share: activation at 5.0 V or at the chosen
// voltage with the answer-to-reset shown, power off, and T=0 / T=1 APDUs typed into the C-APDU
// list with the response decoded below it.  Each page gives the exports it calls (the contact
// station's or the SIM slots') and its texts, and adds its own buttons.
#pragma once

#include "page.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QVBoxLayout;

namespace vemo::ui {
class ApduHistory;
class ResponseView;
}  // namespace vemo::ui

namespace vemo::demo {

struct IccExports {
    using Activate = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char* card_type,
                             unsigned char* atr, unsigned char* atr_len, char* record);
    using ActivateWithVoltage = int (*)(VemoHandle, unsigned char, unsigned char,
                                        unsigned char voltage, unsigned char* card_type,
                                        unsigned char* atr, unsigned char* atr_len, char* record);
    using PowerOff = int (*)(VemoHandle, unsigned char, unsigned char, char* record);
    using Apdu = int (*)(VemoHandle, unsigned char, unsigned char, int apdu_len,
                         const unsigned char* apdu, unsigned char* response, int* response_len,
                         char* record);
    Activate activate;
    ActivateWithVoltage activate_with_voltage;
    PowerOff power_off;
    Apdu t0;
    Apdu t1;
};

// The page's texts and the names of its controls.
struct IccPageSetup {
    bool sim = false;                                    // which type texts an activation shows
    Pair activate5, activate_chosen, power_off, t0, t1;  // button captions
    Pair activate5_ok, activate_ok, power_off_ok, t0_ok, t1_ok;
    const char* ids[5];  // the five buttons, in the order above
    const char* voltage_id;
    const char* command_id;
    const char* atr_id;
    const char* response_id;
    const char* history_key;  // the settings value the C-APDU list is kept in
};

class IccSessionPage : public Page {
    Q_OBJECT
  public:
    IccSessionPage(Shell& shell, const IccExports& exports, const IccPageSetup& setup,
                   QWidget* parent = nullptr);

    void activate(const QAbstractButton* button);
    void activate_with_voltage(const QAbstractButton* button);
    void power_off(const QAbstractButton* button);
    void apdu(const QAbstractButton* button, bool t1);

    QComboBox* voltages() const { return voltage_list_; }
    vemo::ui::ApduHistory* commands() const { return history_; }
    QLineEdit* atr_box() const { return atr_; }
    vemo::ui::ResponseView* response() const { return response_; }

  protected:
    void language_changed(Lang lang) override;
    // The column the page's own buttons go into, below the common ones.
    QVBoxLayout* button_column() const { return buttons_; }

  private:
    void activated(const Pair& ok, std::uint8_t type, const std::vector<std::uint8_t>& atr);

    IccExports exports_;
    IccPageSetup setup_;
    QComboBox* voltage_list_ = nullptr;
    vemo::ui::ApduHistory* history_ = nullptr;
    QLineEdit* atr_ = nullptr;
    vemo::ui::ResponseView* response_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;
};

}  // namespace vemo::demo
