// The Mifare One dump and write-back of procedures/ through the driver against the virtual unit:
// the keys a dump keeps, what it lists when a sector does not open, the write-back that leaves
// every sector open with its own keys, and the image's file form.
#include <algorithm>

#include "procedures/mifare_dump.h"
#include "rf_fixture.h"
#include "texts/mifare_text.h"

namespace vemo::test {
namespace {

using vemo::demo::Link;
using vemo::demo::mifare_exports;
using vemo::demo::MifareImage;
using vemo::demo::MifareKey;
using vemo::demo::MifareProblem;
using Kind = MifareProblem::Kind;

MifareKey key(const char* text) {
    const Bytes b = hex(text);
    MifareKey k{};
    if (b.size() == 6) std::copy(b.begin(), b.end(), k.begin());
    return k;
}

const MifareKey kTransport = key("FFFFFFFFFFFF");

// The keys of mifare-s50-keys, sector by sector (sector 3's key B is data: key A reads it).
struct SectorKeys {
    int sector;
    const char* a;
    const char* b;
    bool b_hidden;
};
const SectorKeys kIssued[] = {
    {0, "A0A1A2A3A4A5", "B0B1B2B3B4B5", true}, {1, "112233445566", "665544332211", true},
    {2, "112233445566", "665544332211", true}, {3, "D3F7D3F7D3F7", "4B4559204221", false},
    {4, "000000000000", "0A0B0C0D0E0F", true}, {5, "5A5A5A5A5A5A", "A5A5A5A5A5A5", true},
};

std::vector<MifareKey> keys(std::initializer_list<const char*> texts) {
    std::vector<MifareKey> out;
    for (const char* t : texts)
        out.push_back(key(t));
    return out;
}

// Every key of the card (the transport key first: ten sectors keep it).
const std::vector<MifareKey> kAllKeys =
    keys({"FFFFFFFFFFFF", "A0A1A2A3A4A5", "B0B1B2B3B4B5", "112233445566", "665544332211",
          "D3F7D3F7D3F7", "000000000000", "0A0B0C0D0E0F", "5A5A5A5A5A5A", "A5A5A5A5A5A5"});

class MifareDumpTest : public RfTest {
  protected:
    Link link() const { return {handle, 0, 0}; }
    vemo::demo::MifareDump dump(const std::vector<MifareKey>& with) {
        return vemo::demo::mifare_dump(mifare_exports(false), link(), with,
                                       [this](const char* r) { records += r; });
    }
    vemo::demo::MifareWriteBack write_back(const MifareImage& image, bool trailers,
                                           const std::vector<MifareKey>& with) {
        const auto plan = vemo::demo::mifare_write_plan(image, trailers);
        return vemo::demo::mifare_write_back(mifare_exports(false), link(), image, plan, with,
                                             [](const char*) {});
    }
    // Whether `k` opens `sector` as key A (or B) on the card in the field.
    bool opens(int sector, bool key_b, const MifareKey& k) {
        char r[VEMO_RECORD_MAX];
        Vemo_S50DetectCard(handle, 0, 0, r);
        return Vemo_S50LoadSecKey(handle, 0, 0, static_cast<unsigned char>(sector),
                                  key_b ? '1' : '0', k.data(), r) == 0;
    }
    Bytes card_block(int sector, int block, const MifareKey& a) {
        char r[VEMO_RECORD_MAX];
        Bytes out(32, 0);
        EXPECT_TRUE(opens(sector, false, a));
        EXPECT_EQ(Vemo_S50ReadBlock(handle, 0, 0, static_cast<unsigned char>(sector),
                                    static_cast<unsigned char>(block), out.data(), r),
                  0);
        out.resize(16);
        return out;
    }
    static Bytes image_block(const MifareImage& image, int absolute) {
        return Bytes(image.block(absolute), image.block(absolute) + 16);
    }
    void expect_issued_keys_open() {
        for (const SectorKeys& s : kIssued) {
            EXPECT_TRUE(opens(s.sector, false, key(s.a))) << "key A of sector " << s.sector;
            if (s.b_hidden) {
                EXPECT_TRUE(opens(s.sector, true, key(s.b))) << "key B of sector " << s.sector;
            }
        }
        for (int s = 6; s < 16; ++s)
            EXPECT_TRUE(opens(s, false, kTransport)) << "sector " << s;
    }

