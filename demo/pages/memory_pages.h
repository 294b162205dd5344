// The memory-card pages hosted by the contact IC container as its sub-tabs, in tab order:
// SLE4428, SLE4442, AT102, AT1604, AT1608, AT24xx, AT45041.
#pragma once

#include <vector>

#include "page.h"

namespace vemo::demo {

std::vector<vemo::demo::Page*> make_memory_pages(Shell& shell);

}  // namespace vemo::demo
