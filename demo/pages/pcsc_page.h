#pragma once

#include "page.h"

namespace vemo::demo {

class PcscPage : public Page {
    Q_OBJECT
  public:
    explicit PcscPage(Shell& shell, QWidget* parent = nullptr) : Page(shell, parent) {}
    Pair tab_title() const override { return {"PC/SC", "PC/SC"}; }
};

}  // namespace vemo::demo
