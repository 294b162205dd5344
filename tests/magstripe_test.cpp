// Magnetic stripe: the driver's three exports against the virtual unit's head, and the ISO 7811
// recording of the stripes.
#include <fstream>
#include <optional>

#include "card_test_helpers.h"
#include "sim/cards/magstripe.h"
#include "texts/card_text.h"

namespace vemo::test {
namespace {

using nlohmann::json;

json card_file(const std::string& id) {
    std::ifstream in(vemo::sim::default_cards_dir() + "/" + id + ".json");
    return json::parse(in);
}

std::string track_text(const json& file, int track) {
    const json& t = file["stripe"]["track" + std::to_string(track)];
    return t.is_string() ? t.get<std::string>() : t["text"].get<std::string>();
}

// The text a raw track holds, decoded here as ISO/IEC 7811-2 describes it (and without the
// unit's decoder): clocking zeros, the start sentinel, characters with odd parity, the end
// sentinel, the LRC, clocking zeros.  nullopt when any of it does not hold.
std::optional<std::string> decode_raw(int track, const std::uint8_t* raw, std::size_t n) {
    const int width = track == 1 ? 6 : 4;
    const char base = track == 1 ? 0x20 : 0x30;
    const unsigned start = track == 1 ? 0x05 : 0x0B, end = track == 1 ? 0x1F : 0x0F;
    std::vector<int> bits;
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b)
            bits.push_back((raw[i] >> b) & 1);
    std::size_t at = 0;
    while (at < bits.size() && !bits[at])
        ++at;
    auto next = [&](unsigned& v) {
        if (at + width + 1 > bits.size()) return false;
        v = 0;
        int ones = bits[at + width];
        for (int i = 0; i < width; ++i) {
            v |= unsigned(bits[at + i]) << i;
            ones += bits[at + i];
        }
        at += width + 1;
        return ones % 2 == 1;
    };
    unsigned v = 0;
    if (!next(v) || v != start) return std::nullopt;
    unsigned lrc = v;
    std::string text;
    for (;;) {
        if (!next(v)) return std::nullopt;
        lrc ^= v;
        if (v == end) break;
        text += static_cast<char>(base + v);
    }
    if (!next(v) || v != lrc) return std::nullopt;
    for (; at < bits.size(); ++at)
        if (bits[at]) return std::nullopt;
    return text;
}

using ReadFn = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char, int*,
                       unsigned char*, char*);
const std::pair<const char*, ReadFn> kReads[] = {{"decoded", Vemo_ReadMagcardDecode},
                                                 {"raw", Vemo_ReadMagcardUNDecode}};

class MagTest : public CardTest {
  protected:
    // A read into a 300-byte guarded buffer; DataLen preset to -7.
    int read(ReadFn fn, unsigned char track) {
        data = Guarded(300);
        len = -7;
        return fn(handle, 0, 0, track, &len, data.get(), record_buffer());
    }
    std::vector<texts::TrackField> walk(unsigned char track) {
        bool complete = false;
        auto fields =
            texts::walk_tracks(track, data.get(), static_cast<std::size_t>(len), &complete);
        EXPECT_TRUE(complete);
        return fields;
    }
    Guarded data{300};
    int len = -7;
};

TEST_F(MagTest, TrackOutsideZeroToSixIsRefusedBeforeSending) {
    for (const auto& [name, fn] : kReads) {
        for (unsigned char track : {'7', '/', '9', '\0'}) {
            record_buffer()[0] = 'x';
            data = Guarded(300);
            len = -7;
            EXPECT_EQ(fn(handle, 0, 0, track, &len, data.get(), record.data()), -201) << name;
            EXPECT_EQ(len, -7);
            EXPECT_TRUE(data.untouched());
            EXPECT_EQ(rec(), "x") << "the record is left as it was";
        }
        EXPECT_EQ(fn(nullptr, 0, 0, '9', &len, data.get(), record_buffer()), -101) << name;
        EXPECT_EQ(fn(handle, 1, 9, '0', &len, data.get(), record_buffer()), -201) << name;
    }
    EXPECT_TRUE(take_frames().empty());
}

