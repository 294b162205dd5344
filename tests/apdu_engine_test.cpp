// The card operating system of the virtual CPU cards, driven with APDUs directly.
#include <gtest/gtest.h>

#include "card_test_helpers.h"
#include "sim/cards/apdu_engine.h"

namespace vemo::sim::apdu {
namespace {

using vemo::test::ascii;
using vemo::test::cat;
using vemo::test::hex;

// An application that answers CLA 80 INS CA with a counter of the calls in this session and
// keeps the number of sessions it saw across saves.
class CounterApp : public Application {
  public:
    explicit CounterApp(int sessions) : sessions_(sessions) {}
    std::optional<Response> handle(Engine&, Df&, const Command& c) override {
        if (c.cla != 0x80 || c.ins != 0xCA) return std::nullopt;
        return Response::ok({static_cast<std::uint8_t>(++calls_)});
    }
    void selected(Engine&, Df&) override { ++selections_; }
    void reset() override {
        calls_ = 0;
        ++sessions_;
    }
    json save() const override { return {{"kind", "test-counter"}, {"sessions", sessions_}}; }
    int selections_ = 0;

  private:
    int calls_ = 0;
    int sessions_;
};

ApplicationRegistrar counter_kind(
    "test-counter", [](const json& s, std::string& error) -> std::unique_ptr<Application> {
        if (!s.contains("sessions") || !s["sessions"].is_number_integer()) {
            error = "needs \"sessions\"";
            return nullptr;
        }
        return std::make_unique<CounterApp>(s["sessions"].get<int>());
    });

const char kApplet[] = R"({
  "mf": {
    "efs": [{"fid": "2F00", "binary": "01 02 03"}],
    "dfs": [
      {"name": "1PAY.SYS.DDF01", "fid": "1001", "fci_proprietary": "88 01 01",
       "efs": [{"sfi": 1, "records": ["70 03 61 01 00"]}]},
      {"aid": "A0 00 00 03 33 01 01 01", "fid": "1002",
       "efs": [{"fid": "0001", "sfi": 1, "records": ["70 02 57 00", "70 03 5A 01 62", "70 01 AA"]},
               {"fid": "0002", "sfi": 2, "binary": "00 11 22 33 44 55 66 77 88 99"}],
       "dfs": [{"fid": "DF10", "note": "kept as it is"}]},
      {"aid": "A0 00 00 03 33 01 01 02", "fid": "1003",
       "application": {"kind": "test-counter", "sessions": 0}}
    ]
  }
})";

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        engine = Engine::from_json(json::parse(kApplet), error);
        ASSERT_TRUE(engine) << error;
    }
    Bytes t0(const std::string& apdu) { return engine->transmit(hex(apdu), Transport::T0); }
    Bytes t1(const std::string& apdu) { return engine->transmit(hex(apdu), Transport::T1); }
    std::unique_ptr<Engine> engine;
};

const Bytes kPseName = ascii("1PAY.SYS.DDF01");
const Bytes kPseFci = cat({hex("6F 15 84 0E"), kPseName, hex("A5 03 88 01 01")});
const std::string kSelectPse = "00 A4 04 00 0E 31 50 41 59 2E 53 59 53 2E 44 44 46 30 31";

TEST_F(EngineTest, SelectByNameAnswersTheFciDirectlyOverT1AndBy61xxOverT0) {
    EXPECT_EQ(t1(kSelectPse + " 00"), cat({kPseFci, hex("90 00")}));
    EXPECT_EQ(t1(kSelectPse), hex("90 00")) << "no Le: no data over T=1";

    EXPECT_EQ(t0(kSelectPse), hex("61 17"));
    EXPECT_EQ(t0("00 C0 00 00 17"), cat({kPseFci, hex("90 00")}));
    // Nothing waits any more.
    EXPECT_EQ(t0("00 C0 00 00 17"), hex("69 85"));
    // A case-4 command over T=0 is sent without its Le: the same 61xx.
    EXPECT_EQ(t0(kSelectPse + " 00"), hex("61 17"));
}

