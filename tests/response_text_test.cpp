// The decoding under every R-APDU display: status words and BER-TLV trees with their breaks.
#include <gtest/gtest.h>

#include "card_test_helpers.h"
#include "texts/emv_text.h"
#include "texts/status_word_text.h"
#include "texts/tlv_tree.h"

namespace vemo::test {
namespace {

using namespace vemo::texts;

// GET PROCESSING OPTIONS, format 2: AIP and AFL.
constexpr const char* kGpo = "77 12 82 02 7C 00 94 0C 08 01 01 00 10 01 04 00 18 01 02 01 90 00";
// READ RECORD 1 of SFI 1: track-2 equivalent data, cardholder name, track-1 discretionary data.
constexpr const char* kRecord =
    "70 29 57 13 62 22 58 01 23 45 67 89 01 2D 30 12 22 01 23 45 67 89 0F "
    "5F 20 0A 5A 48 41 4E 47 2F 53 41 4E 20 9F 1F 04 31 32 33 34 90 00";

// Leaves the status word, the last two bytes, out of the tree. The response must hold at least two
// bytes, or the subtraction wraps round to a huge size.
TlvTree tree_of(const Bytes& response) {
    return parse_tlv_tree(response.data(), response.size() - 2);
}

TEST(ResponseText, GpoAndReadRecordAsTrees) {
    const Bytes gpo = hex(kGpo);
    TlvTree t = tree_of(gpo);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.nodes.size(), 1u);
    EXPECT_EQ(t.nodes[0].tag, 0x77u);
    EXPECT_TRUE(t.nodes[0].constructed);
    ASSERT_EQ(t.nodes[0].children.size(), 2u);
    EXPECT_EQ(t.nodes[0].children[0].value, hex("7C 00"));
    EXPECT_EQ(emv_tag_name(t.nodes[0].children[0].tag, Lang::English),
              "Application Interchange Profile");
    // Offsets count from the start of the whole data and point at the tag: 77 12 takes bytes 0 and
    // 1, 82 02 7C 00 takes 2 to 5, so tag 94 is at 6.
    EXPECT_EQ(t.nodes[0].children[1].offset, 6u);
    EXPECT_EQ(t.nodes[0].children[1].length, 12u);
    EXPECT_EQ(emv_tag_name(t.nodes[0].children[1].tag, Lang::Chinese), "应用文件定位器");

    const Bytes record = hex(kRecord);
    t = tree_of(record);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.nodes.size(), 1u);
    // This refers into t, so it must not be used once t is assigned again further down.
    const auto& inner = t.nodes[0].children;
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[0].tag, 0x57u);
    EXPECT_EQ(inner[0].length, 19u);
    EXPECT_EQ(inner[1].tag, 0x5F20u);
    EXPECT_EQ(tlv_tag_hex(inner[1].tag), "5F20");
    // The blank that pads the name is part of the ten value bytes and is kept.
    EXPECT_EQ(tlv_value_text(inner[1]), "ZHANG/SAN ");
    EXPECT_EQ(tlv_value_text(inner[0]), "") << "track 2 is not a text";
    EXPECT_EQ(inner[2].tag, 0x9F1Fu);
    // The template header takes 2 bytes, track 2 takes 2 + 19 and the name 3 + 10, which puts this
    // tag at 36.
    EXPECT_EQ(inner[2].offset, 36u);
    EXPECT_EQ(tlv_break_text(t, Lang::English), "");

    // A DF name is a text in a directory's answer, binary in an application's.
    const Bytes pse = hex("6F 10 84 0E 31 50 41 59 2E 53 59 53 2E 44 44 46 30 31 90 00");
    t = tree_of(pse);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(tlv_value_text(t.nodes[0].children[0]), "1PAY.SYS.DDF01");
    const Bytes app = hex("6F 0A 84 08 A0 00 00 03 33 01 01 01 90 00");
    t = tree_of(app);
    ASSERT_TRUE(t.ok());
    // Tag 84 and its template 6F are the same as in the answer before, so it is the value itself
    // that makes the difference between text and binary.
    EXPECT_EQ(tlv_value_text(t.nodes[0].children[0]), "");
}

