// The line at its speed: a virtual unit that sends and takes in every byte at the line speed, as
// a real one does.  A fault costs only its own command, whatever the speed and the reply's
// length, and the largest frame of every family is acknowledged in time.
#include <cctype>
#include <optional>
#include <ostream>
#include <string>

#include "sim_fixture.h"

namespace vemo::test {
namespace {

class PacedLine : public SimTest, public ::testing::WithParamInterface<unsigned> {
  protected:
    void start_paced(unsigned baud, std::optional<int> address = std::nullopt) {
        vemo::sim::Simulator::Options paced;
        paced.pace = true;
        paced.unit.baud = baud;
        if (address) paced.unit.address = *address;
        start(paced, baud);
    }
    int status_query(unsigned char use_addr = 0, unsigned char mac_addr = 0) {
        unsigned char d[32] = {};
        return Vemo_CheckCardPosition(handle, use_addr, mac_addr, d, record_buffer());
    }
};

// With the unit sending at the line speed, the rest of a reply the driver gave up on is still
// coming when the command returns: it must not be taken for the next command's answer.
TEST_P(PacedLine, AFaultCostsOnlyItsOwnCommand) {
    const unsigned baud = GetParam();
    const struct Case {
        const char* fault;
        int result;
    } cases[] = {
        {"bad-handshake", -108},  // the unit's refusal, with nothing behind it
        {"bad-stx 0xFF", -108},   // the head is refused while the rest of the frame comes
        {"oversize 40", -109},    // a frame too large for the buffer is not read
        // One byte more after a whole reply: it comes after the next command's purge, before
        // the unit can have answered that command.
        {"stray-byte 0x55", 0},
    };
    start_paced(baud);
    for (const Case& c : cases) {
        control(std::string("fault ") + c.fault);
        EXPECT_EQ(status_query(), c.result) << c.fault << " at " << baud;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(status_query(), 0)
                << c.fault << " at " << baud << ", command " << i + 1 << " after it: " << rec();
    }
}

TEST_P(PacedLine, RefusalWithTheAddressIsTheAnswer) {
    const unsigned baud = GetParam();
    start_paced(baud, 2);
    control("fault bad-handshake");
    EXPECT_EQ(status_query(1, 2), -108);
    // The refusal and its address, and no ENQ after them.
    const std::string r = rec();
    EXPECT_EQ(r.substr(r.find("\r\n") + 2), record_line("RX: ", {0x15, 0x32}));
    EXPECT_EQ(status_query(1, 2), 0) << rec();
}

INSTANTIATE_TEST_SUITE_P(Speeds, PacedLine, ::testing::Values(2400u, 9600u, 115200u));

// Replies that take longer than a second to come at 2400 bit/s, refused at their head: one
// without STX (its length is not known), one announcing more than the command takes.
struct LongReply {
    const char* name;
    std::string fault;
    int result;
};

void PrintTo(const LongReply& r, std::ostream* os) {
    *os << r.fault.substr(0, r.fault.find(' '));
}

class PacedLongReply : public SimTest, public ::testing::WithParamInterface<LongReply> {};

TEST_P(PacedLongReply, IsOverBeforeTheNextCommand) {
    vemo::sim::Simulator::Options paced;
    paced.pace = true;
    paced.unit.baud = 2400;
    start(paced, 2400);
    control("fault " + GetParam().fault);
    unsigned char d[32] = {};
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), GetParam().result);
    EXPECT_EQ(Vemo_CheckCardPosition(handle, 0, 0, d, record_buffer()), 0) << rec();
}

INSTANTIATE_TEST_SUITE_P(
    At2400, PacedLongReply,
    ::testing::Values(LongReply{"BadStx", "bad-stx data " + std::string(2 * 300, '5'), -108},
                      LongReply{"Oversize", "oversize 300", -109}),
    [](const ::testing::TestParamInfo<LongReply>& info) { return info.param.name; });

// The largest frame each family sends, at 2400 bit/s: it takes longer to go out than the
// acknowledge limit, which counts from when the frame has left the line.  The unit refuses the
// command with a negative reply (code 4), so the frame's content does not matter; it must have
// come whole.
struct LargestFrame {
    const char* family;
    std::size_t frame_bytes;
    int (*send)(VemoHandle h, char* record);
};

const unsigned char kFill[1024] = {};

const LargestFrame kLargestFrames[] = {
    // STX, length, Cm, Pm, the APDU's length in two bytes, the APDU, ETX, BCC.
    {"contact APDU", 290 + 9,
     [](VemoHandle h, char* record) {
         unsigned char response[300];
         int n = 0;
         return Vemo_CpuT0Apdu(h, 0, 0, 290, kFill, response, &n, record);
     }},
    // The same with the Link byte.
    {"contactless APDU", 590 + 10,
     [](VemoHandle h, char* record) {
         unsigned char response[300];
         int n = 0;
         return Vemo_TypeA_APDU(h, 0, 0, '0', kFill, 590, response, &n, record);
     }},
    {"ISO 15693 write", 4 * 255 + 10,
     [](VemoHandle h, char* record) {
         unsigned char count = 0;
         return Vemo_15693WriteData(h, 0, nullptr, 0, 255, kFill, &count, record);
     }},
    {"Mifare EEPROM write", 255 + 10,
     [](VemoHandle h, char* record) {
         return Vemo_S50WriteEpprom(h, 0, 0, 0, 0, 255, kFill, record);
     }},
    {"AT45DB041 page write", 264 + 9,
     [](VemoHandle h, char* record) { return Vemo_AT45DB041Write(h, 0, 0, 0, kFill, record); }},
};

class LargestFrame2400 : public PacedLine {};

TEST_P(LargestFrame2400, IsAcknowledged) {
    const LargestFrame& f = kLargestFrames[GetParam()];
    start_paced(2400);
    take_frames();
    control("fault negative 4");
    EXPECT_EQ(f.send(handle, record_buffer()), 4) << f.family << ": " << rec().substr(0, 40);
    EXPECT_EQ(only_frame().size(), f.frame_bytes) << f.family;
}

INSTANTIATE_TEST_SUITE_P(Families, LargestFrame2400,
                         ::testing::Range(0u, unsigned{std::size(kLargestFrames)}),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             std::string name;
                             for (const char* c = kLargestFrames[info.param].family; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace vemo::test
