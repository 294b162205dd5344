// The memory-card exports end to end against the virtual unit's chip models: codes and their
// attempt counters, protection, zone rights, fuses, authentication, page writes, and writes that
// really land in the card file.
#include "memory_fixture.h"
#include "sim/cards/at88sc1608.h"

namespace vemo::test {
namespace {

using MemoryCards = MemoryCardTest;

constexpr int kCannotExecute = 0x03, kFailed = 0x04, kBadData = 0x02;

// ---- SLE4442 ----

class Sle4442 : public MemoryCardTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        card_at_ic("sle4442");
    }
    Bytes security() {
        unsigned char s[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(Vemo_SLE4442ReadSafety(handle, 0, 0, s, record_buffer()), 0);
        return Bytes(s, s + 4);
    }
    int verify(const Bytes& psc) {
        return Vemo_SLE4442VerifyPWD(handle, 0, 0, psc.data(), record_buffer());
    }
    int write(unsigned char at, const Bytes& d) {
        return Vemo_SLE4442Write(handle, 0, 0, at, static_cast<unsigned char>(d.size()), d.data(),
                                 record_buffer());
    }
    Bytes read(unsigned char at, unsigned char n) {
        Bytes d(n);
        EXPECT_EQ(Vemo_SLE4442Read(handle, 0, 0, at, n, d.data(), record_buffer()), 0);
        return d;
    }
    const Bytes right = hex("5E7A91"), wrong = hex("5E7A90");
};

TEST_F(Sle4442, WrongPscCostsAnAttemptAndTheRightOneRestoresThem) {
    EXPECT_EQ(security(), hex("07000000"));  // the code stays hidden until presented
    EXPECT_EQ(verify(wrong), kFailed);
    EXPECT_EQ(security(), hex("06000000"));
    EXPECT_EQ(verify(wrong), kFailed);
    EXPECT_EQ(security(), hex("04000000"));
    EXPECT_EQ(write(0x40, hex("01")), kCannotExecute) << "no write without the PSC";
    EXPECT_EQ(verify(right), 0);
    EXPECT_EQ(security(), hex("075E7A91"));
    EXPECT_EQ(write(0x40, hex("0102")), 0);
    EXPECT_EQ(read(0x40, 2), hex("0102"));
    // A new PSC, then the session ends: the old code is now a wrong one.
    EXPECT_EQ(Vemo_SLE4442ChangePWD(handle, 0, 0, hex("123456").data(), record_buffer()), 0);
    EXPECT_EQ(Vemo_SLE4442Reset(handle, 0, 0, record_buffer()), 0);
    EXPECT_EQ(write(0x40, hex("00")), kCannotExecute);
    EXPECT_EQ(verify(right), kFailed);
    EXPECT_EQ(verify(hex("123456")), 0);
}

TEST_F(Sle4442, ThreeWrongPscsLockTheCardForGood) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(verify(wrong), kFailed);
    EXPECT_EQ(security(), hex("00000000"));
    EXPECT_EQ(verify(right), kCannotExecute);
    EXPECT_EQ(write(0x40, hex("01")), kCannotExecute);
    power_cycle();
    EXPECT_EQ(verify(right), kCannotExecute);
    EXPECT_EQ(read(0x20, 4), hex("56454D4F")) << "reading stays possible";

    // The lock is in the chip: saved, loaded again, still locked.
    const vemo::sim::json file = saved("sle4442");
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file["contact"]["error_counter"], 0);
    const std::string path =
        ::testing::TempDir() + "vemo-sle4442-ThreeWrongPscsLockTheCardForGood.json";
    control("load " + path);
    card_at_ic("sle4442");
    EXPECT_EQ(security(), hex("00000000"));
    EXPECT_EQ(verify(right), kCannotExecute);
}

