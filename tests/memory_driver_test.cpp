// The memory-card exports on the wire: frames byte for byte, argument errors that send nothing,
// and how replies land in the outputs.
#include <functional>

#include "memory_fixture.h"

namespace vemo::test {
namespace {

using MemoryDriverTest = MemoryCardTest;

// The frame's text: Cm, Pm and data (no address byte).
Bytes text_of(const Bytes& frame, bool addressed = false) {
    const std::size_t at = addressed ? 4 : 3;
    if (frame.size() < at + 2) return {};
    return Bytes(frame.begin() + static_cast<long>(at), frame.end() - 2);
}

TEST_F(MemoryDriverTest, Sle4442WriteOf255BytesIsA264ByteFrameWithLenHigh1) {
    Bytes data(255);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    Vemo_SLE4442Write(handle, 0, 0, 0x01, 255, data.data(), record_buffer());
    const Bytes f = only_frame();
    ASSERT_EQ(f.size(), 264u);
    EXPECT_EQ(f[0], 0x02);
    EXPECT_EQ(f[1], 0x01);  // LEN 259
    EXPECT_EQ(f[2], 0x03);
    EXPECT_EQ(f[3], 'C');
    EXPECT_EQ(f[4], '5');
    EXPECT_EQ(f[5], 0x01);
    EXPECT_EQ(f[6], 0xFF);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), f.begin() + 7));
    EXPECT_EQ(f[262], 0x03);
    std::uint8_t bcc = 0;
    for (std::size_t i = 0; i < 263; ++i)
        bcc ^= f[i];
    EXPECT_EQ(f[263], bcc);
}

TEST_F(MemoryDriverTest, AddressBoundsAndSelectorsAcceptedAtTheirLimits) {
    unsigned char buf[300] = {};
    const unsigned char psc[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        std::function<void()> call;
        Bytes text;
    };
    const Case cases[] = {
        {"SLE4428 read at 65535",
         [&] { Vemo_SLE4428Read(handle, 0, 0, 65535, 4, buf, record_buffer()); },
         {'D', '2', 0xFF, 0xFF, 0x04}},
        {"SLE4428 protection bits at 0x0102",
         [&] { Vemo_SLE4428ReadProtectBit(handle, 0, 0, 0x0102, 9, buf, record_buffer()); },
         {'D', '3', 0x01, 0x02, 0x09}},
        {"SLE4428 write, address high first",
         [&] { Vemo_SLE4428Write(handle, 0, 0, 0x03FE, 2, psc, record_buffer()); },
         {'D', '4', 0x03, 0xFE, 0x02, 1, 2}},
        {"AT1604 read at 0x07FF",
         [&] { Vemo_AT88SC1604Read(handle, 0, 0, 0x07FF, 0x80, buf, record_buffer()); },
         {'A', '2', 0x07, 0xFF, 0x80}},
        {"AT1604 verify zone 4 erase password",
         [&] { Vemo_AT88SC1604VerifyPWD(handle, 0, 0, '8', psc, record_buffer()); },
         {'A', '1', '8', 1, 2}},
        {"AT102 password type 1: six bytes",
         [&] { Vemo_AT88SC102WritePWD(handle, 0, 0, '1', psc, record_buffer()); },
         {0x40, '7', '1', 1, 2, 3, 4, 5, 6}},
        {"AT102 password type 2: four bytes",
         [&] { Vemo_AT88SC102WritePWD(handle, 0, 0, '2', psc, record_buffer()); },
         {0x40, '7', '2', 1, 2, 3, 4}},
        {"AT102 zone 2 erasure, fuse first",
         [&] { Vemo_AT88SC102Security2ErasureApp2(handle, 0, 0, '1', psc, record_buffer()); },
         {0x40, '5', '1', 1, 2, 3, 4}},
        {"AT1608 read 0x80 bytes of zone 3",
         [&] { Vemo_AT88SC1608Read(handle, 0, 0, '3', 0x10, 0x80, buf, record_buffer()); },
         {'B', '2', 0x33, 0x10, 0x80}},
        {"AT1608 user zone 8 at 0xFF",
         [&] { Vemo_AT88SC1608Read(handle, 0, 0, '7', 0xFF, 1, buf, record_buffer()); },
         {'B', '2', '7', 0xFF, 0x01}},
        {"AT1608 configuration zone at 0x80",
         [&] { Vemo_AT88SC1608Write(handle, 0, 0, '8', 0x80, 0, psc, record_buffer()); },
         {'B', '3', '8', 0x80, 0x00}},
        {"AT1608 password index '?'",
         [&] { Vemo_AT88SC1608VerifyPWD(handle, 0, 0, 0x3F, psc, record_buffer()); },
         {'B', '1', 0x3F, 1, 2, 3}},
        {"AT24C64 at 0x1FFF, length 0x180 sends 0x80",
         [&] { Vemo_AT24CXXRead(handle, 0, 0, '6', 0x1FFF, 0x180, buf, record_buffer()); },
         {'>', '0', 0x36, 0x80, 0x1F, 0xFF}},
        {"AT24 write: length before address",
         [&] { Vemo_AT24CXXWrite(handle, 0, 0, '1', 0x0006, 3, psc, record_buffer()); },
         {'>', '1', 0x31, 0x03, 0x00, 0x06, 1, 2, 3}},
        {"AT45 read page 2047",
         [&] { Vemo_AT45DB041Read(handle, 0, 0, 2047, buf, record_buffer()); },
         {'?', '1', 0x07, 0xFF}},
        {"MacAddr unchecked without address mode",
         [&] { Vemo_SLE4442Read(handle, 0, 200, 0x10, 0, buf, record_buffer()); },
         {'C', '2', 0x10, 0x00}},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(text_of(only_frame()), c.text) << c.what;
    }
}