TEST_F(MagTest, FramesOfTheReadsAndTheClear) {
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '6'), 0);
    ASSERT_EQ(read(Vemo_ReadMagcardUNDecode, '0'), 0);
    ASSERT_EQ(Vemo_ClearMagCardData(handle, 0, 0, record_buffer()), 0);
    const auto frames = take_frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], command_frame('7', '6'));
    EXPECT_EQ(frames[1], command_frame('8', '0'));
    EXPECT_EQ(frames[2], command_frame('7', '9'));
    EXPECT_EQ(frames[2], hex("02 00 02 37 39 03 0D"));
    EXPECT_EQ(rec().substr(0, 27), "TX: 02 00 02 37 39 03 0D \r\n");
}

TEST_F(MagTest, ThreeTrackReadWalksItsHeader) {
    feed('1', "mag-full-t23");
    const json file = card_file("mag-full-t23");
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '6'), 0);
    EXPECT_EQ(len, 147) << "6 header bytes and 0 + 37 + 104 data bytes";
    EXPECT_EQ(data.first(6), hex("65 00 60 25 60 68"));
    const std::string t2 = track_text(file, 2), t3 = track_text(file, 3);
    EXPECT_EQ(std::string(data.get() + 6, data.get() + 43), t2);
    EXPECT_EQ(std::string(data.get() + 43, data.get() + 147), t3);
    EXPECT_TRUE(data.untouched_from(147));

    const auto fields = walk('6');
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].status, 0x65);
    EXPECT_EQ(fields[0].size, 0u);
    EXPECT_EQ(fields[1].data - data.get(), 6);
    EXPECT_EQ(fields[2].data - data.get(), 43);
    EXPECT_EQ(texts::manual_read_status_text('6', 1, 0x65, texts::Lang::English),
              "Code Info: 0x65, Blank Track");

    // The same tracks raw: the bits decode back to the same characters.
    ASSERT_EQ(read(Vemo_ReadMagcardUNDecode, '6'), 0);
    const auto raw = walk('6');
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(raw[0].size, 0u);
    EXPECT_EQ(decode_raw(2, raw[1].data, raw[1].size), t2);
    EXPECT_EQ(decode_raw(3, raw[2].data, raw[2].size), t3);
    EXPECT_EQ(len, static_cast<int>(6 + raw[1].size + raw[2].size));

    // Two tracks: the second field follows the first.
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '5'), 0);
    EXPECT_EQ(len, 4 + 37 + 104);
    EXPECT_EQ(data.first(4), hex("60 25 60 68"));
    EXPECT_EQ(std::string(data.get() + 4 + 37, data.get() + len), t3);
}

TEST_F(MagTest, BlankTrackIsAHeaderAlone) {
    feed('1', "mag-full-t23");
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '0'), 0);
    EXPECT_EQ(len, 2);
    // The first four bytes are cleared, then the two header bytes copied.
    EXPECT_EQ(data.first(4), hex("65 00 00 00"));
    EXPECT_TRUE(data.untouched_from(4));
}

TEST_F(MagTest, FailedReadsLeaveFourZeroBytesAndDataLenAlone) {
    feed('1', "bank-debit");
    const std::pair<const char*, int> faults[] = {
        {"fault negative 0x03", 3}, {"fault other-command", -1}, {"fault negative 0", -201}};
    for (const auto& [fault, result] : faults) {
        for (const auto& [name, fn] : kReads) {
            control(fault);
            EXPECT_EQ(read(fn, '6'), result) << fault << ", " << name;
            EXPECT_EQ(len, -7) << fault;
            EXPECT_EQ(data.first(4), Bytes(4, 0)) << fault;
            EXPECT_TRUE(data.untouched_from(4)) << fault;
        }
    }
}

TEST_F(MagTest, ReplyLargerThanTheReadBufferWritesNothing) {
    feed('1', "bank-debit");
    // 300 bytes of reply text do not fit the 300-byte reply frame buffer.
    for (const auto& [name, fn] : kReads) {
        control("fault oversize 300");
        EXPECT_EQ(read(fn, '6'), -109) << name;
        EXPECT_EQ(len, -7);
        EXPECT_TRUE(data.untouched()) << name;
    }
    // The largest that fits: 295 bytes of text, 292 of track data.
    control("fault oversize 295");
    EXPECT_EQ(read(Vemo_ReadMagcardDecode, '6'), 0);
    EXPECT_EQ(len, 292);
    EXPECT_TRUE(data.untouched_from(292));
}