TEST(ResponseText, TruncatedRecordSaysWhereItBreaks) {
    const Bytes record = hex(kRecord);
    // The answer cut after 20 data bytes: the record template announces 41.
    Bytes cut(record.begin(), record.begin() + 20);
    // The cut data has no status word at its end, so it goes to the parser whole and not through
    // tree_of.
    TlvTree t = parse_tlv_tree(cut.data(), cut.size());
    EXPECT_EQ(t.broken, TlvBreak::ValueCut);
    EXPECT_EQ(t.break_offset, 0u);
    // The outermost object is the one that does not fit: after 70 29 only 18 of its 41 bytes are
    // left. Nothing was completed before it, so the tree is empty.
    EXPECT_TRUE(t.nodes.empty());
    EXPECT_EQ(tlv_break_text(t, Lang::English),
              "TLV data breaks at byte 0 (tag 70): the length announces 41 bytes, 18 are left");
    EXPECT_EQ(tlv_break_text(t, Lang::Chinese),
              "TLV 数据在第 0 字节 (标签 70) 处出错: 长度为 41 字节, 只剩 18 字节");

    // A template whose own length is right but whose second object runs past it: the first
    // object stays in the tree.
    const Bytes inner = hex("70 0A 5A 02 62 22 5F 20 08 41 42 43");
    t = parse_tlv_tree(inner.data(), inner.size());
    EXPECT_EQ(t.broken, TlvBreak::ValueCut);
    // The break is placed in the whole data, not within the template: 70 0A and 5A 02 62 22 fill
    // bytes 0 to 5. Tag 5F20 then asks for 8 bytes and finds 3.
    EXPECT_EQ(t.break_offset, 6u);
    EXPECT_EQ(t.break_tag, 0x5F20u);
    EXPECT_EQ(t.needed, 8u);
    EXPECT_EQ(t.left, 3u);
    // The template is kept although reading stopped inside it, with the child that was read before
    // the break.
    ASSERT_EQ(t.nodes.size(), 1u);
    ASSERT_EQ(t.nodes[0].children.size(), 1u);
    EXPECT_EQ(t.nodes[0].children[0].tag, 0x5Au);
}

// The objects as "tag:length", a constructed one as "tag(inner objects)".
std::string shape(const std::vector<TlvNode>& nodes) {
    std::string out;
    for (const TlvNode& n : nodes) {
        // Each level starts with its own empty string, so blanks stand only between siblings and
        // not after an opening bracket.
        if (!out.empty()) out += ' ';
        out += tlv_tag_hex(n.tag);
        // A constructed object shows no length, so a template that is empty and one that broke at
        // its first child both read "70()".
        out += n.constructed ? "(" + shape(n.children) + ")" : ":" + std::to_string(n.length);
    }
    return out;
}

