// Reading communication records back: the forms the programs write, and the records refused.
#include <gtest/gtest.h>

#include <fstream>

#include "sim/replay/record_file.h"
#include "temp_folder.h"

namespace vemo::test {
namespace {

using vemo::sim::replay::Bytes;
using vemo::sim::replay::parse_record;
using vemo::sim::replay::read_record_file;
using vemo::sim::replay::Record;
using vemo::sim::replay::RecordError;
using vemo::sim::replay::RecordLine;
using Side = RecordLine::Side;

// A reset as the driver records it.
const std::string kReset =
    "TX: 02 00 02 30 32 03 01 \r\nRX: 06 \r\nTX: 05 \r\nRX: 02 00 05 50 30 32 41 42 03 56 \r\n";

// One reset exchange in three spellings has to parse to the same four lines. Only the count of
// foreign lines may differ, so one set of checks serves the three texts.
TEST(ReplayRecord, EveryFormGivesTheSameTransmissions) {
    const std::string trace =  // vemo --trace: LF line ends, the tool's own output around it
        "\xEF\xBB\xBF"
        "TX: 02 00 02 30 32 03 01 \nRX: 06 \nTX: 05 \nRX: 02 00 05 50 30 32 41 42 03 56 \n"
        "reset: done, version AB\n\n  0010: 00 11 22 33  .\"3\nCard stay at \"IC\"\n";
    const std::string trimmed =  // an editor took the blank before each line end
        "TX: 02 00 02 30 32 03 01\nRX: 06\nTX: 05\nRX: 02 00 05 50 30 32 41 42 03 56\n";
    for (const std::string& text : {kReset, trace, trimmed}) {
        RecordError error;
        const auto r = parse_record(text, error);
        ASSERT_TRUE(r) << error.text() << "\n" << text;
        ASSERT_EQ(r->lines.size(), 4u);
        EXPECT_EQ(r->host_lines, 2u);
        EXPECT_EQ(r->lines[0].side, Side::Host);
        EXPECT_EQ(r->lines[0].bytes, (Bytes{0x02, 0x00, 0x02, 0x30, 0x32, 0x03, 0x01}));
        EXPECT_EQ(r->lines[1].side, Side::Unit);
        EXPECT_EQ(r->lines[1].bytes, Bytes{0x06});
        EXPECT_EQ(r->lines[2].bytes, Bytes{0x05});
        // 02, the length 00 05, five body bytes, 03 and the check byte make 10.
        EXPECT_EQ(r->lines[3].bytes.size(), 10u);
        EXPECT_EQ(r->lines[3].line, 4u);
        EXPECT_TRUE(r->notes.empty());
        // Four lines follow the record in the trace and one of them is empty. The count of 3 means
        // that an empty line is not counted.
        EXPECT_EQ(r->other_lines, text == trace ? 3u : 0u);
    }
}

TEST(ReplayRecord, BadRecordsAreRefusedAtTheirLine) {
    // With its prefix the line has 16388 characters. Its run of zeros is also a byte of too many
    // digits, so the expected message holds the parser to checking the length first.
    const std::string long_line = "TX: " + std::string(16384, '0') + "\n";
    // Columns count from 1 and include the prefix: in "TX: 02 0 00" the lone 0 is the eighth
    // character. Half a byte at the end of the text is "cut off", while the same half before a
    // line end is a byte of one digit. The row with a NUL passes its length, 11, because a string
    // built from the bare literal would stop at the NUL.
    struct Case {
        std::string text;
        // A record without a TX: line is refused at its last line: two lines give 2, as the final
        // line end opens no third one, and an empty text gives 1.
        std::size_t line;
        const char* says;
    } cases[] = {
        {"TX: 02 00 02 30 32 03 01 \r\nRX: 06 \r\nTX: 05 \r\nRX: 02 00 0", 4, "cut off"},
        {"TX: 02 00 02 30 32 03 01 \r\nRX: 06 \r\nTX: 05 \r\nRX: 02 0G \r\n", 4,
         "column 9: 'G' is not a hexadecimal digit"},
        {"TX: 02 0 00 \n", 1, "column 8: a byte of one hexadecimal digit"},
        {"TX: 02 00 0\n", 1, "column 11: a byte of one hexadecimal digit"},
        {"TX: 020 00\n", 1, "column 7: a byte of more than two hexadecimal digits"},
        {"TX: 02  00\n", 1, "column 8: two blanks in a row"},
        {std::string("TX: 02 0\0 \n", 11), 1, "column 9: the byte 0x00 is not a hexadecimal"},
        {"TX: 02 00 05 50 3reset: done\n", 1, "column 18: 'r' is not a hexadecimal digit"},
        {"TX: \n", 1, "a TX: line without bytes"},
        {"TX:02 00\n", 1, "TX: must be followed by a blank"},
        {kReset + "Tx: 02 00\n", 5, "unknown prefix 'Tx:'"},
        {"reset: done\nID: 02 00\n", 2, "unknown prefix 'ID:'"},
        {"TX: 02 00 02 30 32 03 01 \n02 00 05 50\n", 2, "bytes without TX: or RX:"},
        {"reset: doneTX: 02 00 02 30 32 03 01 \n", 1,
         "column 12: a record line that does not begin its line"},
        {"\r      \rRX: 06 \n", 1, "column 9: a record line that does not begin its line"},
        {"reset: done\nRX: 06 \nTX: 05 \n", 2, "an RX: line before any TX: line"},
        {"reset: done\nversion AB\n", 2, "the file ends without a TX: line"},
        {"", 1, "the file ends without a TX: line"},
        {kReset + long_line, 5, "longer than 16384 characters"},
    };
    for (const Case& c : cases) {
        RecordError error;
        EXPECT_FALSE(parse_record(c.text, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text << "\n" << error.text();
        EXPECT_NE(error.message.find(c.says), std::string::npos) << c.text << "\n" << error.text();
    }
}

TEST(ReplayRecord, RepliesTheHostStoppedReadingAreNoted) {
    // In the form with address the length follows the address: 02 32 00 05 announces 1 + 1 + 2 + 5
    // + 1 + 1 = 11 bytes, of which 4 are there. The same four bytes with FF in front announce
    // nothing and get no note.
    struct Case {
        std::string text;
        const char* note;  // nullptr: what the record holds is what the host needs
    } cases[] = {
        // Plain: the head of a reply whose body did not come, or a bad first byte.
        {"TX: 02 00 02 30 32 03 01 \nRX: 06 \nTX: 05 \nRX: 02 00 05 \n",
         "line 4: only 3 bytes of the reply are in the record"},
        {"TX: 02 00 02 30 32 03 01 \nRX: 06 \nTX: 05 \nRX: FF 00 05 \n",
         "line 4: only 3 bytes of the reply are in the record"},
        // With address: the head of a reply followed by more than it announced.
        {"TX: 02 32 00 02 30 32 03 33 \nRX: 06 32 \nTX: 05 32 \nRX: 02 32 00 05 \n",
         "line 4: the reply is cut off after 4 of its 11 bytes"},
        {"TX: 02 32 00 02 30 32 03 33 \nRX: 06 32 \nTX: 05 32 \nRX: FF 32 00 05 \n", nullptr},
        {kReset, nullptr},
    };
    for (const Case& c : cases) {
        RecordError error;
        const auto r = parse_record(c.text, error);
        ASSERT_TRUE(r) << error.text();
        if (!c.note) {
            EXPECT_TRUE(r->notes.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(r->notes.size(), 1u) << c.text;
        // Searching backwards from position 0 can match only at the start, so the note must begin
        // with this text and may go on after it.
        EXPECT_EQ(r->notes[0].rfind(c.note, 0), 0u) << r->notes[0];
    }
}

TEST(ReplayRecord, FilesThatAreNoRecordAreRefused) {
    TempFolder dir("replay-record");
    RecordError error;
    EXPECT_FALSE(read_record_file(dir.path(), error));
    EXPECT_EQ(error.line, 0u);
    EXPECT_NE(error.message.find("Is a directory"), std::string::npos) << error.message;
    // This device delivers bytes without end, so it has to be refused for its kind, not after
    // reading up to the limit.
    EXPECT_FALSE(read_record_file("/dev/zero", error));
    EXPECT_NE(error.message.find("not a regular file"), std::string::npos) << error.message;
    EXPECT_FALSE(read_record_file(dir / "none.txt", error));
    EXPECT_NE(error.message.find("No such file"), std::string::npos) << error.message;

    // A file past the limit is refused at the line where it passes it.
    const std::string line = "TX: 02 00 02 30 32 03 01 \n";
    const std::size_t whole_lines = vemo::sim::replay::kMaxRecordFile / line.size();
    {
        // The block ends the stream's life, which flushes and closes the file before it is read.
        std::ofstream out(dir / "huge.txt", std::ios::binary);
        // The <= writes one line more than fits, the one that must be named in the error.
        for (std::size_t i = 0; i <= whole_lines; ++i)
            out << line;
    }
    EXPECT_FALSE(read_record_file(dir / "huge.txt", error));
    EXPECT_EQ(error.line, whole_lines + 1) << error.text();
    EXPECT_NE(error.message.find("past 16 MiB"), std::string::npos) << error.message;

    {
        std::ofstream out(dir / "reset.txt", std::ios::binary);
        out << kReset;
    }
    // The error object still carries the last refusal, so success is judged by the result alone.
    const auto r = read_record_file(dir / "reset.txt", error);
    ASSERT_TRUE(r) << error.text();
    EXPECT_EQ(r->lines.size(), 4u);
}

}  // namespace
}  // namespace vemo::test