TEST_F(MemoryDriverTest, ArgumentErrorsSendNothingAndLeaveTheRecord) {
    unsigned char buf[300] = {};
    const unsigned char psc[8] = {};
    const std::pair<const char*, std::function<int(char*)>> cases[] = {
        {"SLE4428 read at -1",
         [&](char* r) { return Vemo_SLE4428Read(handle, 0, 0, -1, 1, buf, r); }},
        {"SLE4428 read at 65536",
         [&](char* r) { return Vemo_SLE4428Read(handle, 0, 0, 65536, 1, buf, r); }},
        {"SLE4428 protection bits at 65536",
         [&](char* r) { return Vemo_SLE4428ReadProtectBit(handle, 0, 0, 65536, 1, buf, r); }},
        {"SLE4428 write at 65536",
         [&](char* r) { return Vemo_SLE4428Write(handle, 0, 0, 65536, 1, psc, r); }},
        {"SLE4428 protect at -5",
         [&](char* r) { return Vemo_SLE4428WriteProtectBit(handle, 0, 0, -5, 1, psc, r); }},
        {"SLE4442 verify without a code",
         [&](char* r) { return Vemo_SLE4442VerifyPWD(handle, 0, 0, nullptr, r); }},
        {"SLE4442 write 4 bytes from NULL",
         [&](char* r) { return Vemo_SLE4442Write(handle, 0, 0, 0, 4, nullptr, r); }},
        {"AT102 password type '3'",
         [&](char* r) { return Vemo_AT88SC102WritePWD(handle, 0, 0, '3', psc, r); }},
        {"AT102 zone 2 erasure, fuse '2'",
         [&](char* r) { return Vemo_AT88SC102Security2ErasureApp2(handle, 0, 0, '2', psc, r); }},
        {"AT102 mode '3'", [&](char* r) { return Vemo_AT88SC102SetMode(handle, 0, 0, '3', r); }},
        {"AT1604 password index '9'",
         [&](char* r) { return Vemo_AT88SC1604VerifyPWD(handle, 0, 0, '9', psc, r); }},
        {"AT1604 change password index '/'",
         [&](char* r) { return Vemo_AT88SC1604WritePWD(handle, 0, 0, '/', psc, r); }},
        {"AT1604 read at 0x10000",
         [&](char* r) { return Vemo_AT88SC1604Read(handle, 0, 0, 0x10000, 1, buf, r); }},
        {"AT1604 erase at -1",
         [&](char* r) { return Vemo_AT88SC1604Erasure(handle, 0, 0, -1, 1, r); }},
        {"AT1604 mode 'A'",
         [&](char* r) { return Vemo_AT88SC1604Personalization(handle, 0, 0, 'A', r); }},
        {"AT1608 length 0x81",
         [&](char* r) { return Vemo_AT88SC1608Read(handle, 0, 0, '3', 0, 0x81, buf, r); }},
        {"AT1608 zone '9'",
         [&](char* r) { return Vemo_AT88SC1608Read(handle, 0, 0, '9', 0, 1, buf, r); }},
        {"AT1608 configuration zone at 0x81",
         [&](char* r) { return Vemo_AT88SC1608Write(handle, 0, 0, '8', 0x81, 1, psc, r); }},
        {"AT1608 password index 0x40",
         [&](char* r) { return Vemo_AT88SC1608VerifyPWD(handle, 0, 0, 0x40, psc, r); }},
        {"AT1608 fuses into NULL",
         [&](char* r) { return Vemo_AT88SC1608ReadFUSE(handle, 0, 0, buf, nullptr, buf, r); }},
        {"AT24 card type '7'",
         [&](char* r) { return Vemo_AT24CXXRead(handle, 0, 0, '7', 0, 1, buf, r); }},
        {"AT24 card type '/'",
         [&](char* r) { return Vemo_AT24CXXWrite(handle, 0, 0, '/', 0, 1, psc, r); }},
        {"AT24 address 65536",
         [&](char* r) { return Vemo_AT24CXXRead(handle, 0, 0, '1', 65536, 1, buf, r); }},
        {"AT45 read page -1",
         [&](char* r) { return Vemo_AT45DB041Read(handle, 0, 0, -1, buf, r); }},
        {"AT45 write page 65536",
         [&](char* r) { return Vemo_AT45DB041Write(handle, 0, 0, 65536, buf, r); }},
        {"device address 9",
         [&](char* r) { return Vemo_AT24CXXRead(handle, 1, 9, '1', 0, 1, buf, r); }},
    };
    for (const auto& [what, call] : cases) {
        char* r = record_buffer();
        std::strcpy(r, "untouched");
        EXPECT_EQ(call(r), -201) << what;
        EXPECT_EQ(rec(), "untouched") << what;
        EXPECT_TRUE(take_frames().empty()) << what;
    }
    // The handle comes first, whatever else is wrong.
    EXPECT_EQ(Vemo_AT88SC1608Read(nullptr, 1, 9, '9', 0, 0x81, buf, record_buffer()), -101);
    EXPECT_EQ(Vemo_AT24CXXRead(nullptr, 0, 0, '7', -1, 1, buf, record_buffer()), -101);
}