TEST_F(Sle4442, ProtectedBytesKeepTheirValueAndProtectionComparesByteByByte) {
    ASSERT_EQ(verify(right), 0);
    const Bytes header = read(0x00, 8);
    // A write over protected bytes changes the unprotected ones only, byte by byte.
    EXPECT_EQ(write(0x02, hex("0000")), 0);
    EXPECT_EQ(read(0x00, 8), header) << "bytes 2 and 3 are protected";
    EXPECT_EQ(write(0x07, hex("0016")), 0) << "byte 7 protected, byte 8 not";
    EXPECT_EQ(read(0x07, 2), Bytes({header[7], 0x16}));

    // Protecting compares each byte with memory; only the matching ones get protected.
    ASSERT_EQ(write(0x10, hex("C0DEAA")), 0);
    EXPECT_EQ(
        Vemo_SLE4442WriteProtectBit(handle, 0, 0, 0x10, 3, hex("C0DFAA").data(), record_buffer()),
        0);
    EXPECT_EQ(
        Vemo_SLE4442WriteProtectBit(handle, 0, 0, 0x1F, 2, hex("FFFF").data(), record_buffer()),
        kBadData)
        << "only bytes 0..31 have protection bits";
    unsigned char bits[32];
    ASSERT_EQ(Vemo_SLE4442ReadProtectBit(handle, 0, 0, bits, record_buffer()), 0);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(bits[i], (i < 8 || i == 0x10 || i == 0x12) ? 0x00 : 0x01) << "byte " << i;
    ASSERT_EQ(write(0x10, hex("000000")), 0);
    EXPECT_EQ(read(0x10, 3), hex("C000AA")) << "0x11 did not match, so it stays writable";
    EXPECT_EQ(write(0xFF, hex("0102")), kBadData) << "past the end of main memory";
}

// ---- SLE4428 ----

TEST_F(MemoryCards, Sle4428PscCounterProtectionAndWritesAboveTheFirstPage) {
    card_at_ic("sle4428");
    unsigned char s[3];
    ASSERT_EQ(Vemo_SLE4428Read(handle, 0, 0, 0x3FD, 3, s, record_buffer()), 0);
    EXPECT_EQ(Bytes(s, s + 3), hex("FF0000")) << "8 attempts; the PSC reads 00";
    EXPECT_EQ(Vemo_SLE4428VerifyPWD(handle, 0, 0, hex("0000").data(), record_buffer()), kFailed);
    ASSERT_EQ(Vemo_SLE4428Read(handle, 0, 0, 0x3FD, 1, s, record_buffer()), 0);
    EXPECT_EQ(s[0], 0xFE) << "one attempt written off";
    ASSERT_EQ(Vemo_SLE4428VerifyPWD(handle, 0, 0, hex("4D2C").data(), record_buffer()), 0);
    ASSERT_EQ(Vemo_SLE4428Read(handle, 0, 0, 0x3FD, 3, s, record_buffer()), 0);
    EXPECT_EQ(Bytes(s, s + 3), hex("FF4D2C"));

    const Bytes d = hex("0A0B0C");
    ASSERT_EQ(Vemo_SLE4428Write(handle, 0, 0, 0x2FE, 3, d.data(), record_buffer()), 0);
    ASSERT_EQ(Vemo_SLE4428Read(handle, 0, 0, 0x2FE, 3, s, record_buffer()), 0);
    EXPECT_EQ(Bytes(s, s + 3), d);
    EXPECT_EQ(Vemo_SLE4428Write(handle, 0, 0, 0x3FF, 2, d.data(), record_buffer()), kBadData);
    // Protected bytes and the error counter keep their value; the rest of the write lands.
    unsigned char issuer[2];
    ASSERT_EQ(Vemo_SLE4428Read(handle, 0, 0, 0x1F, 2, issuer, record_buffer()), 0);
    ASSERT_EQ(Vemo_SLE4428Write(handle, 0, 0, 0x1F, 2, d.data(), record_buffer()), 0);
    ASSERT_EQ(Vemo_SLE4428Read(handle, 0, 0, 0x1F, 2, s, record_buffer()), 0);
    EXPECT_EQ(Bytes(s, s + 2), Bytes({issuer[0], 0x0B})) << "the issuer's first 32 bytes stay";
    ASSERT_EQ(Vemo_SLE4428Write(handle, 0, 0, 0x3FC, 2, d.data(), record_buffer()), 0);
    ASSERT_EQ(Vemo_SLE4428Read(handle, 0, 0, 0x3FC, 2, s, record_buffer()), 0);
    EXPECT_EQ(Bytes(s, s + 2), hex("0AFF")) << "the counter moves only with presentations";

    // 0x2FE holds 0A (no match with 0B), 0x2FF 0B, 0x300 0C (no match with 0D).
    ASSERT_EQ(
        Vemo_SLE4428WriteProtectBit(handle, 0, 0, 0x2FE, 3, hex("0B0B0D").data(), record_buffer()),
        0);
    unsigned char bits[4];
    ASSERT_EQ(Vemo_SLE4428ReadProtectBit(handle, 0, 0, 0x2FD, 4, bits, record_buffer()), 0);
    EXPECT_EQ(Bytes(bits, bits + 4), hex("01010001"));
}

