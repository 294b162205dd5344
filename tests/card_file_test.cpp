// Card files the models refuse: a clear error for the file, and the rest of the folder (and the
// simulator) carries on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/cards/card.h"
#include "sim/core/simulator.h"
#include "temp_folder.h"

namespace {

using nlohmann::json;

std::string write_file(const std::string& dir, const std::string& name, const json& content) {
    const std::string path = dir + "/" + name + ".json";
    std::ofstream(path, std::ios::trunc) << content.dump(2) << "\n";
    return path;
}

json tag_file(const std::string& id) {
    return {{"id", id},
            {"contactless",
             {{"kind", "iso15693"}, {"uid", "E0 04 01 50 12 34 56 78"}, {"blocks", 28}}}};
}

// A model that trips over its own section the way a careless one would.
struct CarelessModel {
    CarelessModel() {
        vemo::sim::register_contact_kind("test-careless", [](const json& s, std::string&) {
            (void)s.at("missing-field");
            return std::unique_ptr<vemo::sim::ContactChip>();
        });
    }
} careless_model;

TEST(CardFile, FlagsThatAreNotTrueOrFalseAreRefusedWithAReason) {
    const vemo::test::TempFolder folder("card-files-flags");
    const std::string& dir = folder.path();
    const std::pair<const char*, json> cases[] = {
        {"afi_locked", "yes"},
        {"dsfid_locked", 1},
    };
    for (const auto& [key, value] : cases) {
        json file = tag_file(std::string("bad-") + key);
        file["contactless"][key] = value;
        const std::string path = write_file(dir, std::string("bad-") + key, file);
        vemo::sim::CardLibrary library;
        std::string error;
        bool loaded = true;
        EXPECT_NO_THROW(loaded = library.load_file(path, error)) << key;
        EXPECT_FALSE(loaded) << key;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("\"") + key + "\" must be true or false"),
                  std::string::npos)
            << error;
        EXPECT_TRUE(library.ids().empty());
    }
}