    std::string records;
};

TEST_F(MifareDumpTest, DumpKeepsBothKeysAndTheWriteBackLeavesEverySectorOpen) {
    field("mifare-s50-keys");
    const auto d = dump(kAllKeys);
    ASSERT_EQ(d.result, 0);
    EXPECT_TRUE(d.problems.empty()) << vemo::demo::mifare_problem_text(d.problems[0], true).en;
    ASSERT_TRUE(d.image.whole());
    EXPECT_EQ(d.serial, hex("3E8A61D4"));
    EXPECT_NE(records.find("TX: "), std::string::npos);
    // Each trailer holds the keys that opened it, not the zeros the card reads back; key B of
    // sector 3 is what key A read.
    for (const SectorKeys& s : kIssued) {
        const Bytes t = image_block(d.image, d.image.trailer(s.sector));
        EXPECT_EQ(Bytes(t.begin(), t.begin() + 6), hex(s.a)) << s.sector;
        EXPECT_EQ(Bytes(t.begin() + 10, t.end()), hex(s.b)) << s.sector;
    }
    EXPECT_EQ(image_block(d.image, 11), hex("112233445566 6E178969 665544332211"));
    EXPECT_EQ(image_block(d.image, 8), hex("E8030000 17FCFFFF E8030000 08F708F7"));
    EXPECT_EQ(image_block(d.image, 63), hex("FFFFFFFFFFFF FF078069 FFFFFFFFFFFF"));
    EXPECT_EQ(vemo::demo::mifare_dump_summary(d, true).size(), 1u);

    // The file form keeps every byte.
    vemo::demo::Text error;
    const auto again =
        vemo::demo::read_mifare_image(vemo::demo::mifare_image_file(d.image, {}), error);
    ASSERT_TRUE(again) << error.en;
    EXPECT_EQ(*again, d.image);

    // Change data blocks (one of them the value block only key B writes), then write back with
    // the trailers: the card holds the image again, and every sector opens with its own keys.
    char r[VEMO_RECORD_MAX];
    const Bytes zeros(16, 0);
    ASSERT_TRUE(opens(1, false, key("112233445566")));
    ASSERT_EQ(Vemo_S50WriteBlock(handle, 0, 0, 1, 0, zeros.data(), r), 0);
    ASSERT_TRUE(opens(2, true, key("665544332211")));
    const unsigned char one[4] = {1, 0, 0, 0};
    ASSERT_EQ(Vemo_S50Decrement(handle, 0, 0, 2, 0, one, r), 0);
    const auto w = write_back(d.image, true, {kTransport});
    EXPECT_EQ(w.result, 0);
    EXPECT_TRUE(w.problems.empty()) << vemo::demo::mifare_problem_text(w.problems[0], true).en;
    EXPECT_EQ(w.written, 47 + 16);
    expect_issued_keys_open();
    EXPECT_EQ(card_block(1, 0, key("112233445566")), image_block(d.image, 4));
    EXPECT_EQ(card_block(2, 0, key("112233445566")), image_block(d.image, 8));
}

// An image dumped from the issued card and written to a card with transport keys makes it a copy:
// the transport key opens the sectors for the write, the trailers bring the issued keys.
TEST_F(MifareDumpTest, WriteBackToAnotherCardGivesItTheImagesKeys) {
    field("mifare-s50-keys");
    const auto d = dump(kAllKeys);
    ASSERT_TRUE(d.image.whole());
    start({});
    field("mifare-s50");
    const auto w = write_back(d.image, true, {kTransport});
    EXPECT_EQ(w.result, 0);
    EXPECT_TRUE(w.problems.empty()) << vemo::demo::mifare_problem_text(w.problems[0], true).en;
    expect_issued_keys_open();
    EXPECT_EQ(card_block(0, 1, key("A0A1A2A3A4A5")), ascii("VEMO KEYS CARD  "));
    // The maker's block is the card's own.
    const Bytes maker = card_block(0, 0, key("A0A1A2A3A4A5"));
    EXPECT_EQ(Bytes(maker.begin(), maker.begin() + 4), hex("A43C915E"));
}

// Keys missing from the list: sector 3 opens with none of them (its key B is data, not a key),
// sector 4's key B stays hidden.  Every other sector is read; the image says what it lacks, and a
// write-back with trailers leaves the two sectors' trailers alone.
TEST_F(MifareDumpTest, PartialDumpNamesWhatIsMissingAndTheWriteBackLeavesItAlone) {
    field("mifare-s50-keys");
    auto with = kAllKeys;
    with.erase(std::remove_if(with.begin(), with.end(),
                              [](const MifareKey& k) {
                                  return k == key("D3F7D3F7D3F7") || k == key("0A0B0C0D0E0F");
                              }),
               with.end());
    const auto d = dump(with);
    ASSERT_EQ(d.result, 0);
    EXPECT_FALSE(d.image.whole());
    const std::vector<MifareProblem> expected = {{Kind::NoKeyOpens, 3, -1, 0x04},
                                                 {Kind::KeyBNotFound, 4}};
    EXPECT_EQ(d.problems, expected);
    const auto summary = vemo::demo::mifare_dump_summary(d, false);
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0].en, "The image is not whole, sectors missing bytes: 03-04 (2 of 16):");
    EXPECT_EQ(summary[1].en, "Sector 03: no key opens it (the card answered 0x04)");
    EXPECT_EQ(summary[2].en,
              "Sector 04: key B is not known (the access bits hide it, and none of the keys is "
              "key B)");
    EXPECT_EQ(summary[2].zh, "扇区 04: 密码B未知 (控制位使其不能读出, 给出的密码中也没有密码B)");
    // Sector 4's trailer: key A (all zeros, a key like any other) and the access bits known.
    EXPECT_TRUE(d.image.known(19, 0, 10));
    EXPECT_FALSE(d.image.known(19, 10, 1));
    const std::string file = vemo::demo::mifare_image_file(d.image, {"partial"});
    EXPECT_NE(file.find("\n+Sector: 4\n"), std::string::npos);
    EXPECT_NE(file.find("\n0000000000007F078869------------\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n# partial\n"), std::string::npos);