// ---- AT88SC102 ----

class At102 : public MemoryCardTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        card_at_ic("at88sc102");
    }
    int verify(const std::string& code) {
        return Vemo_AT88SC102VerifyPWD(handle, 0, 0, hex(code).data(), record_buffer());
    }
    int write(unsigned char at, const std::string& d) {
        const Bytes b = hex(d);
        return Vemo_AT88SC102Write(handle, 0, 0, at, static_cast<unsigned char>(b.size()), b.data(),
                                   record_buffer());
    }
    Bytes read(unsigned char at, unsigned char n) {
        Bytes d(n);
        EXPECT_EQ(Vemo_AT88SC102Read(handle, 0, 0, at, n, d.data(), record_buffer()), 0);
        return d;
    }
    int mode(char m) {
        return Vemo_AT88SC102SetMode(handle, 0, 0, static_cast<unsigned char>(m), record_buffer());
    }
};

TEST_F(At102, SecurityCodeWritesProgramBitsAndErasuresSetThem) {
    EXPECT_EQ(write(0x17, "00"), kCannotExecute) << "no write before the security code";
    EXPECT_EQ(read(0x0A, 2), hex("0000")) << "the code stays hidden";
    ASSERT_EQ(verify("3C5A"), 0);
    EXPECT_EQ(read(0x0A, 2), hex("3C5A")) << "level 1: the issuer reads it back";
    ASSERT_EQ(write(0x17, "0F"), 0);
    EXPECT_EQ(read(0x17, 1), hex("00")) << "'P' (0x50) AND 0x0F";
    ASSERT_EQ(Vemo_AT88SC102Security1Erasure(handle, 0, 0, 0x17, 2, record_buffer()), 0);
    EXPECT_EQ(read(0x17, 2), hex("FFFF"));
    EXPECT_EQ(write(0x00, "00"), kCannotExecute) << "the fabrication zone is fixed";
    EXPECT_EQ(write(0xB1, "00FF"), kBadData);
}

TEST_F(At102, FourWrongCodesLockTheChip) {
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(verify("0000"), kFailed);
    EXPECT_EQ(read(0x0C, 1), hex("F0"));
    EXPECT_EQ(verify("3C5A"), kCannotExecute);
}