TEST(CardFile, ValuesOfTheWrongTypeNeverEscapeAsExceptions) {
    const vemo::test::TempFolder folder("card-files-types");
    const std::string& dir = folder.path();
    json label = tag_file("label-number");
    label["label"] = 7;
    json size = tag_file("size-number");
    size["size"] = 2;
    const std::pair<const char*, json> cases[] = {
        {"\"label\"", label},
        {"\"size\"", size},
        {"\"layout\"",
         {{"id", "layout-number"}, {"contact", {{"kind", "at88sc1604"}, {"layout", 2}}}}},
        {"\"authentication\"",
         {{"id", "note-number"}, {"contact", {{"kind", "at88sc1608"}, {"authentication", 1}}}}},
        {"missing-field", {{"id", "careless"}, {"contact", {{"kind", "test-careless"}}}}},
    };
    for (const auto& [reason, file] : cases) {
        const std::string path = write_file(dir, file["id"].get<std::string>(), file);
        vemo::sim::CardLibrary library;
        std::string error;
        bool loaded = true;
        EXPECT_NO_THROW(loaded = library.load_file(path, error)) << path;
        EXPECT_FALSE(loaded) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST(CardFile, OneBadFileInTheFolderLeavesTheOthersAndTheSimulatorRunning) {
    const vemo::test::TempFolder folder("card-files-folder");
    const std::string& dir = folder.path();
    json bad = tag_file("bad-tag");
    bad["contactless"]["afi_locked"] = "no";
    write_file(dir, "bad-tag", bad);
    write_file(dir, "careless", {{"id", "careless"}, {"contact", {{"kind", "test-careless"}}}});
    write_file(dir, "good-tag", tag_file("good-tag"));

    vemo::sim::CardLibrary library;
    std::vector<std::string> errors;
    EXPECT_NO_THROW(errors = library.load_dir(dir));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("\"afi_locked\" must be true or false"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("careless"), std::string::npos) << errors[1];
    EXPECT_EQ(library.ids(), std::vector<std::string>{"good-tag"});

    vemo::sim::Simulator::Options options;
    options.cards_dir = dir;
    std::unique_ptr<vemo::sim::Simulator> sim;
    ASSERT_NO_THROW(sim = std::make_unique<vemo::sim::Simulator>(options));
    ASSERT_TRUE(sim->ok()) << sim->error();
    EXPECT_NE(sim->error().find("\"afi_locked\" must be true or false"), std::string::npos)
        << sim->error();
    EXPECT_EQ(sim->control("cards"), "good-tag");
    EXPECT_EQ(sim->control("load " + dir + "/bad-tag.json").rfind("error: ", 0), 0u);
    EXPECT_EQ(sim->control("cards"), "good-tag");
}

// What a card folder may hold by mistake: each is that file's load error, or a warning naming the
// file and the field, while the rest of the folder loads.
TEST(CardFile, FolderMistakesAreNamedAndTheRestLoads) {
    const vemo::test::TempFolder folder("card-files-mistakes");
    const std::string& dir = folder.path();
    write_file(dir, "a-tag", tag_file("tag"));
    write_file(dir, "b-tag", tag_file("tag"));  // the id of a-tag again
    json empty = tag_file("");
    write_file(dir, "empty-id", empty);
    json spaced = tag_file("two words");
    write_file(dir, "spaced-id", spaced);
    ASSERT_EQ(mkdir((dir + "/folder.json").c_str(), 0700), 0);
    json unknown = tag_file("typo");
    unknown["length_mm"] = 86;
    unknown["contactless"]["passwords"] = "00";
    write_file(dir, "typo", unknown);

    struct Case {
        const char* file;
        std::vector<std::string> said;  // every fragment is in one message
        bool refused;
    };
    const Case cases[] = {
        {"b-tag.json", {"the id 'tag' is already the id of ", "a-tag.json"}, true},
        {"empty-id.json", {"\"id\" must be one word"}, true},
        {"spaced-id.json", {"\"id\" must be one word"}, true},
        {"folder.json", {"Is a directory"}, true},
        {"typo.json", {"unknown field \"length_mm\""}, false},
        {"typo.json", {"unknown field \"contactless.passwords\""}, false},
    };
    vemo::sim::CardLibrary library;
    std::vector<std::string> errors;
    ASSERT_NO_THROW(errors = library.load_dir(dir));
    const std::vector<std::string> warnings = library.take_warnings();
    for (const Case& c : cases) {
        const auto& messages = c.refused ? errors : warnings;
        const auto found = std::find_if(messages.begin(), messages.end(), [&](const auto& m) {
            if (m.find(dir + "/" + c.file) == std::string::npos) return false;
            for (const std::string& f : c.said)
                if (m.find(f) == std::string::npos) return false;
            return true;
        });
        EXPECT_NE(found, messages.end()) << c.file << ": " << c.said[0];
    }
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(library.ids(), (std::vector<std::string>{"tag", "typo"}));
    std::string why;
    auto card = library.make("tag", why);
    ASSERT_TRUE(card) << why;
    EXPECT_EQ(card->path, dir + "/a-tag.json");  // the first file keeps the id

    // A folder named as one card file, from the control line.
    vemo::sim::Simulator::Options options;
    options.cards_dir = dir;
    vemo::sim::Simulator sim(options);
    ASSERT_TRUE(sim.ok()) << sim.error();
    EXPECT_NE(sim.error().find("unknown field \"length_mm\""), std::string::npos) << sim.error();
    std::string answer;
    ASSERT_NO_THROW(answer = sim.control("load " + dir));
    EXPECT_EQ(answer, "error: cannot read " + dir + ": Is a directory");
    // Loading a file by hand replaces the card of its id, and says so.
    answer = sim.control("load " + dir + "/b-tag.json");
    EXPECT_EQ(answer.rfind("ok\nwarning: ", 0), 0u) << answer;
    EXPECT_NE(answer.find("replaces the card 'tag' of " + dir + "/a-tag.json"), std::string::npos)
        << answer;
}

// A save that cannot finish (a file-size limit stands in for a full disk, a folder that does not
// exist, a device, a file of the system's) leaves the old file as it was and names the file
// and the reason.
TEST(CardFile, FailedSavesLeaveTheOldFileAndSayWhy) {
    const vemo::test::TempFolder folder("card-files-save");
    vemo::sim::Simulator sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    ASSERT_EQ(sim.control("box add bank-debit").rfind("ok", 0), 0u);
    const std::string card = folder / "bank-debit.json", image = folder / "eeprom.json";
    ASSERT_EQ(sim.control("save bank-debit " + card), "ok");
    ASSERT_EQ(sim.control("eeprom save " + image), "ok");
    const auto content = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string card_before = content(card), image_before = content(image);
    ASSERT_GT(card_before.size(), 1000u);
    // Content that differs from what is on the disk, so a half-written file would show.
    ASSERT_EQ(sim.control("eeprom write 0 00112233445566778899"), "ok");

    struct Case {
        const char* line;
        std::string file;
        const char* reason;
        bool size_limit;
    };
    const Case cases[] = {
        {"save bank-debit ", card, "File too large", true},
        {"eeprom save ", image, "File too large", true},
        {"save bank-debit ", folder / "no-folder/x.json", "No such file or directory", false},
        {"save bank-debit ", "/dev/full", "not a regular file", false},
        {"eeprom save ", "/dev/full", "not a regular file", false},
        {"save bank-debit ", "/proc/version", "cannot create a file in /proc", false},
    };
    for (const Case& c : cases) {
        std::string answer;
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        if (c.size_limit) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            small.rlim_cur = 64;  // smaller than either file
            setrlimit(RLIMIT_FSIZE, &small);
        }
        answer = sim.control(c.line + c.file);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(answer.rfind("error: cannot write " + c.file + ": ", 0), 0u) << answer;
        EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
    }
    EXPECT_EQ(content(card), card_before);
    EXPECT_EQ(content(image), image_before);
    // Nothing else is left in the folder: no temporary file survives a failed save.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
        entries += e.is_regular_file() || e.is_directory();
    EXPECT_EQ(entries, 2u);
}

}  // namespace
