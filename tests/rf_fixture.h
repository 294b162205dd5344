// A virtual unit with a card in its RF field, and the command frames the driver sent.
#pragma once

#include "card_test_helpers.h"

namespace vemo::test {

class RfTest : public CardTest {
  protected:
    // Brings the card of file `id` into the field (entry to the RF position) and forgets the
    // frames that took.
    void field(const std::string& id) { feed('6', id); }

    // Nothing went to the unit and the record was not touched.
    void expect_nothing_sent() {
        EXPECT_TRUE(take_frames().empty());
        EXPECT_EQ(rec(), "");
    }
};

}  // namespace vemo::test
