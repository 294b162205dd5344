// Until the memory-card pages come, their sub-tabs hold empty pages with the right captions.
#include "memory_pages.h"

namespace vemo::demo {
namespace {

class EmptyMemoryPage : public Page {
  public:
    EmptyMemoryPage(Shell& shell, const char* title) : Page(shell), title_(title) {}
    Pair tab_title() const override { return {title_, title_}; }

  private:
    const char* title_;
};

}  // namespace

std::vector<Page*> make_memory_pages(Shell& shell) {
    std::vector<Page*> pages;
    for (const char* t : {"SLE4428", "SLE4442", "AT102", "AT1604", "AT1608", "AT24xx", "AT45041"})
        pages.push_back(new EmptyMemoryPage(shell, t));
    return pages;
}

}  // namespace vemo::demo