TEST_F(At102, PersonalisedZonesEraseOnlyWithTheirKeysAndEc2CountsZone2) {
    ASSERT_EQ(verify("3C5A"), 0);
    ASSERT_EQ(mode('0'), 0);  // pseudo-personalised: security level 2
    EXPECT_EQ(read(0x0A, 2), hex("0000")) << "level 2: codes never read back";
    EXPECT_EQ(Vemo_AT88SC102Security1Erasure(handle, 0, 0, 0x17, 2, record_buffer()),
              kCannotExecute);
    EXPECT_EQ(Vemo_AT88SC102Security2ErasureApp1(handle, 0, 0, hex("A1B2C3D4E5F0").data(),
                                                 record_buffer()),
              kFailed);
    ASSERT_EQ(Vemo_AT88SC102Security2ErasureApp1(handle, 0, 0, hex("A1B2C3D4E5F6").data(),
                                                 record_buffer()),
              0);
    EXPECT_EQ(read(0x17, 6), hex("FFFFFFFFFFFF"));
    EXPECT_EQ(read(0x16, 1), hex("FF")) << "the control byte stays";

    const Bytes key2 = hex("2D4B6E81");
    EXPECT_EQ(Vemo_AT88SC102Security2ErasureApp2(handle, 0, 0, '0', key2.data(), record_buffer()),
              kFailed)
        << "with EC2 enabled the erasure must be counted";
    ASSERT_EQ(Vemo_AT88SC102Security2ErasureApp2(handle, 0, 0, '1', key2.data(), record_buffer()),
              0);
    EXPECT_EQ(read(0xA0, 2), hex("FEFF"));
    EXPECT_EQ(Vemo_AT88SC102DisableEC2(handle, 0, 0, record_buffer()), kCannotExecute);

    ASSERT_EQ(mode('1'), 0);
    ASSERT_EQ(Vemo_AT88SC102DisableEC2(handle, 0, 0, record_buffer()), 0);
    ASSERT_EQ(mode('2'), 0);
    EXPECT_EQ(Vemo_AT88SC102Security2ErasureApp2(handle, 0, 0, '0', key2.data(), record_buffer()),
              0);
    EXPECT_EQ(mode('1'), kCannotExecute) << "the fuse is blown for good";
    EXPECT_EQ(
        Vemo_AT88SC102WritePWD(handle, 0, 0, '1', hex("000000000000").data(), record_buffer()),
        kCannotExecute);
    EXPECT_EQ(saved("at88sc102")["contact"]["personalised"], true);
}

// ---- AT88SC1604 ----

class At1604 : public MemoryCardTest {
  protected:
    int verify(char index, const std::string& code) {
        return Vemo_AT88SC1604VerifyPWD(handle, 0, 0, static_cast<unsigned char>(index),
                                        hex(code).data(), record_buffer());
    }
    int write(int at, const std::string& d) {
        const Bytes b = hex(d);
        return Vemo_AT88SC1604Write(handle, 0, 0, at, static_cast<unsigned char>(b.size()),
                                    b.data(), record_buffer());
    }
    int read(int at, Bytes& out) {
        return Vemo_AT88SC1604Read(handle, 0, 0, at, static_cast<unsigned char>(out.size()),
                                   out.data(), record_buffer());
    }
};

TEST_F(At1604, ZoneWriteRefusedUntilItsPasswordIsVerified) {
    card_at_ic("at88sc1604");  // unequal zones, personalised
    Bytes d(2);
    EXPECT_EQ(write(0x60, "1234"), kCannotExecute);
    EXPECT_EQ(read(0x60, d), kCannotExecute) << "the zone's data needs its password to be read";
    EXPECT_EQ(verify('1', "0000"), kFailed);
    Bytes counter(1);
    ASSERT_EQ(read(0x17, counter), 0);
    EXPECT_EQ(counter, hex("FE"));
    ASSERT_EQ(verify('1', "1234"), 0);
    ASSERT_EQ(write(0x60, "1234"), 0);
    ASSERT_EQ(read(0x60, d), 0);
    EXPECT_EQ(d, hex("1234"));
    EXPECT_EQ(write(0x4CB, "00"), kCannotExecute) << "zone 2 has its own password";
    EXPECT_EQ(Vemo_AT88SC1604Erasure(handle, 0, 0, 0x60, 2, record_buffer()), kCannotExecute)
        << "erasing needs the zone's erase password";
    ASSERT_EQ(verify('2', "A1A1"), 0);
    ASSERT_EQ(Vemo_AT88SC1604Erasure(handle, 0, 0, 0x60, 1, record_buffer()), 0);
    ASSERT_EQ(verify('1', "1234"), 0);
    ASSERT_EQ(read(0x60, d), 0);
    EXPECT_EQ(d, hex("FF34"));
    const vemo::sim::json file = saved("at88sc1604");
    EXPECT_EQ(file["contact"]["memory"]["0060"], "FF34FFFFFFFFFFFFFFFFFFFFFFFFFFFF");
}

