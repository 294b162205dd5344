// The Type A CPU and Type B CPU pages: activation, the answer to activation, PPS, APDUs with or
// without link (the C-APDU history and the decoded R-APDU), deselect and halt.  On the Type A
// page the answer-to-activation and PPS controls are greyed.
#pragma once

#include "page.h"

class QCheckBox;
class QLineEdit;

namespace vemo::ui {
class ApduHistory;
class ResponseView;
}  // namespace vemo::ui

namespace vemo::demo {

struct CpuFamily14443;

class Iso14443CpuPage : public Page {
    Q_OBJECT
  public:
    enum class Type { A, B };
    Iso14443CpuPage(Shell& shell, Type type, QWidget* parent = nullptr);

    void activate(const QAbstractButton* button, bool atr_only);
    void pps_request(const QAbstractButton* button);
    void send_apdu(const QAbstractButton* button);

    vemo::ui::ApduHistory* history() const { return history_; }
    vemo::ui::ResponseView* response() const { return response_; }
    QLineEdit* information() const { return information_; }

  protected:
    void language_changed(Lang lang) override;

  private:
    void run_and_inform(const QAbstractButton* button, LibraryCall call, const Pair& success,
                        std::function<void()> fill = {});

    const CpuFamily14443& family_;
    vemo::ui::ApduHistory* history_ = nullptr;
    vemo::ui::ResponseView* response_ = nullptr;
    QLineEdit* information_ = nullptr;
    QLineEdit* pps0_ = nullptr;
    QLineEdit* pps1_ = nullptr;
    QCheckBox* link_ = nullptr;
};

}  // namespace vemo::demo
