#include "sim_fixture.h"

namespace vemo::test {
namespace {

TEST_F(SimTest, ResetWithoutAddressRecordsFourLines) {
    unsigned char data[48] = {};
    ASSERT_EQ(Vemo_Reset(handle, 0, 0, '0', data, record_buffer()), 0);
    EXPECT_EQ(rec().substr(0, 27), "TX: 02 00 02 30 30 03 03 \r\n");
}

}  // namespace
}  // namespace vemo::test