    const auto plan = vemo::demo::mifare_write_plan(d.image, true);
    const std::vector<MifareProblem> skipped = {
        {Kind::NotInImage, 3, -1}, {Kind::TrailerKeyANotKnown, 3}, {Kind::TrailerKeyBNotKnown, 4}};
    EXPECT_EQ(plan.skipped, skipped);
    EXPECT_EQ(plan.data_blocks, 44);
    EXPECT_EQ(plan.trailers, 14);
    // The trailers written: sectors 00, 01, 02, 05 each with keys of their own, the rest alike.
    const auto lines = vemo::demo::mifare_trailer_lines(d.image, plan, true);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].en,
              "Sector 00: key A A0A1A2A3A4A5, access bits 7F 07 88 69, key B B0B1B2B3B4B5");
    EXPECT_EQ(lines[0].zh, "扇区 00: 密码A A0A1A2A3A4A5, 控制位 7F 07 88 69, 密码B B0B1B2B3B4B5");
    EXPECT_EQ(lines[3].en,
              "Sector 05: key A 5A5A5A5A5A5A, access bits F7 8F 00 69, key B A5A5A5A5A5A5");
    EXPECT_EQ(lines.back().en,
              "Sectors 06-0F: key A FFFFFFFFFFFF, access bits FF 07 80 69, key B FFFFFFFFFFFF");
    const auto w = write_back(d.image, true, {kTransport});
    EXPECT_EQ(w.result, 0);
    EXPECT_TRUE(w.problems.empty());
    EXPECT_EQ(w.written, 44 + 14);
    expect_issued_keys_open();
}

TEST_F(MifareDumpTest, WithoutACardNothingIsRead) {
    const auto d = dump({kTransport});
    EXPECT_EQ(d.result, 0x03);
    EXPECT_TRUE(d.problems.empty());
    EXPECT_FALSE(d.image.known(0));
}

// ---- the image and its plan, without a card -------------------------------------------------