TEST_F(MagTest, BankCardReadDecodedAndRawGiveTheSameText) {
    feed('1', "bank-debit");
    const json file = card_file("bank-debit");
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '6'), 0);
    auto fields = walk('6');
    ASSERT_EQ(fields.size(), 3u);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(fields[t].status, 0x60);
        EXPECT_EQ(std::string(fields[t].data, fields[t].data + fields[t].size),
                  track_text(file, t + 1));
    }
    EXPECT_EQ(fields[2].status, 0x65);

    ASSERT_EQ(read(Vemo_ReadMagcardUNDecode, '6'), 0);
    fields = walk('6');
    ASSERT_EQ(fields.size(), 3u);
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(fields[t].status, 0x60);
        EXPECT_EQ(fields[t].data[0], 0) << "leading clocking zeros";
        EXPECT_EQ(fields[t].data[fields[t].size - 1], 0) << "trailing clocking zeros";
        EXPECT_EQ(decode_raw(t + 1, fields[t].data, fields[t].size), track_text(file, t + 1));
    }
    EXPECT_EQ(fields[2].status, 0x65);
    EXPECT_EQ(fields[2].size, 0u);

    // Reading does not empty the buffer; clearing does.
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '1'), 0);
    EXPECT_EQ(data[0], 0x60);
    ASSERT_EQ(Vemo_ClearMagCardData(handle, 0, 0, record_buffer()), 0);
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '6'), 0);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(data.first(6), hex("65 00 65 00 65 00"));
}

TEST_F(MagTest, DamagedTrackReportsItsStatusInBothReads) {
    feed('1', "mag-damaged-t2");
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '3'), 0);
    auto fields = walk('3');
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].status, 0x60);
    EXPECT_EQ(fields[1].status, 0x63);
    EXPECT_EQ(fields[1].size, 0u) << "no characters from a track that did not decode";

    ASSERT_EQ(read(Vemo_ReadMagcardUNDecode, '1'), 0);
    fields = walk('1');
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].status, 0x63);
    ASSERT_GT(fields[0].size, 0u) << "the raw read gives the bits it found";
    EXPECT_EQ(decode_raw(2, fields[0].data, fields[0].size), std::nullopt);
    EXPECT_EQ(texts::track_status_text(0x63, texts::Lang::English), "Error Code: 0x63, P Error");
}

TEST_F(MagTest, StripeIsReadWhenTheCardPassesTheHead) {
    // Entry to the IC-card position: the card travels across the head.
    feed('2', "bank-debit");
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '1'), 0);
    EXPECT_EQ(data[0], 0x60);
    // From the IC-card position back to the gate: across the head again.
    ASSERT_EQ(Vemo_ClearMagCardData(handle, 0, 0, record_buffer()), 0);
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '3', record_buffer()), 0);
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '1'), 0);
    EXPECT_EQ(data[0], 0x60);
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '4', record_buffer()), 0);  // into the retrieve box

    // From the card box (behind the rear) to the IC-card position: the head is not on the way.
    control("box add bank-debit");
    ASSERT_EQ(Vemo_ClearMagCardData(handle, 0, 0, record_buffer()), 0);
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '1', record_buffer()), 0);
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '1'), 0);
    EXPECT_EQ(data[0], 0x65);
    // On to the magnetic read position: read there.
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '0', record_buffer()), 0);
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '1'), 0);
    EXPECT_EQ(data[0], 0x60);
    // A card without a stripe passing the head leaves all tracks blank.
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '4', record_buffer()), 0);
    feed('1', "white-card");
    ASSERT_EQ(read(Vemo_ReadMagcardDecode, '6'), 0);
    EXPECT_EQ(data.first(6), hex("65 00 65 00 65 00"));
}

// ---- the recording itself -------------------------------------------------------------------

using vemo::sim::iso7811::Condition;
using vemo::sim::iso7811::Status;

