#include "memory_pages.h"

#include "at102_page.h"
#include "at1604_page.h"
#include "at1608_page.h"
#include "at24xx_page.h"
#include "at45041_page.h"
#include "sle4428_page.h"
#include "sle4442_page.h"

namespace vemo::demo {

std::vector<Page*> make_memory_pages(Shell& shell) {
    return {new Sle4428Page(shell), new Sle4442Page(shell), new At102Page(shell),
            new At1604Page(shell),  new At1608Page(shell),  new At24xxPage(shell),
            new At45041Page(shell)};
}

}  // namespace vemo::demo