TEST_F(EngineTest, GetResponseInPiecesWrongLengthAndLostAfterAnotherCommand) {
    ASSERT_EQ(t0(kSelectPse), hex("61 17"));
    EXPECT_EQ(t0("00 C0 00 00 30"), hex("6C 17")) << "more than waits";
    EXPECT_EQ(t0("00 C0 00 00 10"),
              cat({Bytes(kPseFci.begin(), kPseFci.begin() + 16), hex("61 07")}));
    EXPECT_EQ(t0("00 C0 00 00 07"),
              cat({Bytes(kPseFci.begin() + 16, kPseFci.end()), hex("90 00")}));

    ASSERT_EQ(t0(kSelectPse), hex("61 17"));
    EXPECT_EQ(t0("00 84 00 00 08").size(), 10u);
    EXPECT_EQ(t0("00 C0 00 00 17"), hex("69 85")) << "the answer is lost after another command";
}

TEST_F(EngineTest, SelectByTruncatedNameAndNextOccurrence) {
    EXPECT_EQ(t1("00 A4 04 0C 07 A0 00 00 03 33 01 01"), hex("90 00"));
    EXPECT_EQ(engine->current_df()->fid, 0x1002);
    EXPECT_EQ(t1("00 A4 04 0E 07 A0 00 00 03 33 01 01"), hex("90 00"));
    EXPECT_EQ(engine->current_df()->fid, 0x1003);
    EXPECT_EQ(t1("00 A4 04 0E 07 A0 00 00 03 33 01 01"), hex("6A 82")) << "no third one";
    EXPECT_EQ(t1("00 A4 04 00 05 A0 00 00 09 99 00"), hex("6A 82"));
}

TEST_F(EngineTest, SelectByIdentifierAndPath) {
    struct Step {
        const char* apdu;
        const char* answer;
        std::uint16_t df;
    };
    const Step steps[] = {
        {"00 A4 00 00 02 10 02 00", "6F 0A 84 08 A0 00 00 03 33 01 01 01 90 00", 0x1002},
        {"00 A4 02 0C 02 00 02", "90 00", 0x1002},        // EF of the current DF
        {"00 B0 00 08 00", "88 99 90 00", 0x1002},        // ... is the current EF
        {"00 A4 01 0C 02 DF 10", "90 00", 0xDF10},        // DF below
        {"00 A4 03 0C", "90 00", 0x1002},                 // parent
        {"00 A4 00 0C 02 3F 00", "90 00", 0x3F00},        // MF by its identifier
        {"00 A4 08 0C 04 10 02 DF 10", "90 00", 0xDF10},  // path from the MF
        {"00 A4 00 0C", "90 00", 0x3F00},                 // no data: the MF
        {"00 A4 09 0C 02 10 01", "90 00", 0x1001},        // path from the current DF
        {"00 A4 02 0C 02 2F 00", "6A 82", 0x1001},        // not in this DF
        {"00 A4 00 0C 02 77 77", "6A 82", 0x1001},
        {"00 A4 00 0C 03 10 02 00", "6A 87", 0x1001},  // identifier of three bytes
        {"00 A4 07 00 02 10 02", "6A 86", 0x1001},
        {"00 A4 00 40 02 10 02", "6A 86", 0x1001},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(t1(s.apdu), hex(s.answer)) << s.apdu;
        EXPECT_EQ(engine->current_df()->fid, s.df) << s.apdu;
    }
}

