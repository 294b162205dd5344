#pragma once

#include "page.h"

namespace vemo::demo {

class CpuPage : public Page {
    Q_OBJECT
  public:
    explicit CpuPage(Shell& shell, QWidget* parent = nullptr) : Page(shell, parent) {}
    Pair tab_title() const override { return {"CPU", "CPU"}; }
};

}  // namespace vemo::demo
