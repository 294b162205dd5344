#pragma once

#include "page.h"

namespace vemo::demo {

class SimPage : public Page {
    Q_OBJECT
  public:
    explicit SimPage(Shell& shell, QWidget* parent = nullptr) : Page(shell, parent) {}
    Pair tab_title() const override { return {"SIM", "SIM"}; }
};

}  // namespace vemo::demo