TEST_F(EngineTest, ReadRecordModes) {
    ASSERT_EQ(t1("00 A4 04 0C 08 A0 00 00 03 33 01 01 01"), hex("90 00"));
    struct Step {
        Transport transport;
        const char* apdu;
        const char* answer;
    };
    const Step steps[] = {
        {Transport::T1, "00 B2 02 0C 00", "70 03 5A 01 62 90 00"},  // SFI 1, record 2
        {Transport::T1, "00 B2 00 04 00", "70 03 5A 01 62 90 00"},  // current record
        {Transport::T0, "00 B2 01 05", "70 02 57 00 70 03 5A 01 62 70 01 AA 90 00"},  // 1 to last
        {Transport::T1, "00 B2 02 0D 00", "70 03 5A 01 62 70 01 AA 90 00"},  // SFI 1, 2 to last
        {Transport::T1, "00 B2 01 0E 00",
         "70 01 AA 70 03 5A 01 62 70 02 57 00 90 00"},              // last to 1
        {Transport::T1, "00 B2 01 0D 06", "70 02 57 00 62 82"},     // the whole records that fit
        {Transport::T1, "00 B2 02 0C 02", "6C 05"},                 // Le smaller than the record
        {Transport::T0, "00 B2 02 0C 09", "6C 05"},                 // T=0: Le must be exact
        {Transport::T1, "00 B2 02 0C 09", "70 03 5A 01 62 90 00"},  // T=1: fewer is fine
        {Transport::T1, "00 B2 02 0C", "90 00"},                    // no Le over T=1: no data
        {Transport::T1, "00 B2 04 0C 00", "6A 83"},
        {Transport::T1, "00 B2 01 1C 00", "6A 82"},  // no SFI 3
        {Transport::T1, "00 B2 01 14 00", "69 81"},  // SFI 2 is a binary EF
        {Transport::T1, "00 B2 01 F8 00", "6A 86"},  // SFI 31
        {Transport::T1, "00 B2 01 0F 00", "6A 86"},
        {Transport::T1, "00 B2 01 08 00", "6A 81"},  // record identifiers
    };
    for (const Step& s : steps)
        EXPECT_EQ(engine->transmit(hex(s.apdu), s.transport), hex(s.answer)) << s.apdu;
    // Selecting the DF again leaves no current EF and no current record.
    ASSERT_EQ(t1("00 A4 04 0C 08 A0 00 00 03 33 01 01 01"), hex("90 00"));
    EXPECT_EQ(t1("00 B2 00 04 00"), hex("69 86"));
    EXPECT_EQ(t1("00 B2 00 0C 00"), hex("6A 83"));
}

TEST_F(EngineTest, ReadBinaryOffsetsAndEnds) {
    ASSERT_EQ(t1("00 A4 04 0C 08 A0 00 00 03 33 01 01 01"), hex("90 00"));
    struct Step {
        Transport transport;
        const char* apdu;
        const char* answer;
    };
    const Step steps[] = {
        {Transport::T1, "00 B0 82 00 04", "00 11 22 33 90 00"},  // SFI 2, offset 0
        {Transport::T1, "00 B0 00 06 00", "66 77 88 99 90 00"},  // current EF, offset 6, all
        {Transport::T1, "00 B0 00 08 04", "88 99 62 82"},        // fewer than asked
        {Transport::T0, "00 B0 00 08 04", "6C 02"},
        {Transport::T1, "00 B0 00 0B 01", "6B 00"},
        {Transport::T1, "00 B0 81 00 01", "69 81"},  // SFI 1 holds records
        {Transport::T1, "00 B0 83 00 01", "6A 82"},
        {Transport::T1, "00 B0 A2 00 01", "6A 86"},
    };
    for (const Step& s : steps)
        EXPECT_EQ(engine->transmit(hex(s.apdu), s.transport), hex(s.answer)) << s.apdu;
}

TEST_F(EngineTest, GetChallengeLengths) {
    const Bytes a = t0("00 84 00 00 08");
    const Bytes b = t0("00 84 00 00 08");
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(Bytes(a.end() - 2, a.end()), hex("90 00"));
    EXPECT_NE(a, b) << "a new challenge each time";
    EXPECT_EQ(engine->last_challenge(), Bytes(b.begin(), b.end() - 2));
    EXPECT_EQ(t1("00 84 00 00 04").size(), 6u);
    EXPECT_EQ(t1("00 84 00 00 05"), hex("67 00"));
    EXPECT_EQ(t1("00 84 00 00"), hex("67 00"));
    EXPECT_EQ(t1("00 84 01 00 08"), hex("6A 86"));
}

