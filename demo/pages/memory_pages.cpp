#include "memory_pages.h"

#include "at102_page.h"
#include "at1604_page.h"
#include "at1608_page.h"
#include "at24xx_page.h"
#include "at45041_page.h"
#include "sle4428_page.h"
#include "sle4442_page.h"

namespace vemo::demo {

std::vector<std::function<Page*()>> memory_page_makers(Shell& shell) {
    return {
        [&shell] { return new Sle4428Page(shell); }, [&shell] { return new Sle4442Page(shell); },
        [&shell] { return new At102Page(shell); },   [&shell] { return new At1604Page(shell); },
        [&shell] { return new At1608Page(shell); },  [&shell] { return new At24xxPage(shell); },
        [&shell] { return new At45041Page(shell); }};
}

}  // namespace vemo::demo
