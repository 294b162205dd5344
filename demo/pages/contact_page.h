// The contact IC page: card entry and movement to the IC-card position, power at a chosen
// voltage, automatic detection of the card type, and the sub-tabs of the contact card families
// (CPU, SIM, the memory cards and PC/SC).  Detection brings the family's sub-tab to the
// front and tells its page the type found.  Each sub-page is made the first time its tab is
// shown (or asked for).
#pragma once

#include <cstdint>

#include "demo/shell/lazy_tabs.h"
#include "page.h"

class QComboBox;

namespace vemo::demo {

class CpuPage;
class SimPage;
class PcscPage;

// The sub-tabs, in order.
enum ContactTab : int {
    kCpuTab = 0,
    kSimTab,
    kSle4428Tab,
    kSle4442Tab,
    kAt102Tab,
    kAt1604Tab,
    kAt1608Tab,
    kAt24xxTab,
    kAt45041Tab,
    kPcscTab,
};

// The sub-tab a detected type code belongs to; -1 for a code that names no family (0xFF, an
// undefined code).
int contact_tab_for(std::uint8_t type_code);

class ContactPage : public Page {
    Q_OBJECT
  public:
    explicit ContactPage(Shell& shell, QWidget* parent = nullptr);

    void detect_card(const QAbstractButton* button);
    void power_on(const QAbstractButton* button);

    QComboBox* voltages() const { return voltage_list_; }
    LazyTabs* sub_tabs() const { return tabs_; }
    // The page of a sub-tab, made now if it was not yet.
    CpuPage* cpu_page();
    SimPage* sim_page();
    PcscPage* pcsc_page();
    Page* sub_tab_page(int index);

  private:
    QComboBox* voltage_list_ = nullptr;
    LazyTabs* tabs_ = nullptr;
};

}  // namespace vemo::demo