TEST_F(At1604, BothLayoutsDetectAndPlaceTheirZonesAsTheirAreaTables) {
    unsigned char type[8] = {};
    card_at_ic("at88sc1604");
    ASSERT_EQ(Vemo_AutoDetectContactICC(handle, 0, 0, type, record_buffer()), 0);
    EXPECT_EQ(type[0], 0x39);
    card_at_ic("at88sc1604-equal");
    ASSERT_EQ(Vemo_AutoDetectContactICC(handle, 0, 0, type, record_buffer()), 0);
    EXPECT_EQ(type[0], 0x3F);

    // Issuer stage: the main password opens everything; then personalise for good.
    EXPECT_EQ(write(0x221, "00"), kCannotExecute);
    ASSERT_EQ(verify('0', "3C5A"), 0);
    Bytes codes(3);
    ASSERT_EQ(read(0x21B, codes), 0);
    EXPECT_EQ(codes, hex("2222FF")) << "zone 2 password, then its attempts counter";
    ASSERT_EQ(write(0x221, "00"), 0);
    ASSERT_EQ(Vemo_AT88SC1604Personalization(handle, 0, 0, '2', record_buffer()), 0);
    EXPECT_EQ(write(0x222, "00"), kCannotExecute);
    ASSERT_EQ(verify('3', "2222"), 0);
    EXPECT_EQ(write(0x222, "00"), 0);
    EXPECT_EQ(write(0x7F8, "00"), kCannotExecute) << "the fuse area is fixed";
    EXPECT_EQ(Vemo_AT88SC1604Personalization(handle, 0, 0, '0', record_buffer()), kCannotExecute);
}

// ---- AT88SC1608 ----

class At1608 : public MemoryCardTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        card_at_ic("at88sc1608");
    }
    int verify(unsigned char index, const std::string& pw) {
        return Vemo_AT88SC1608VerifyPWD(handle, 0, 0, index, hex(pw).data(), record_buffer());
    }
    int write(char zone, unsigned char at, const std::string& d) {
        const Bytes b = hex(d);
        return Vemo_AT88SC1608Write(handle, 0, 0, static_cast<unsigned char>(zone), at,
                                    static_cast<unsigned char>(b.size()), b.data(),
                                    record_buffer());
    }
    int read(char zone, unsigned char at, Bytes& out) {
        return Vemo_AT88SC1608Read(handle, 0, 0, static_cast<unsigned char>(zone), at,
                                   static_cast<unsigned char>(out.size()), out.data(),
                                   record_buffer());
    }
    Bytes fuses() {
        unsigned char f[3] = {};
        EXPECT_EQ(Vemo_AT88SC1608ReadFUSE(handle, 0, 0, &f[0], &f[1], &f[2], record_buffer()), 0);
        return Bytes(f, f + 3);
    }
};

