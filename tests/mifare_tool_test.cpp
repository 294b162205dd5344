// `vemo mifare` as a user runs it: the dump that keeps the keys, the partial image that counts
// only with --partial, the write-back, and the messages of a card that stopped.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_folder.h"
#include "tool_run.h"

namespace vemo::test {
namespace {

const std::string kKeysCard = "--sim enter 6 then sim insert mifare-s50-keys then ";
const std::string kAllKeys =
    "FFFFFFFFFFFF A0A1A2A3A4A5 B0B1B2B3B4B5 112233445566 665544332211 D3F7D3F7D3F7 000000000000 "
    "0A0B0C0D0E0F 5A5A5A5A5A5A A5A5A5A5A5A5";

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Dumped whole, a block changed, written back with its trailers: every sector opens with its
// own keys again and the block holds the image's data.
TEST(MifareTool, DumpSavesTheKeysAndRestoreKeepsEverySectorOpen) {
    TempFolder dir("mifare-tool");
    const std::string image = dir / "card.mfi";
    const ToolRun r =
        run_tool(kKeysCard + "mifare dump " + kAllKeys + " --save " + image +
                 " then mifare auth 1 A 112233445566 then mifare write 1 0 "
                 "00000000000000000000000000000000 then mifare restore " +
                 image +
                 " --trailers then mifare auth 0 B B0B1B2B3B4B5 then mifare auth 4 A 000000000000 "
                 "then mifare auth 4 B 0A0B0C0D0E0F then mifare auth 5 B A5A5A5A5A5A5 then "
                 "mifare auth 1 A 112233445566 then mifare read 1 0");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* line :
         {"sector 00  key A A0A1A2A3A4A5, key B B0B1B2B3B4B5\n",
          "  003  A0 A1 A2 A3 A4 A5 7F 07 88 69 B0 B1 B2 B3 B4 B5  trailer, access 000 000 000 "
          "011\n",
          "  008  E8 03 00 00 17 FC FF FF E8 03 00 00 08 F7 08 F7  value 1000\n",
          "The image is whole: every block of the 16 sectors was read, both keys of every trailer "
          "included\n",
          "whole image saved to ", "writing 47 data blocks and 16 trailers of ",
          "  Sector 04: key A 000000000000, access bits 7F 07 88 69, key B 0A0B0C0D0E0F\n",
          "  Sectors 06-15: key A FFFFFFFFFFFF, access bits FF 07 80 69, key B FFFFFFFFFFFF\n",
          "63 blocks written\n", "sector 5 authenticated: done\n",
          "53 45 43 54 4F 52 20 31 20 44 41 54 41 20 20 20\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    const std::string saved = file_text(image);
    EXPECT_NE(saved.find("\n+Sector: 4\n00000000000000000000000000000000\n"), std::string::npos);
    EXPECT_NE(saved.find("\n0000000000007F0788690A0B0C0D0E0F\n"), std::string::npos) << saved;
}

// Keys missing: the image is not whole.  It is neither accepted nor saved without --partial;
// with it, the partial image is saved, and its write-back (again only with --partial) leaves
// the unknown trailers alone.
TEST(MifareTool, PartialImageOnlyWithTheWordPartial) {
    TempFolder dir("mifare-tool");
    const std::string image = dir / "partial.mfi";
    const std::string keys =
        "FFFFFFFFFFFF A0A1A2A3A4A5 B0B1B2B3B4B5 112233445566 665544332211 "
        "000000000000 5A5A5A5A5A5A A5A5A5A5A5A5";
    ToolRun r = run_tool(kKeysCard + "mifare dump " + keys + " --save " + image);
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char* line :
         {"sector 03  key A not known, key B not known\n",
          "  012  -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --  not read\n",
          "  019  00 00 00 00 00 00 7F 07 88 69 -- -- -- -- -- --  trailer, access 000 000 000 "
          "011\n",
          "The image is not whole, sectors missing bytes: 03-04 (2 of 16):\n"
          "Sector 03: no key opens it (the card answered 0x04)\n"
          "Sector 04: key B is not known (the access bits hide it, and none of the keys is key "
          "B)\n",
          "vemo: S50 dump: the image is not whole, not saved; --partial accepts it\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_EQ(run_tool(kKeysCard + "mifare dump " + keys).status, 1);

    r = run_tool(kKeysCard + "mifare dump " + keys + " --save " + image + " --partial then " +
                 "mifare restore " + image + " --trailers");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("partial image saved to " + image), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not written:\n"
                         "  Sector 03: not written, the image does not hold its data blocks\n"
                         "  Sector 03: trailer not written, the image does not know its key A\n"
                         "  Sector 04: trailer not written, the image does not know its key B\n"
                         "vemo: S50 restore: the image leaves blocks out; --partial writes the "
                         "rest\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("blocks written"), std::string::npos) << r.out;

    r = run_tool(kKeysCard + "mifare restore " + image + " --trailers --partial then " +
                 "mifare auth 4 B 0A0B0C0D0E0F then mifare auth 3 A D3F7D3F7D3F7");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("writing 44 data blocks and 14 trailers of "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("58 blocks written\n"), std::string::npos) << r.out;
}

TEST(MifareTool, WrongImagesAndWordsAreRefused) {
    TempFolder dir("mifare-tool");
    const std::string small = dir / "small.bin";
    std::ofstream(small) << std::string(100, '\x01');
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const struct {
        std::string words;
        int status;
        std::string says;
    } cases[] = {
        {"mifare restore " + small, 1,
         "holds 100 bytes: it is no image text, and a raw image holds 1024 bytes (S50) or 4096"},
        {"mifare s70 restore " + dir.path(), 1, "cannot read " + dir.path() + ": Is a directory"},
        {"mifare restore " + (dir / "pipe"), 1, "not a regular file"},
        {"mifare dump --save " + (dir / "pipe"), 1, "not a regular file"},
        {"mifare dump FFFF", 2, "KEY needs 6 bytes"},
        {"mifare dump --trailers", 2, "usage: mifare [s50|s70] dump [KEY ...]"},
        {"mifare restore", 2, "usage: mifare [s50|s70] restore FILE"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run_tool("--sim enter 6 then sim insert mifare-s50 then " + c.words);
        EXPECT_EQ(r.status, c.status) << c.words << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.words << "\n" << r.out;
    }
}

// A refused authentication stops the card: the message says so, and the 0x03 that follows
// says why until the card is detected again.
TEST(MifareTool, FailedAuthenticationSaysTheCardStops) {
    ToolRun r = run_tool(
        "--sim enter 6 then sim insert mifare-s50 then mifare detect then "
        "mifare auth 1 A A1B2C3D4E5F6");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("vemo: S50 auth: Command failed, Error code: 0x04, Information: Command "
                         "execution fails: The card stops when it refuses a command (a "
                         "failed authentication, say): every command gives 0x03 until the card "
                         "is detected again\n"),
              std::string::npos)
        << r.out;
    // A card not detected (as after a refusal) answers 0x03, and the message says why.
    r = run_tool("--sim enter 6 then sim insert mifare-s50 then mifare read 1 0");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error code: 0x03, Information: Command cannot be executed: No "
                         "card is selected: none is in the field, or the card stopped after a "
                         "failed authentication"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace vemo::test