TEST_F(MemoryDriverTest, At45PageFramesAre273And274Bytes) {
    Bytes page(264, 0x5A);
    Vemo_AT45DB041Write(handle, 0, 0, 0x0102, page.data(), record_buffer());
    Bytes f = only_frame();
    ASSERT_EQ(f.size(), 273u);
    EXPECT_EQ(Bytes(f.begin() + 1, f.begin() + 7), (Bytes{0x01, 0x0C, '?', '2', 0x01, 0x02}));

    vemo::sim::Simulator::Options addressed;
    addressed.unit.address = 3;
    start(addressed);
    Vemo_AT45DB041Write(handle, 1, 3, 0x0102, page.data(), record_buffer());
    f = only_frame();
    ASSERT_EQ(f.size(), 274u);
    EXPECT_EQ(Bytes(f.begin() + 1, f.begin() + 8), (Bytes{'3', 0x01, 0x0C, '?', '2', 0x01, 0x02}));
    EXPECT_TRUE(std::equal(page.begin(), page.end(), f.begin() + 8));
}

TEST_F(MemoryDriverTest, At24And45ReportEveryReceiveFailureAsMinusOneButNotTheReset) {
    unsigned char buf[300] = {};
    const Bytes page(264, 0);
    const std::pair<const char*, std::function<int()>> minus_one[] = {
        {"AT24 read",
         [&] { return Vemo_AT24CXXRead(handle, 0, 0, '1', 0, 8, buf, record_buffer()); }},
        {"AT24 write",
         [&] { return Vemo_AT24CXXWrite(handle, 0, 0, '1', 0, 1, buf, record_buffer()); }},
        {"AT45 read", [&] { return Vemo_AT45DB041Read(handle, 0, 0, 0, buf, record_buffer()); }},
        {"AT45 write",
         [&] { return Vemo_AT45DB041Write(handle, 0, 0, 0, page.data(), record_buffer()); }},
    };
    for (const auto& [what, call] : minus_one) {
        control("fault silence");
        EXPECT_EQ(call(), -1) << what << " after an acknowledge time-out";
        control("fault bad-bcc");
        EXPECT_EQ(call(), -1) << what << " after a wrong block check";
    }
    control("fault silence");
    EXPECT_EQ(Vemo_AT45DB041Reset(handle, 0, 0, record_buffer()), -105);
    control("fault bad-bcc");
    EXPECT_EQ(Vemo_AT45DB041Reset(handle, 0, 0, record_buffer()), -110);
    // The other families keep the exchange's own codes.
    control("fault silence");
    EXPECT_EQ(Vemo_SLE4442Read(handle, 0, 0, 0, 4, buf, record_buffer()), -105);
}

