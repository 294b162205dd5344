// The endurance tests' logic against the virtual unit, without a window: the magnetic read test
// in its four modes and its counters, the movement test's checks, cycles and end, and the
// exported results.  The unit's stand-in operator feeds and takes the cards.
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "procedures/move_test.h"
#include "procedures/read_test.h"
#include "sim_fixture.h"
#include "texts/result_text.h"
#include "tool_run.h"

namespace vemo::test {
namespace {

using namespace vemo::demo;

// Records what the operator would see; `on_status` lets a case act at a given moment on the
// worker's own thread (a fault queued right before the next command, say).
template <class Base>
class Recording : public Base {
  public:
    void status(const Text& t) override {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard l(m);
            statuses.push_back(t.en);
            hook = on_status;
        }
        seen.notify_all();
        if (hook) hook(t.en);
    }
    void record(const std::string& text) override {
        std::lock_guard l(m);
        ++records;
        (void)text;
    }
    void box(TestIcon icon, const Text& title, const Text& text) override {
        std::lock_guard l(m);
        boxes.push_back({icon, title.en, text.en});
    }
    // Waits until a status line with `text` came (at most 10 s).
    bool wait_status(const std::string& text) {
        std::unique_lock l(m);
        return seen.wait_for(l, std::chrono::seconds(10), [&] {
            for (const auto& s : statuses)
                if (s == text) return true;
            return false;
        });
    }
    bool said(const std::string& text) {
        std::lock_guard l(m);
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }

    struct Box {
        TestIcon icon;
        std::string title, text;
    };
    std::mutex m;
    std::condition_variable seen;
    std::vector<std::string> statuses;
    std::vector<Box> boxes;
    int records = 0;
    std::function<void(const std::string&)> on_status;
};

struct ReadReport : Recording<ReadTestReport> {
    void tracks(const TrackTexts& t) override {
        std::lock_guard l(m);
        last_tracks = t;
    }
    TrackTexts last_tracks;
};
struct MoveReport : Recording<MoveTestReport> {
    void position(const std::uint8_t* d) override {
        std::lock_guard l(m);
        positions.push_back(d ? d[0] : 0);
    }
    std::vector<std::uint8_t> positions;
};

const std::string kTakeOffStacker =
    "Take off card stayed at gate, then put Magcard into stacker(ro no card stayed at the gate, "
    "put card into stacker directly)to start test....";
const std::string kTakeOff = "Take off card, then put card into stacker";

class EnduranceTestTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        control("operator on 0 0");
    }
    Link link() const { return {handle, 0, 0}; }
    vemo::sim::json state() { return vemo::sim::json::parse(sim->control("state")); }
    // A card file with a stripe whose track 2 is recorded with `condition`, loaded into the unit.
    void load_stripe_card(const std::string& id, const std::string& condition) {
        const std::string path = ::testing::TempDir() + id + ".json";
        std::ofstream(path) << R"({"id": ")" << id << R"(", "stripe": {"track1": "B123^A/B^99",)"
                            << R"("track2": {"text": "6222=3012", "condition": ")" << condition
                            << R"("}}})";
        control("load " + path);
    }
    // The unit's channel: where the card is, or "none".
    std::string channel_card() {
        return sim->with_unit([](vemo::sim::Unit& u) {
            return u.card ? vemo::sim::position_name(u.pos) : std::string("none");
        });
    }
    char entry_mode() {
        return sim->with_unit([](vemo::sim::Unit& u) { return u.entry_mode; });
    }

    CommandLock lock;
};

struct ModeCase {
    ReadMode mode;
    const char* stock;  // what the unit is given: the operator's hand or the card box
};

