// The ID-card page: the number of the ID card in the RF field.
#pragma once

#include "page.h"

class QLabel;

namespace vemo::demo {

class IdCardPage : public Page {
    Q_OBJECT
  public:
    explicit IdCardPage(Shell& shell, QWidget* parent = nullptr);
    Pair tab_title() const override { return {"ID卡", "ID Card"}; }

    void read_number(const QAbstractButton* button);
    QLabel* number_label() const { return number_; }

  protected:
    void language_changed(Lang lang) override;

  private:
    QLabel* number_ = nullptr;
    QByteArray last_number_;  // shown again in the other language
    bool has_number_ = false;
};

}  // namespace vemo::demo