TEST(Iso7811, EveryConditionDecodesToItsStatus) {
    struct Case {
        int track;
        std::string text;
        Condition condition;
        Status status;
    };
    const Case cases[] = {
        {1, "B1234^DOE/J^3012", Condition::Ok, Status::Ok},
        {2, "1234=3012", Condition::Ok, Status::Ok},
        {3, "0112=99", Condition::Ok, Status::Ok},
        {2, "", Condition::Ok, Status::Ok},
        {1, "B1234^DOE/J^3012", Condition::Blank, Status::Blank},
        {1, "B1234^DOE/J^3012", Condition::StartSentinel, Status::StartSentinel},
        {2, "1234=3012", Condition::StartSentinel, Status::StartSentinel},
        {1, "B1234^DOE/J^3012", Condition::EndSentinel, Status::EndSentinel},
        {3, "0112=99", Condition::EndSentinel, Status::EndSentinel},
        {1, "B1234^DOE/J^3012", Condition::Parity, Status::Parity},
        {2, "1234=3012", Condition::Parity, Status::Parity},
        // Characters of code 0 ('0', ' '): the parity fault must still read as one.
        {2, "000=000", Condition::Parity, Status::Parity},
        {1, "   ", Condition::Parity, Status::Parity},
        {2, "", Condition::Parity, Status::Parity},
        {1, "B1234^DOE/J^3012", Condition::Lrc, Status::Lrc},
        {3, "0112=99", Condition::Lrc, Status::Lrc},
    };
    for (const Case& c : cases) {
        const auto bits = vemo::sim::iso7811::record(c.track, c.text, c.condition);
        const auto d = vemo::sim::iso7811::decode(c.track, bits);
        EXPECT_EQ(d.status, c.status) << "track " << c.track << " '" << c.text << "'";
        const Bytes raw = vemo::sim::iso7811::pack(bits);
        const auto independent = decode_raw(c.track, raw.data(), raw.size());
        if (c.status == Status::Ok) {
            EXPECT_EQ(d.text, c.text);
            EXPECT_EQ(independent, c.text);
        } else {
            EXPECT_EQ(independent, std::nullopt) << "track " << c.track << " '" << c.text << "'";
        }
    }
}

TEST(Iso7811, BitsGoLeastSignificantFirstWithOddParity) {
    // Track 2 "1": SS ";" (0x0B: 1101 + parity 0), "1" (1000 + 0), ES "?" (1111 + 1),
    // LRC 0x0B ^ 0x01 ^ 0x0F = 0x05 (1010 + 1), after 24 clocking zeros.
    const auto bits = vemo::sim::iso7811::record(2, "1", Condition::Ok);
    std::string s;
    for (bool b : bits)
        s += b ? '1' : '0';
    EXPECT_EQ(s.substr(0, 24), std::string(24, '0'));
    EXPECT_EQ(s.substr(24, 20),
              "11010"
              "10000"
              "11111"
              "10101");
    EXPECT_EQ(s.find('1', 44), std::string::npos) << "only clocking zeros after the LRC";
    EXPECT_EQ(bits.size() % 8, 0u);
    EXPECT_EQ(
        vemo::sim::iso7811::pack({true, false, false, false, false, false, false, false, true}),
        hex("01 01"));
}

TEST(Iso7811, CardFilesAreCheckedForWhatATrackCanHold) {
    const std::pair<const char*, const char*> bad[] = {
        {R"({"track1": "lower case"})", "cannot be recorded on track 1"},
        {R"({"track2": "12A4"})", "cannot be recorded on track 2"},
        {R"({"track2": "12;4"})", "cannot be recorded"},
        {R"({"track1": "50%"})", "cannot be recorded"},
        {R"({"track2": "12345678901234567890123456789012345678"})", "at most 37"},
        {R"({"track3": {"text": "1", "condition": "smudged"}})", "condition must be"},
        {R"({"track1": 5})", "must be a text or an object"},
    };
    for (const auto& [section, reason] : bad) {
        std::string error;
        EXPECT_EQ(vemo::sim::MagStripe::from_json(json::parse(section), error), nullptr) << section;
        EXPECT_NE(error.find(reason), std::string::npos) << section << ": " << error;
    }
    std::string error;
    const json good = json::parse(
        R"({"track1": "A^B", "track2": {"text": "1=2", "condition": "lrc"}, "note": "x"})");
    auto stripe = vemo::sim::MagStripe::from_json(good, error);
    ASSERT_NE(stripe, nullptr) << error;
    EXPECT_EQ(stripe->save(), good);
}

}  // namespace
}  // namespace vemo::test