class ReadModes : public EnduranceTestTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ReadModes, RunsToItsTargetAndLeavesEntryDisabledAndTheCardOut) {
    control(GetParam().stock);
    ReadTest test(lock);
    test.settings.interval_ms = 0;
    ReadReport report;
    test.begin(GetParam().mode, 4);
    EXPECT_EQ(test.run(link(), report), TestEnd::Completed);
    const ReadCounts c = test.counts();
    EXPECT_EQ(c.counted, 4);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(c.tracks[t].reads, 4) << "track " << t + 1;
    EXPECT_EQ(c.tracks[0].errors(), 0);
    EXPECT_EQ(c.tracks[2].blank, 4);  // the bank card has no track 3
    std::ifstream card(vemo::sim::default_cards_dir() + "/bank-debit.json");
    const auto stripe = vemo::sim::json::parse(card)["stripe"]["track2"];
    EXPECT_EQ(report.last_tracks[1].en,
              stripe.is_string() ? stripe.get<std::string>() : stripe["text"].get<std::string>());
    EXPECT_FALSE(test.running());
    EXPECT_EQ(entry_mode(), '0');
    const std::string where = channel_card();
    EXPECT_TRUE(where == "none" || where == vemo::sim::position_name(vemo::sim::Pos::Gate))
        << where;
    EXPECT_TRUE(report.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    All, ReadModes,
    ::testing::Values(ModeCase{ReadMode::FeedContinuous, "operator hand bank-debit"},
                      ModeCase{ReadMode::DispenseContinuous, "box fill 6 bank-debit"},
                      ModeCase{ReadMode::FeedEject, "operator hand bank-debit"},
                      ModeCase{ReadMode::DispenseEject, "box fill 6 bank-debit"}));

TEST_F(EnduranceTestTest, EachTrackStatusLandsInItsCounter) {
    struct Case {
        const char* condition;
        long TrackCounts::*counter;
        const char* text;
    };
    const Case cases[] = {
        {"ss", &TrackCounts::ss, "Error Code: 0x61, SS Error"},
        {"es", &TrackCounts::es, "Error Code: 0x62, ES Error"},
        {"parity", &TrackCounts::p, "Error Code: 0x63, P Error"},
        {"lrc", &TrackCounts::lrc, "Error Code: 0x64, LRC Error"},
        {"blank", &TrackCounts::blank, "Code Info: 0x65, Blank Track"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.condition);
        const std::string id = std::string("stripe-") + k.condition;
        load_stripe_card(id, k.condition);
        control("box empty");
        control("box fill 3 " + id);
        ReadTest test(lock);
        test.settings.interval_ms = 0;
        test.settings.track_index = 3;  // tracks 1 and 2
        ReadReport report;
        test.begin(ReadMode::DispenseEject, 3);
        EXPECT_EQ(test.run(link(), report), TestEnd::Completed);
        const TrackCounts t2 = test.counts().tracks[1];
        EXPECT_EQ(t2.reads, 3);
        EXPECT_EQ(t2.*k.counter, 3);
        const bool blank = std::string(k.condition) == "blank";
        EXPECT_EQ(t2.errors(), blank ? 0 : 3);
        EXPECT_EQ(t2.rate_text(), blank ? "0.00" : "100.00");
        EXPECT_EQ(test.counts().tracks[0].errors(), 0);
        EXPECT_EQ(report.last_tracks[1].en, k.text);
        EXPECT_EQ(report.last_tracks[0].en, "B123^A/B^99");
    }
}

TEST_F(EnduranceTestTest, DispensingFromAnEmptyBoxWaitsForCardsOrStop) {
    ReadTest test(lock);
    test.settings.interval_ms = 0;
    ReadReport report;
    // A card put in while it waits: the test goes on to its target.
    test.begin(ReadMode::DispenseEject, 2);
    auto run = std::async(std::launch::async, [&] { return test.run(link(), report); });
    ASSERT_TRUE(report.wait_status(kTakeOffStacker));
    EXPECT_EQ(test.counts().counted, 0);
    control("box fill 2 bank-debit");
    EXPECT_EQ(run.get(), TestEnd::Completed);
    EXPECT_EQ(test.counts().counted, 2);

    // Stop while it waits: the end sequence runs, nothing is counted.
    ReadReport again;
    test.begin(ReadMode::DispenseEject, 2);
    run = std::async(std::launch::async, [&] { return test.run(link(), again); });
    ASSERT_TRUE(again.wait_status(kTakeOffStacker));
    test.stop();
    EXPECT_EQ(run.get(), TestEnd::Stopped);
    EXPECT_EQ(test.counts().counted, 0);
    EXPECT_EQ(entry_mode(), '0');
}

TEST_F(EnduranceTestTest, ClearCountDuringATestLetsItRunUntilStopped) {
    control("box fill 3 bank-debit");
    ReadTest test(lock);
    // Pauses long enough that the count is cleared well before the target is reached.
    test.settings.interval_ms = 20;
    ReadReport report;
    test.begin(ReadMode::DispenseContinuous, 5);
    auto run = std::async(std::launch::async, [&] { return test.run(link(), report); });
    auto wait_counted = [&](long n) {
        for (int i = 0; i < 5000 && test.counts().counted < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return test.counts().counted >= n;
    };
    ASSERT_TRUE(wait_counted(2));
    test.clear_counts();
    EXPECT_EQ(test.counts().target, 0);
    EXPECT_LE(test.counts().counted, 1);
    test.settings.interval_ms = 0;
    ASSERT_TRUE(wait_counted(8));  // past the old target
    EXPECT_TRUE(test.running());
    test.stop();
    EXPECT_EQ(run.get(), TestEnd::Stopped);
    EXPECT_GE(test.counts().tracks[0].reads, 8);
}

TEST_F(EnduranceTestTest, AFailedFirstQuerySkipsTheEndSequence) {
    control("fault negative 4");
    ReadTest test(lock);
    test.settings.interval_ms = 0;
    ReadReport report;
    test.begin(ReadMode::FeedContinuous, 3);
    EXPECT_EQ(test.run(link(), report), TestEnd::Failed);
    ASSERT_EQ(report.boxes.size(), 1u);
    EXPECT_EQ(report.boxes[0].text, vemo::texts::result_text(4, vemo::texts::Lang::English));
    EXPECT_EQ(take_frames().size(), 1u);  // only the query
    EXPECT_TRUE(ReadTest::refuse(0).has_value());
    EXPECT_TRUE(ReadTest::refuse(-3).has_value());
    EXPECT_FALSE(ReadTest::refuse(1).has_value());
}

TEST_F(EnduranceTestTest, MovementTestRefusesWithoutAReadPositionOrACount) {
    MoveTest test(lock);
    for (auto& o : test.settings.options)
        o = false;
    test.settings.tick(MoveOption::Holding, true);
    auto why = test.refuse(10);
    ASSERT_TRUE(why.has_value());
    EXPECT_EQ(why->icon, TestIcon::Warning);
    EXPECT_EQ(why->text.en.rfind("Test Method\r\n\r\n[1]", 0), 0u);
    test.settings.tick(MoveOption::Ic, true);
    why = test.refuse(0);
    ASSERT_TRUE(why.has_value());
    EXPECT_EQ(why->icon, TestIcon::Error);
    EXPECT_EQ(why->text.en,
              "Please input times to test in \"Set Count\" TextBox\r\n\r\nValid Range (1-99999)");
    EXPECT_FALSE(test.refuse(1).has_value());
    // The two front positions exclude each other.
    test.settings.tick(MoveOption::NonHolding, true);
    test.settings.tick(MoveOption::Retrieve, true);
    EXPECT_FALSE(test.settings.ticked(MoveOption::NonHolding));
    test.settings.tick(MoveOption::NonHolding, true);
    EXPECT_FALSE(test.settings.ticked(MoveOption::Retrieve));
}

TEST_F(EnduranceTestTest, MovementTestRunsItsCyclesThroughTheTickedSteps) {
    control("box fill 5 bank-debit");
    MoveTest test(lock);
    test.settings.interval_ms = 0;
    test.settings.tick(MoveOption::Ic, true);
    test.settings.tick(MoveOption::CardNumber, true);
    MoveReport report;
    test.begin(3);
    EXPECT_EQ(test.run(link(), report), TestEnd::Completed);
    const MoveCounts c = test.counts();
    EXPECT_EQ(c.cycles, 3);
    for (MoveOption o : {MoveOption::Magnetic, MoveOption::Ic, MoveOption::Holding}) {
        EXPECT_EQ(c.steps[static_cast<int>(o)].sends, 3);
        EXPECT_EQ(c.steps[static_cast<int>(o)].rate_text(), "100.00");
    }
    // The bank card's number over the RF field at the magnetic position, and at the IC station.
    EXPECT_EQ(c.steps[static_cast<int>(MoveOption::CardNumber)].sends, 6);
    EXPECT_EQ(c.steps[static_cast<int>(MoveOption::CardNumber)].successes, 6);
    EXPECT_TRUE(report.said("read ic card number success[ic card]"));
    EXPECT_EQ(c.diff, 0);
    EXPECT_EQ(c.unknown, 0);
    ASSERT_FALSE(report.boxes.empty());
    EXPECT_EQ(report.boxes.back().text, "Test Count is enough , Stop test");
    EXPECT_EQ(report.boxes.back().icon, TestIcon::Information);
    EXPECT_EQ(channel_card(), vemo::sim::position_name(vemo::sim::Pos::FrontHold));
    EXPECT_GT(test.log().times(MoveTest::kIc).calls, 0u);
}

TEST_F(EnduranceTestTest, ACardInTheChannelIsBroughtToTheHoldingPositionFirst) {
    control("box fill 3 bank-debit");
    char* rec = record_buffer();
    ASSERT_EQ(Vemo_MoveCard(handle, 0, 0, '1', rec), 0);  // a card at the IC station
    take_frames();
    MoveTest test(lock);
    test.settings.interval_ms = 0;
    MoveReport report;
    test.begin(2);
    auto run = std::async(std::launch::async, [&] { return test.run(link(), report); });
    ASSERT_TRUE(report.wait_status(kTakeOff));
    EXPECT_EQ(test.counts().cycles, 0);
    EXPECT_EQ(channel_card(), vemo::sim::position_name(vemo::sim::Pos::FrontHold));
    const auto frames = take_frames();
    ASSERT_GE(frames.size(), 2u);
    // Query ('C' '0'), then the move to the holding position ('2' '2').
    auto cm_pm = [](const Bytes& f) {
        return std::string{char(f[f.size() - 4]), char(f[f.size() - 3])};
    };
    EXPECT_EQ(cm_pm(frames[1]).substr(1), "2");
    // The operator pulls the card out: the cycles begin.
    sim->with_unit([](vemo::sim::Unit& u) { u.card.reset(); });
    EXPECT_EQ(run.get(), TestEnd::Completed);
    EXPECT_EQ(test.counts().cycles, 2);
}

TEST_F(EnduranceTestTest, AFailureAtStepTwoEndsTheTestWithTheCardHeldAtTheFront) {
    control("box fill 3 bank-debit");
    MoveTest test(lock);
    test.settings.interval_ms = 0;
    test.settings.tick(MoveOption::Ic, true);
    MoveReport report;
    // Right after step 1: the query before step 2 goes through, the move to the IC station is
    // refused.
    report.on_status = [this](const std::string& s) {
        if (s == "\"Move to Read Magcard Position\" command executed successfully") {
            control("fault late 1");
            control("fault negative 4");
        }
    };
    test.begin(5);
    EXPECT_EQ(test.run(link(), report), TestEnd::Failed);
    const MoveCounts c = test.counts();
    EXPECT_EQ(c.cycles, 1);
    EXPECT_EQ(c.steps[static_cast<int>(MoveOption::Ic)].sends, 1);
    EXPECT_EQ(c.steps[static_cast<int>(MoveOption::Ic)].successes, 0);
    EXPECT_EQ(c.steps[static_cast<int>(MoveOption::Holding)].sends, 0);
    ASSERT_EQ(report.boxes.size(), 1u);
    EXPECT_EQ(report.boxes[0].text, vemo::texts::result_text(4, vemo::texts::Lang::English));
    EXPECT_EQ(channel_card(), vemo::sim::position_name(vemo::sim::Pos::FrontHold));

    // The exported results: one row per call, the failing one with its quoted text, and the
    // counters.
    const std::string path = ::testing::TempDir() + "vemo-move-results.csv";
    std::string why;
    ASSERT_TRUE(test.log().export_csv(path, test.summary(), &why)) << why;
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (ch == '"')
                quoted = false;
            else
                field += ch;
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            row.push_back(field);
            field.clear();
        } else if (ch == '\r') {
            ASSERT_EQ(text[i + 1], '\n') << "lines end in CR LF";
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            ++i;
        } else {
            ASSERT_NE(ch, '\n') << "a bare LF at " << i;
            field += ch;
        }
    }
    ASSERT_TRUE(row.empty() && field.empty()) << "the file ends with a line end";
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"kind", "time", "cycle", "step", "call", "result",
                                                 "text", "elapsed_ms"}));
    std::size_t steps = 0;
    const std::vector<std::string>* failing = nullptr;
    std::map<std::string, std::string> summary;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 8u);
        if (r[0] == "step") {
            ++steps;
            if (r[5] != "0") failing = &r;
        } else if (r[0] == "summary") {
            summary[r[3]] = r[5];
        }
    }
    EXPECT_EQ(steps, test.log().rows());
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ((*failing)[3], "IC position");
    EXPECT_EQ((*failing)[4], "Vemo_MoveCard 1");
    EXPECT_EQ((*failing)[5], "4");
    EXPECT_EQ((*failing)[6], vemo::texts::result_text(4, vemo::texts::Lang::English));
    EXPECT_EQ(summary["IC position sends"], "1");
    EXPECT_EQ(summary["IC position success rate %"], "0.00");
    EXPECT_EQ(summary["cycles"], "1");
    EXPECT_NE(summary.count("magnetic position median ms"), 0u);
    // A file that cannot be written leaves nothing behind and says why.
    EXPECT_FALSE(test.log().export_csv("/nonexistent-dir/results.csv", {}, &why));
    EXPECT_NE(why.find("/nonexistent-dir/results.csv"), std::string::npos);
}