TEST_F(At1608, AccessRegistersDecideWhichPasswordOpensAZone) {
    Bytes d(4);
    ASSERT_EQ(read('0', 0, d), 0) << "zone 1: reading is free";
    EXPECT_EQ(write('0', 0x20, "01020304"), kCannotExecute);
    ASSERT_EQ(verify(0x38, "A11111"), 0);  // write password of zone 1
    ASSERT_EQ(write('0', 0x20, "01020304"), 0);
    ASSERT_EQ(read('0', 0x20, d), 0);
    EXPECT_EQ(d, hex("01020304"));

    EXPECT_EQ(read('1', 0, d), kCannotExecute) << "zone 2 needs its read password";
    EXPECT_EQ(verify(0x31, "000000"), kFailed);
    ASSERT_EQ(verify(0x31, "222222"), 0);
    ASSERT_EQ(read('1', 0, d), 0);
    EXPECT_EQ(d, hex("5A4F4E45"));  // "ZONE"
    EXPECT_EQ(write('1', 0, "00"), kCannotExecute) << "a read password does not open writing";
    EXPECT_EQ(write('0', 0x20, "00"), kCannotExecute) << "one password active at a time";

    Bytes pac(1);
    ASSERT_EQ(read('8', 0x4C, pac), 0);  // read PAC of set 1
    EXPECT_EQ(pac, hex("FF")) << "the right password cleared the failed attempt";
    Bytes pw(3);
    ASSERT_EQ(read('8', 0x4D, pw), 0);
    EXPECT_EQ(pw, hex("000000")) << "passwords stay hidden without the secure code";
}

TEST_F(At1608, AuthenticationWithTheStandInCipherOpensAuthenticatedZones) {
    Bytes config(16);
    ASSERT_EQ(read('8', 0x30, config), 0);
    const Bytes ci(config.begin(), config.begin() + 8);
    EXPECT_EQ(Bytes(config.begin() + 8, config.end()), Bytes(8, 0x00))
        << "the secret seed is never readable";
    const Bytes gc = hex("0123456789ABCDEF"), q0 = hex("9F8E7D6C5B4A3928");

    EXPECT_EQ(write('2', 0, "00"), kCannotExecute) << "zone 3 needs authentication to be written";
    ASSERT_EQ(Vemo_AT88SC1608InitAuth(handle, 0, 0, q0.data(), record_buffer()), 0);
    EXPECT_EQ(Vemo_AT88SC1608VerifyAuth(handle, 0, 0, q0.data(), record_buffer()), kFailed);
    Bytes aac(1);
    ASSERT_EQ(read('8', 0x28, aac), 0);
    EXPECT_EQ(aac, hex("FE"));
    EXPECT_EQ(Vemo_AT88SC1608VerifyAuth(handle, 0, 0, q0.data(), record_buffer()), kCannotExecute)
        << "every answer needs a new challenge";

    const Bytes q1 = vemo::sim::At88sc1608::stand_in(gc, ci, q0);
    ASSERT_EQ(Vemo_AT88SC1608InitAuth(handle, 0, 0, q0.data(), record_buffer()), 0);
    ASSERT_EQ(Vemo_AT88SC1608VerifyAuth(handle, 0, 0, q1.data(), record_buffer()), 0);
    EXPECT_EQ(write('2', 0, "00"), 0);
    Bytes after(8);
    ASSERT_EQ(read('8', 0x30, after), 0);
    EXPECT_EQ(after, vemo::sim::At88sc1608::stand_in(gc, ci, q1)) << "the cryptogram moves on";
    ASSERT_EQ(read('8', 0x28, aac), 0);
    EXPECT_EQ(aac, hex("FF"));
}

