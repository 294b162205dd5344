// A virtual unit with a card in its RF field, and the command frames the driver sent.
#pragma once

#include "sim_fixture.h"

namespace vemo::test {

class RfTest : public SimTest {
  protected:
    // Brings the card of file `id` into the field (entry to the RF position) and forgets the
    // frames that took.
    void field(const std::string& id) {
        ASSERT_EQ(Vemo_EnterCard(handle, 0, 0, '6', record_buffer()), 0);
        control("insert " + id);
        take_frames();
    }

    // The frame a command without address byte is sent as.
    static Bytes frame(std::uint8_t cm, std::uint8_t pm, const Bytes& data = {}) {
        const std::size_t len = 2 + data.size();
        Bytes f;
        f.reserve(len + 5);
        for (std::uint8_t b : {std::uint8_t{0x02}, static_cast<std::uint8_t>(len >> 8),
                               static_cast<std::uint8_t>(len & 0xFF), cm, pm})
            f.push_back(b);
        for (std::uint8_t b : data)
            f.push_back(b);
        f.push_back(0x03);
        std::uint8_t bcc = 0;
        for (auto b : f)
            bcc ^= b;
        f.push_back(bcc);
        return f;
    }

    // The one frame sent since the last look.
    Bytes sent() {
        const auto frames = take_frames();
        return frames.size() == 1 ? frames[0] : Bytes{};
    }

    // Nothing went to the unit and the record was not touched.
    void expect_nothing_sent() {
        EXPECT_TRUE(take_frames().empty());
        EXPECT_EQ(rec(), "");
    }
};

}  // namespace vemo::test
