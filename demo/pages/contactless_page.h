// The contactless container page: card movement to and from the RF antenna, detection of the
// card type in the field, and the sub-tabs of the card families (S50, S70, UltraLight, Type A
// CPU, Type B CPU, ID card).  Each sub-page is made the first time its tab is shown, so the
// program starts without building pages nobody opens.
#pragma once

#include "demo/shell/lazy_tabs.h"
#include "page.h"

namespace vemo::demo {

class ContactlessPage : public Page {
    Q_OBJECT
  public:
    enum SubTab { S50, S70, UltraLight, TypeACpu, TypeBCpu, IdCard, SubTabCount };

    explicit ContactlessPage(Shell& shell, QWidget* parent = nullptr);

    void detect_card(const QAbstractButton* button);

    LazyTabs* sub_tabs() const { return tabs_; }
    // The page of `tab`, made now if it was not yet.
    Page* page_of(SubTab tab);
    // Whether the page of `tab` has been made.
    bool made(SubTab tab) const { return tabs_->page(tab) != nullptr; }

  private:
    LazyTabs* tabs_ = nullptr;
};

}  // namespace vemo::demo