TEST_F(At1608, FusesBurnInOrderForGoodAndLockTheConfiguration) {
    EXPECT_EQ(fuses(), Bytes({'0', '0', '1'}));
    EXPECT_EQ(Vemo_AT88SC1608WriteFUSE(handle, 0, 0, record_buffer()), kCannotExecute);
    EXPECT_EQ(write('8', 0x20, "00"), kCannotExecute) << "the issuer code needs the secure code";
    ASSERT_EQ(verify(0x3F, "7C1E64"), 0);
    Bytes pw(3);
    ASSERT_EQ(read('8', 0x45, pw), 0);
    EXPECT_EQ(pw, hex("111111")) << "with the secure code passwords read back";
    EXPECT_EQ(write('8', 0x0C, "00"), kCannotExecute) << "CMA is blown: manufacturer code fixed";
    ASSERT_EQ(write('8', 0x20, "49"), 0);
    ASSERT_EQ(write('3', 0x00, "00"), 0)
        << "before personalisation the secure code opens every zone";

    ASSERT_EQ(Vemo_AT88SC1608WriteFUSE(handle, 0, 0, record_buffer()), 0);
    EXPECT_EQ(fuses(), Bytes({'0', '0', '0'}));
    EXPECT_EQ(Vemo_AT88SC1608WriteFUSE(handle, 0, 0, record_buffer()), kCannotExecute);
    EXPECT_EQ(write('8', 0x20, "00"), kCannotExecute) << "personalised: the configuration is fixed";
    EXPECT_EQ(write('8', 0x0A, "1234"), 0) << "the memory test zone stays free";
    EXPECT_EQ(write('3', 0x00, "00"), kCannotExecute) << "zone 4 is read-only by its register";
    power_cycle();
    EXPECT_EQ(fuses(), Bytes({'0', '0', '0'}));
    EXPECT_EQ(saved("at88sc1608")["contact"]["fuses"]["per"], true);
}

TEST_F(At1608, WritesAreOnePageWriteWrappingWithinTheSixteenBytePage) {
    ASSERT_EQ(verify(0x38, "A11111"), 0);  // write password of zone 1
    // Four bytes from 0x1E: two end the page 0x10..0x1F, two wrap to its start.
    ASSERT_EQ(write('0', 0x1E, "01020304"), 0);
    Bytes d(20);
    ASSERT_EQ(read('0', 0x0E, d), 0);
    EXPECT_EQ(d, hex("FFFF"
                     "0304FFFFFFFFFFFFFFFFFFFFFFFF0102"
                     "FFFF"));
    // More than a page: the bytes past the sixteenth overwrite the first ones.
    ASSERT_EQ(write('0', 0x40, "000102030405060708090A0B0C0D0E0F1011"), 0);
    Bytes page(18);
    ASSERT_EQ(read('0', 0x40, page), 0);
    EXPECT_EQ(page, hex("101102030405060708090A0B0C0D0E0F"
                        "FFFF"));

    // The configuration zone too; a page whose wrapped bytes reach a fixed one writes nothing.
    ASSERT_EQ(verify(0x3F, "7C1E64"), 0);
    ASSERT_EQ(write('8', 0x2E, "AABB"), 0);
    Bytes config(2);
    ASSERT_EQ(read('8', 0x2E, config), 0);
    EXPECT_EQ(config, hex("AABB"));
    Bytes before(16);
    ASSERT_EQ(read('8', 0x10, before), 0);
    EXPECT_EQ(write('8', 0x18,
                    "FFFFFFFFFFFFFFFF"
                    "0000"),
              kCannotExecute)
        << "the two wrapped bytes land on 0x10..0x11, fixed by CMA";
    Bytes after(16);
    ASSERT_EQ(read('8', 0x10, after), 0);
    EXPECT_EQ(after, before);
}

// ---- AT24Cxx and AT45DB041 ----