TEST_F(MemoryDriverTest, At24ReadCopiesOnlyTheLowByteOfLengthInBothAddressModes) {
    for (const bool addressed : {false, true}) {
        vemo::sim::Simulator::Options o;
        if (addressed) o.unit.address = 0;
        start(o);
        card_at_ic("at24c64");
        unsigned char buf[300];
        std::fill(std::begin(buf), std::end(buf), 0xAA);
        ASSERT_EQ(Vemo_AT24CXXRead(handle, addressed, 0, '6', 0x1FFF, 0x180, buf, record_buffer()),
                  0);
        // The last byte, then the read runs on from address 0.
        EXPECT_EQ(buf[0], '!') << addressed;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 1), 14), "AT24C64 CONFIG") << addressed;
        EXPECT_EQ(buf[0x7F], 0xFF) << addressed;
        EXPECT_EQ(buf[0x80], 0xAA) << addressed;  // nothing past the 0x80 bytes
    }
}

TEST_F(MemoryDriverTest, At45NegativeReplyStillClearsTheFirstFourBytes) {
    unsigned char buf[300];
    std::fill(std::begin(buf), std::end(buf), 0xAA);
    // No card at the IC-card position: the unit cannot execute the read.
    EXPECT_EQ(Vemo_AT45DB041Read(handle, 0, 0, 0, buf, record_buffer()), 0x03);
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{0, 0, 0, 0, 0xAA}));
    // A failure to receive touches nothing.
    std::fill(std::begin(buf), std::end(buf), 0xAA);
    control("fault silence");
    EXPECT_EQ(Vemo_AT24CXXRead(handle, 0, 0, '0', 0, 1, buf, record_buffer()), -1);
    EXPECT_EQ(buf[0], 0xAA);
}

TEST_F(MemoryDriverTest, FixedCountReadsZeroFillWhatAShortReplyLeftOut) {
    card_at_ic("sle4442");
    unsigned char buf[16];
    std::fill(std::begin(buf), std::end(buf), 0xAA);
    control("fault data 0102");
    ASSERT_EQ(Vemo_SLE4442Read(handle, 0, 0, 0, 8, buf, record_buffer()), 0);
    EXPECT_EQ(Bytes(buf, buf + 9), (Bytes{1, 2, 0, 0, 0, 0, 0, 0, 0xAA}));

    std::fill(std::begin(buf), std::end(buf), 0xAA);
    control("fault data -");
    ASSERT_EQ(Vemo_SLE4442ReadSafety(handle, 0, 0, buf, record_buffer()), 0);
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{0, 0, 0, 0, 0xAA}));

    // Length 0 sends the address and a zero length and copies nothing.
    std::fill(std::begin(buf), std::end(buf), 0xAA);
    take_frames();
    ASSERT_EQ(Vemo_SLE4442Read(handle, 0, 0, 0x20, 0, buf, record_buffer()), 0);
    EXPECT_EQ(text_of(only_frame()), (Bytes{'C', '2', 0x20, 0x00}));
    EXPECT_EQ(buf[0], 0xAA);
}

