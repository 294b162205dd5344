#pragma once

#include "page.h"

namespace vemo::demo {

class IdCardPage : public Page {
    Q_OBJECT
  public:
    explicit IdCardPage(Shell& shell, QWidget* parent = nullptr) : Page(shell, parent) {}
    Pair tab_title() const override { return {"ID卡", "ID Card"}; }
};

}  // namespace vemo::demo