TEST_F(EngineTest, WrongCommandsGetIsoStatusWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"00 E2 00 00 00", "6D 00"},        // an instruction this card lacks
        {"FF A4 00 00 02 3F 00", "6E 00"},  // invalid class
        {"80 CA 9F 36 00", "6E 00"},        // proprietary class, no application selected
        {"20 A4 00 00 02 3F 00", "6E 00"},  // RFU class
        {"00 A4 04 00 05 A0 00", "67 00"},  // Lc says 5, two bytes follow
        {"00 A4 04", "67 00"},              // no complete header
        {"00 A4 04 00 00 00 05 A0 00 00 00 03", "67 00"},  // extended length
        {"01 A4 00 0C 02 3F 00", "68 81"},                 // logical channel 1
        {"0C A4 00 0C 02 3F 00", "68 82"},                 // secure messaging
        {"10 A4 00 0C 02 3F 00", "68 84"},                 // command chaining
        {"00 84 00 00 08 00", "67 00"},  // GET CHALLENGE with data (Lc 8, one byte)
    };
    for (const auto& [apdu, answer] : cases) {
        EXPECT_EQ(t1(apdu), hex(answer)) << apdu;
        EXPECT_EQ(t0(apdu), hex(answer)) << apdu;
    }
}

TEST_F(EngineTest, ApplicationCommandsReachTheirDfOnly) {
    Df* app_df = engine->all_dfs().back();
    auto* app = dynamic_cast<CounterApp*>(app_df->application.get());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(t1("80 CA 00 00 00"), hex("6E 00")) << "MF selected";
    ASSERT_EQ(t1("00 A4 04 0C 08 A0 00 00 03 33 01 01 02"), hex("90 00"));
    EXPECT_EQ(app->selections_, 1);
    EXPECT_EQ(t1("80 CA 00 00 00"), hex("01 90 00"));
    EXPECT_EQ(t0("80 CA 00 00 01"), hex("02 90 00"));
    // The engine's own commands go on working inside the application's DF.
    EXPECT_EQ(t1("00 84 00 00 04").size(), 6u);
    EXPECT_EQ(t1("00 E2 00 00 00"), hex("6D 00"));
    // Another DF: the application no longer sees the commands.
    ASSERT_EQ(t1("00 A4 04 0C 08 A0 00 00 03 33 01 01 01"), hex("90 00"));
    EXPECT_EQ(t1("80 CA 00 00 00"), hex("6E 00"));
    // A new session starts the application's session over.
    engine->reset();
    ASSERT_EQ(t1("00 A4 04 0C 08 A0 00 00 03 33 01 01 02"), hex("90 00"));
    EXPECT_EQ(t1("80 CA 00 00 00"), hex("01 90 00"));
}

TEST_F(EngineTest, SaveKeepsFilesApplicationStateAndUnknownKeys) {
    engine->reset();  // the counter application counts a session
    const json saved = engine->save();
    const json& dfs = saved["mf"]["dfs"];
    ASSERT_EQ(dfs.size(), 3u);
    EXPECT_EQ(dfs[0]["name"], "1PAY.SYS.DDF01");
    EXPECT_EQ(dfs[1]["aid"], "A0 00 00 03 33 01 01 01");
    EXPECT_EQ(dfs[1]["dfs"][0]["note"], "kept as it is");
    EXPECT_EQ(dfs[1]["efs"][0]["records"][1], "70 03 5A 01 62");
    EXPECT_EQ(dfs[2]["application"]["sessions"], 2);  // from_json's reset and this one

    std::string error;
    auto again = Engine::from_json(saved, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->transmit(hex(kSelectPse + " 00"), Transport::T1),
              cat({kPseFci, hex("90 00")}));
    json resaved = again->save();
    resaved["mf"]["dfs"][2]["application"]["sessions"] = 2;
    EXPECT_EQ(resaved, saved);
}