TEST_F(MemoryCards, At24C02PageWriteWrapsWithinThePageAndReadsWrapAtTheEnd) {
    card_at_ic("at24c02");
    const Bytes d = hex("11223344");
    ASSERT_EQ(Vemo_AT24CXXWrite(handle, 0, 0, '1', 0x06, 4, d.data(), record_buffer()), 0);
    unsigned char page[8];
    ASSERT_EQ(Vemo_AT24CXXRead(handle, 0, 0, '1', 0x00, 8, page, record_buffer()), 0);
    // Bytes 6 and 7 end the 8-byte page; the rest wraps to its start.
    EXPECT_EQ(Bytes(page, page + 8), (Bytes{0x33, 0x44, '2', '4', 'C', '0', 0x11, 0x22}));
    unsigned char wrap[4];
    ASSERT_EQ(Vemo_AT24CXXRead(handle, 0, 0, '1', 0xFE, 3, wrap, record_buffer()), 0);
    EXPECT_EQ(Bytes(wrap, wrap + 3), (Bytes{'!', '!', 0x33}));

    EXPECT_EQ(Vemo_AT24CXXRead(handle, 0, 0, '1', 0x100, 1, wrap, record_buffer()), kBadData);
    EXPECT_EQ(Vemo_AT24CXXWrite(handle, 0, 0, '1', 0x100, 1, d.data(), record_buffer()), kBadData);
    EXPECT_EQ(Vemo_AT24CXXRead(handle, 0, 0, '0', 0x00, 1, wrap, record_buffer()), kFailed)
        << "driven as an AT24C01 the chip does not answer";
    EXPECT_EQ(saved("at24c02")["contact"]["memory"]["0000"], "3344323443301122434F4E4649470000");
}

TEST_F(MemoryCards, At45PageWrittenAndReadBack) {
    card_at_ic("at45db041");
    Bytes page(264);
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(Vemo_AT45DB041Reset(handle, 0, 0, record_buffer()), 0);
    ASSERT_EQ(Vemo_AT45DB041Write(handle, 0, 0, 5, page.data(), record_buffer()), 0);
    Bytes back(264);
    ASSERT_EQ(Vemo_AT45DB041Read(handle, 0, 0, 5, back.data(), record_buffer()), 0);
    EXPECT_EQ(back, page);
    ASSERT_EQ(Vemo_AT45DB041Read(handle, 0, 0, 6, back.data(), record_buffer()), 0);
    EXPECT_EQ(back, Bytes(264, 0xFF)) << "the next page is untouched";
    EXPECT_EQ(Vemo_AT45DB041Read(handle, 0, 0, 2048, back.data(), record_buffer()), kBadData);
    const vemo::sim::json file = saved("at45db041");
    ASSERT_TRUE(file["contact"]["pages"].contains("5"));
    EXPECT_EQ(file["contact"]["pages"]["5"].get<std::string>().substr(0, 8), "00070E15");
}

TEST_F(MemoryCards, CommandsReachOnlyTheChipTheyAreFor) {
    unsigned char buf[264];
    EXPECT_EQ(Vemo_SLE4442Read(handle, 0, 0, 0, 4, buf, record_buffer()), kCannotExecute)
        << "no card at the IC-card position";
    card_at_ic("white-card");
    EXPECT_EQ(Vemo_AT88SC102Read(handle, 0, 0, 0, 4, buf, record_buffer()), kFailed) << "no chip";
    card_at_ic("at24c02");
    EXPECT_EQ(Vemo_SLE4442Read(handle, 0, 0, 0, 4, buf, record_buffer()), kFailed);
    EXPECT_EQ(Vemo_AT45DB041Read(handle, 0, 0, 0, buf, record_buffer()), kFailed);
    ASSERT_EQ(Vemo_PCSCControl(handle, 0, 0, '0', record_buffer()), 0);
    EXPECT_EQ(Vemo_AT24CXXRead(handle, 0, 0, '1', 0, 4, buf, record_buffer()), kCannotExecute)
        << "the station is handed to PC/SC";
    ASSERT_EQ(Vemo_PCSCControl(handle, 0, 0, '1', record_buffer()), 0);
    // The AT45DB041 runs at 3 V: at 5 V it does not answer.
    card_at_ic("at45db041");
    EXPECT_EQ(Vemo_IcCardPowerOn(handle, 0, 0, '2', record_buffer()), kFailed);
    ASSERT_EQ(Vemo_IcCardPowerOn(handle, 0, 0, '1', record_buffer()), 0);
    EXPECT_EQ(Vemo_AT45DB041Read(handle, 0, 0, 0, buf, record_buffer()), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 9), "AT45DB041");
}

}  // namespace
}  // namespace vemo::test