TEST(ResponseText, ReaderEdgeCases) {
    // Constructed objects, each holding the next, one level too many.
    Bytes nested;
    // Each length covers the headers still to come: a depth limit of 3 would give E1 04 E1 02 E1
    // 00. The lengths are written in the short form, which ends at 127, so this construction holds
    // for limits up to 64.
    for (int i = 0; i < kMaxTlvDepth; ++i) {
        nested.push_back(0xE1);
        nested.push_back(static_cast<std::uint8_t>(2 * (kMaxTlvDepth - 1 - i)));
    }
    // The levels above the one too many stay in the tree.
    std::string nested_read;
    // For a limit of 3 this gives "E1(E1())", and the break is expected at byte 4, where the third
    // header starts.
    for (int i = 0; i < kMaxTlvDepth - 1; ++i)
        nested_read += "E1(";
    nested_read += std::string(kMaxTlvDepth - 1, ')');
    // Rows on inner objects show that the template sets the bound, not the data: in 70 04 5A 03 11
    // 22 33 the third value byte exists but lies outside the template, so the object at byte 2 is
    // cut. A length of 83 01 00 01 is read as 65537, while the 84 form is refused even where it
    // announces 1. Padding bytes 00 and FF are skipped between objects and leave no node.
    struct Case {
        const char* what;
        Bytes data;
        TlvBreak broken;
        std::size_t at;     // where it breaks
        std::string shape;  // what was read (before the break)
    } cases[] = {
        {"two-byte tags", hex("9F 26 02 AA BB 5F 20 01 41"), TlvBreak::None, 0, "9F26:2 5F20:1"},
        {"three-byte tag", hex("DF 81 01 01 AA"), TlvBreak::None, 0, "DF8101:1"},
        {"four-byte tag", hex("DF 81 82 03 00"), TlvBreak::None, 0, "DF818203:0"},
        {"five-byte tag", hex("9F 81 82 83 01"), TlvBreak::TagTooLong, 0, ""},
        {"tag cut", hex("5A 01 11 9F"), TlvBreak::TagCut, 3, "5A:1"},
        {"length 81", hex("70 81 03 5A 01 11"), TlvBreak::None, 0, "70(5A:1)"},
        {"length 82", cat({hex("C1 82 01 00"), Bytes(256, 0x11)}), TlvBreak::None, 0, "C1:256"},
        {"length 83", cat({hex("C1 83 01 00 01"), Bytes(65537, 0x11)}), TlvBreak::None, 0,
         "C1:65537"},
        {"length 84", hex("5A 84 00 00 00 01 11"), TlvBreak::LengthForm, 0, ""},
        {"indefinite 80", hex("70 80 5A 01 11 00 00"), TlvBreak::LengthForm, 0, ""},
        {"no length", hex("5A 01 11 9F 38"), TlvBreak::LengthCut, 3, "5A:1"},
        {"length bytes cut", hex("70 82 01"), TlvBreak::LengthCut, 0, ""},
        {"value cut", hex("5A 08 62 22 58"), TlvBreak::ValueCut, 0, ""},
        {"inner length cut by its template", hex("70 05 5A 01 11 9F 26 08"), TlvBreak::LengthCut, 5,
         "70(5A:1)"},
        {"inner object past its template", hex("70 04 5A 03 11 22 33"), TlvBreak::ValueCut, 2,
         "70()"},
        {"too deep", nested, TlvBreak::TooDeep, 2 * (kMaxTlvDepth - 1), nested_read},
        {"empty value", hex("70 00 9F 26 00"), TlvBreak::None, 0, "70() 9F26:0"},
        {"00 and FF padding", hex("00 FF 5A 01 11 FF FF 00 9F 26 00 00 FF"), TlvBreak::None, 0,
         "5A:1 9F26:0"},
        {"padding inside a template", hex("70 07 00 5A 01 11 FF FF 00"), TlvBreak::None, 0,
         "70(5A:1)"},
        {"padding only", hex("00 FF FF 00"), TlvBreak::None, 0, ""},
        {"random bytes", hex("12 34 56 78 9A BC DE F0"), TlvBreak::ValueCut, 0, ""},
        {"random bytes, constructed start", hex("6B 02 91 07 C4 33 08 1E"), TlvBreak::ValueCut, 2,
         "6B()"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since the checks below look the same for the
        // whole table.
        SCOPED_TRACE(c.what);
        const TlvTree t = parse_tlv_tree(c.data.data(), c.data.size());
        EXPECT_EQ(t.broken, c.broken);
        // The shape is compared for broken data too, which pins down how much survives a break.
        EXPECT_EQ(shape(t.nodes), c.shape);
        // Rows without a break carry 0 as a filler in their offset, so it is compared only after a
        // break.
        if (c.broken != TlvBreak::None) {
            EXPECT_EQ(t.break_offset, c.at);
            EXPECT_FALSE(tlv_break_text(t, Lang::English).empty());
        }
    }
}

// Every node lies inside the data, and a break is inside it too, whatever the bytes say.
void expect_inside(const std::vector<TlvNode>& nodes, std::size_t size) {
    for (const TlvNode& n : nodes) {
        // Strictly less, because a node has at least its tag byte inside the data.
        EXPECT_LT(n.offset, size);
        EXPECT_LE(n.offset + n.length, size);
        EXPECT_EQ(n.value.size(), n.length);
        // The size stays that of the whole data, as the offsets of children are not relative to
        // their parent.
        expect_inside(n.children, size);
    }
}

TEST(ResponseText, RandomBytesStayInsideTheData) {
    // A fixed seed gives the same byte sequence on each run, so a failing round can be repeated.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps.
        return static_cast<std::uint8_t>(state >> 24);
    };
    for (int round = 0; round < 20000; ++round) {
        // Sizes run from 0 to 47, so empty data is among the rounds.
        Bytes data(next() % 48);
        for (auto& b : data)
            b = next();
        // Mostly constructed tags and short lengths, so the walk goes deep.
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            // Treats the bytes as pairs of tag and length. Bit 0x20 marks a tag as constructed, so
            // 5A becomes 7A, and the mask below brings a length down to 15 at most, so 9C becomes
            // 0C.
            if (next() % 2) data[i] |= 0x20;
            if (next() % 2) data[i + 1] &= 0x0F;
        }
        const TlvTree t = parse_tlv_tree(data.data(), data.size());
        // Checked before asking for a break, because a broken tree also holds nodes.
        expect_inside(t.nodes, data.size());
        if (!t.ok()) {
            // Strictly less, so empty data must not count as broken.
            EXPECT_LT(t.break_offset, data.size());
            EXPECT_FALSE(tlv_break_text(t, Lang::Chinese).empty());
        }
        // Ends at the first failing round, which keeps thousands of further messages out of the
        // log.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(ResponseText, StatusWords) {
    // The last two bytes decide, so 6F 90 00 reads like 90 00. In 61 00 the zero stands for 256
    // bytes, and in 63 C2 the low half of the second byte is the number of tries left. A single
    // byte is too short and gets a sentence of its own.
    struct Case {
        const char* response;
        const char* en;
        const char* zh;
    } cases[] = {
        {"90 00", "90 00: Normal processing", "90 00: 正常处理"},
        {"6F 90 00", "90 00: Normal processing", "90 00: 正常处理"},
        {"6A 82", "6A 82: File or application not found", "6A 82: 文件或应用未找到"},
        {"61 10", "61 10: 16 more bytes available (GET RESPONSE)",
         "61 10: 还有 16 字节响应数据 (取响应)"},
        {"61 00", "61 00: 256 more bytes available (GET RESPONSE)",
         "61 00: 还有 256 字节响应数据 (取响应)"},
        {"6C 08", "6C 08: Wrong Le: 8 bytes available", "6C 08: Le 错误: 实际长度 8 字节"},
        {"63 C2", "63 C2: Verification failed, 2 tries left", "63 C2: 校验失败, 还可再试 2 次"},
        {"69 99", "69 99: Command not allowed", "69 99: 命令不允许"},
        {"12 34", "12 34: Unknown status word", "12 34: 未知状态字"},
        {"90", "The response holds no status word", "响应中没有状态字"},
    };
    for (const Case& c : cases) {
        const Bytes r = hex(c.response);
        EXPECT_EQ(response_status_text(r.data(), r.size(), Lang::English), c.en);
        EXPECT_EQ(response_status_text(r.data(), r.size(), Lang::Chinese), c.zh);
    }
}

}  // namespace
}  // namespace vemo::test