TEST(EngineInterface, DfsOfferedOverOneInterfaceAreFoundOverItOnly) {
    std::string error;
    auto engine = Engine::from_json(json::parse(R"({"mf": {"dfs": [
        {"name": "2PAY.SYS.DDF01", "fid": "1004", "interface": "contactless",
         "dfs": [{"aid": "F0 01", "fid": "DF01"}]},
        {"aid": "F0 02", "fid": "1005", "interface": "contact"}]}})"),
                                    error);
    ASSERT_TRUE(engine) << error;
    const auto answers = [&](const char* apdu) {
        return engine->transmit(hex(apdu), Transport::T1) == hex("90 00");
    };
    // Every way of selecting: by name, by identifier from the MF, by path, the DF below it.
    const char* contactless_only[] = {"00 A4 04 0C 0E 32 50 41 59 2E 53 59 53 2E 44 44 46 30 31",
                                      "00 A4 04 0C 02 F0 01", "00 A4 00 0C 02 10 04",
                                      "00 A4 01 0C 02 10 04", "00 A4 08 0C 04 10 04 DF 01"};
    for (const Interface over : {Interface::Contact, Interface::Contactless}) {
        engine->reset(over);
        const bool rf = over == Interface::Contactless;
        for (const char* apdu : contactless_only) {
            EXPECT_EQ(answers("00 A4 00 0C"), true);  // from the MF each time
            EXPECT_EQ(answers(apdu), rf) << apdu << (rf ? " in the field" : " at the contacts");
        }
        EXPECT_EQ(answers("00 A4 04 0C 02 F0 02"), !rf) << "the contact-only DF";
    }
    const json saved = engine->save();
    EXPECT_EQ(saved["mf"]["dfs"][0]["interface"], "contactless");
    EXPECT_EQ(saved["mf"]["dfs"][1]["interface"], "contact");
    EXPECT_FALSE(saved["mf"]["dfs"][0]["dfs"][0].contains("interface"));
}

TEST(EngineFile, BadSectionsAreRefusedWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"files": {}})", "\"mf\""},
        {R"({"mf": {"efs": [{"binary": "00"}]}})", "needs a \"fid\" or an \"sfi\""},
        {R"({"mf": {"efs": [{"sfi": 31, "binary": "00"}]}})", "\"sfi\" must be 1 to 30"},
        {R"({"mf": {"efs": [{"sfi": 1, "binary": "0G"}]}})", "hexadecimal"},
        {R"({"mf": {"efs": [{"sfi": 1, "records": ["70 00"], "binary": "00"}]}})", "not both"},
        {R"({"mf": {"efs": [{"sfi": 1, "records": [""]}]}})", "1 to 254"},
        {R"({"mf": {"dfs": [{"aid": "A0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}]}})",
         "at most 16"},
        {R"({"mf": {"dfs": [{"fid": "3F"}]}})", "two bytes"},
        {R"({"mf": {"dfs": [{"interface": "rf"}]}})", "\"interface\" must be"},
        {R"({"mf": {"dfs": [{"application": {"kind": "nobody-knows"}}]}})",
         "unknown application kind 'nobody-knows'"},
        {R"({"mf": {"dfs": [{"application": {"kind": "test-counter"}}]}})", "needs \"sessions\""},
    };
    for (const auto& [section, reason] : cases) {
        std::string error;
        EXPECT_EQ(Engine::from_json(json::parse(section), error), nullptr) << section;
        EXPECT_NE(error.find(reason), std::string::npos) << section << ": " << error;
    }
}

}  // namespace
}  // namespace vemo::sim::apdu