TEST_F(MemoryDriverTest, SleReadsLeaveDataAloneOnFailure) {
    card_at_ic("sle4428");
    unsigned char buf[8];
    std::fill(std::begin(buf), std::end(buf), 0xAA);
    control("fault other-command");
    EXPECT_EQ(Vemo_SLE4428Read(handle, 0, 0, 0, 4, buf, record_buffer()), -1);
    EXPECT_EQ(buf[0], 0xAA);
    control("fault negative 4");
    EXPECT_EQ(Vemo_SLE4428ReadProtectBit(handle, 0, 0, 0, 4, buf, record_buffer()), 4);
    EXPECT_EQ(buf[0], 0xAA);
    control("fault status 0x51");
    EXPECT_EQ(Vemo_SLE4428Read(handle, 0, 0, 0, 4, buf, record_buffer()), 0x92)
        << "an unknown status returns the first data byte";
    EXPECT_EQ(buf[0], 0xAA);
}

TEST_F(MemoryDriverTest, ReadFuseStoresThreeBytesThroughPointersIntoOneArray) {
    card_at_ic("at88sc1608");
    unsigned char fuses[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_EQ(
        Vemo_AT88SC1608ReadFUSE(handle, 0, 0, &fuses[0], &fuses[1], &fuses[2], record_buffer()), 0);
    EXPECT_EQ(Bytes(fuses, fuses + 4), (Bytes{'0', '0', '1', 0xAA}));  // FAB, CMA blown; PER not
    // The pointers in any order: each gets its own byte.
    std::fill(std::begin(fuses), std::end(fuses), 0xAA);
    ASSERT_EQ(
        Vemo_AT88SC1608ReadFUSE(handle, 0, 0, &fuses[2], &fuses[1], &fuses[0], record_buffer()), 0);
    EXPECT_EQ(Bytes(fuses, fuses + 4), (Bytes{'1', '0', '0', 0xAA}));
    // A short reply: the missing fuse bytes are 0.
    control("fault data 30");
    ASSERT_EQ(
        Vemo_AT88SC1608ReadFUSE(handle, 0, 0, &fuses[0], &fuses[1], &fuses[2], record_buffer()), 0);
    EXPECT_EQ(Bytes(fuses, fuses + 3), (Bytes{'0', 0, 0}));
}

TEST_F(MemoryDriverTest, RepliesLargerThanTheReplyBufferAreRefused) {
    card_at_ic("sle4442");
    unsigned char buf[300];
    std::fill(std::begin(buf), std::end(buf), 0xAA);
    // 32-byte reply buffer for a command without card data: a 30-byte text does not fit.
    control("fault oversize 30");
    EXPECT_EQ(Vemo_SLE4442Reset(handle, 0, 0, record_buffer()), -109);
    // 300 bytes for the reads: a reply frame of STX, LEN, 295 bytes of text, ETX and BCC fits.
    control("fault oversize 296");
    EXPECT_EQ(Vemo_SLE4442Read(handle, 0, 0, 0, 255, buf, record_buffer()), -109);
    EXPECT_EQ(buf[0], 0xAA);
    control("fault oversize 295");
    EXPECT_EQ(Vemo_SLE4442Read(handle, 0, 0, 0, 255, buf, record_buffer()), 0);
    // The AT45 page read has 360 bytes.
    card_at_ic("at45db041");
    control("fault oversize 355");
    EXPECT_EQ(Vemo_AT45DB041Read(handle, 0, 0, 0, buf, record_buffer()), 0);
    control("fault oversize 356");
    EXPECT_EQ(Vemo_AT45DB041Read(handle, 0, 0, 0, buf, record_buffer()), -1);
}

}  // namespace
}  // namespace vemo::test
