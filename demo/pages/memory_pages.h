// The memory-card pages of the contact container, one per chip family, in the order of its
// sub-tabs: SLE4428, SLE4442, AT102, AT1604, AT1608, AT24xx, AT45041.  Each gives its sub-tab
// caption by tab_title() and adjusts itself to a detected card in card_detected().
#pragma once

#include <vector>

#include "page.h"

namespace vemo::demo {

// The pages are created without a parent; the container takes them into its sub-tabs.
std::vector<Page*> make_memory_pages(Shell& shell);

}  // namespace vemo::demo