TEST(PackedCardNumber, DigitsUpToTheSeparator) {
    struct Case {
        Bytes bytes;
        const char* digits;
    };
    const Case cases[] = {
        // 16 digits: the separator fills the high half of the ninth byte.
        {{0x62, 0x22, 0x58, 0x01, 0x23, 0x45, 0x67, 0x89, 0xD3, 0x01}, "6222580123456789"},
        // 19 digits: the last digit shares its byte with the separator.
        {{0x62, 0x22, 0x58, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x2D, 0x30}, "6222580123456789012"},
        {{0x12, 0x34}, "1234"},  // no separator: every byte
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(packed_card_number(c.bytes.data(), c.bytes.size()), c.digits);
}

TEST(Latency, MedianAndPercentileWithinTheirResolution) {
    Latency l;
    EXPECT_EQ(l.median_ms(), 0);
    for (int i = 1; i <= 1000; ++i)
        l.add(static_cast<std::uint64_t>(i) * 100);  // 0.1 .. 100 ms
    EXPECT_NEAR(l.median_ms(), 50.0, 50.0 * 0.016);
    EXPECT_NEAR(l.p95_ms(), 95.0, 95.0 * 0.016);
    l.add(5'000'000'000'000ULL);  // beyond the last bucket: counted, not lost
    EXPECT_EQ(l.count(), 1001u);
}

TEST(EnduranceTool, MagAndMoveTestsReportAndExitByTheirEnd) {
    const std::string csv = ::testing::TempDir() + "vemo-mag-tool.csv";
    ToolRun r = run_tool("--sim mag-test feed 3 --interval 0 --csv " + csv);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("mag-test completed: 3 reads of 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("track 3: reads 3, errors 0, error rate 0.00 %, SS 0, ES 0, P 0, LRC 0, "
                         "blank 3"),
              std::string::npos)
        << r.out;
    std::ifstream in(csv);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "kind,time,cycle,step,call,result,text,elapsed_ms\r");

    r = run_tool("--sim move-test mag,hold 4 --interval 0");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("holding position: sends 4, successes 4, success rate 100.00 %"),
              std::string::npos)
        << r.out;

    r = run_tool("--sim sim fault negative 4 then mag-test dispense 3 --interval 0");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("mag-test failed"), std::string::npos) << r.out;
    r = run_tool("--sim move-test hold 3");
    EXPECT_EQ(r.status, 2) << r.out;
    r = run_tool("--sim move-test gate,retrieve,mag 3");
    EXPECT_EQ(r.status, 2) << r.out;
}

}  // namespace
}  // namespace vemo::test
