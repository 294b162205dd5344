// The memory-card pages of the contact container, one per chip family, in the order of its
// sub-tabs: SLE4428, SLE4442, AT102, AT1604, AT1608, AT24xx, AT45041.  Each adjusts itself to a
// detected card in card_detected().
#pragma once

#include <functional>
#include <vector>

#include "page.h"

namespace vemo::demo {

// What makes each page, in that order; a page is made without a parent, the container takes it
// into its sub-tab (when the tab is first shown).
std::vector<std::function<Page*()>> memory_page_makers(Shell& shell);

}  // namespace vemo::demo
