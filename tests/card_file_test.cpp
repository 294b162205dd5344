// Card files the models refuse: a clear error for the file, and the rest of the folder (and the
// simulator) carries on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/cards/card.h"
#include "sim/core/simulator.h"

namespace {

using nlohmann::json;

// A folder of this process under the test's temporary directory.
std::string make_folder(const std::string& name) {
    const std::string dir =
        ::testing::TempDir() + "vemo-card-files-" + name + "-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    return dir;
}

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
    const std::string dir = make_folder("flags");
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
    const std::string dir = make_folder("types");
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
    const std::string dir = make_folder("folder");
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

}  // namespace