TEST(MifareImage, FileFormsAndTheirErrors) {
    std::string raw(1024, '\x11');
    raw[5] = '\x08';  // the maker's block holds control bytes
    vemo::demo::Text error;
    auto read = vemo::demo::read_mifare_image(raw, error);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->whole());
    EXPECT_FALSE(read->four_k());
    read = vemo::demo::read_mifare_image(std::string(4096, '\x08'), error);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->four_k());

    std::string text = vemo::demo::mifare_image_file(MifareImage(true), {"a comment"});
    read = vemo::demo::read_mifare_image(text, error);
    ASSERT_TRUE(read) << error.en;
    EXPECT_TRUE(read->four_k());
    EXPECT_FALSE(read->known(0, 0, 1));

    const std::string good = vemo::demo::mifare_image_file(MifareImage(false), {});
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const struct {
        std::string content;
        const char* error;
    } cases[] = {
        {std::string(1000, '\x08'),
         "The file holds 1000 bytes: it is no image text, and a raw image holds 1024 bytes (S50) "
         "or 4096 (S70)"},
        {replaced("+Sector: 1\n", "+Sector: 2\n"), "Line 7: \"+Sector: 1\" expected here"},
        {replaced("+Sector: 1\n", "--------------------------------\n+Sector: 1\n"),
         "Line 7: \"+Sector: 1\" expected here"},
        {replaced("+Sector: 1\n--------------------------------\n", "+Sector: 1\n"),
         "Line 11: sector 1 has 4 blocks"},
        {replaced("+Sector: 1\n--------------------------------\n",
                  "+Sector: 1\n0G------------------------------\n"),
         "Line 8: a block is 32 hexadecimal digits, \"--\" for a byte that was not read"},
        {replaced("+Sector: 1\n--------------------------------\n",
                  "+Sector: 1\n0-------------------------------\n"),
         "Line 8: a block is 32 hexadecimal digits, \"--\" for a byte that was not read"},
        {good.substr(0, good.find("+Sector: 15")),
         "The image holds 15 sectors; a card has 16 (S50) or 40 (S70)"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(vemo::demo::read_mifare_image(c.content, error)) << c.error;
        EXPECT_EQ(error.en, c.error);
        EXPECT_FALSE(error.zh.empty());
    }
    // Lower-case digits, blanks around a line and CR LF line ends are taken.
    std::string crlf;
    for (char ch : replaced("+Sector: 1\n--------------------------------\n",
                            "+Sector: 1\n   00112233445566778899aabbccddeeff\n")) {
        if (ch == '\n') crlf += "  \r";
        crlf += ch;
    }
    read = vemo::demo::read_mifare_image(crlf, error);
    ASSERT_TRUE(read) << error.en;
    EXPECT_EQ(read->block(4)[15], 0xFF);
    EXPECT_TRUE(read->known(4));
}

TEST(MifareImage, PlanRefusesMalformedAccessBitsAndSkipsTheMakersBlock) {
    std::string raw(1024, '\0');
    for (int s = 0; s < 16; ++s)
        for (int i = 6; i < 9; ++i)
            raw[(s * 4 + 3) * 16 + i] = "\xFF\x07\x80"[i - 6];
    vemo::demo::Text error;
    auto image = vemo::demo::read_mifare_image(raw, error);
    ASSERT_TRUE(image);
    auto plan = vemo::demo::mifare_write_plan(*image, false);
    EXPECT_EQ(plan.data_blocks, 47);
    EXPECT_EQ(plan.trailers, 0);
    EXPECT_EQ(plan.blocks.front(), 1);
    plan = vemo::demo::mifare_write_plan(*image, true);
    EXPECT_EQ(plan.trailers, 16);
    EXPECT_EQ(plan.blocks[2], 3);  // sector 0's trailer after its data blocks
    raw[7 * 16 + 8] = '\x81';      // sector 1: FF 07 81
    image = vemo::demo::read_mifare_image(raw, error);
    plan = vemo::demo::mifare_write_plan(*image, true);
    EXPECT_EQ(plan.malformed_sector, 1);
    EXPECT_TRUE(plan.blocks.empty());
    // Without the trailers the malformed bits are not written and do not matter.
    EXPECT_EQ(vemo::demo::mifare_write_plan(*image, false).malformed_sector, -1);
}

}  // namespace
}  // namespace vemo::test
