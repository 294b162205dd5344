// The endurance tests' logic against the virtual unit, without a window: the magnetic read test
// in its four modes and its counters, the movement test's checks, cycles and end, and the
// exported results.  The unit's stand-in operator feeds and takes the cards.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "file_limits.h"
#include "procedures/move_test.h"
#include "procedures/read_test.h"
#include "sim_fixture.h"
#include "temp_folder.h"
#include "texts/result_text.h"
#include "tool_run.h"

namespace vemo::test {
namespace {

using namespace vemo::demo;

// An exported results file, read back: its rows of fields, or what is wrong with its form.
struct CsvFile {
    std::vector<std::vector<std::string>> rows;
    std::string problem;
};

CsvFile read_csv(const std::string& path) {
    CsvFile out;
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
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
            if (i + 1 >= text.size() || text[i + 1] != '\n') return {{}, "lines end in CR LF"};
            row.push_back(field);
            out.rows.push_back(row);
            row.clear();
            field.clear();
            ++i;
        } else if (ch == '\n') {
            return {{}, "a bare LF at " + std::to_string(i)};
        } else {
            field += ch;
        }
    }
    if (!row.empty() || !field.empty()) return {{}, "the file does not end with a line end"};
    if (out.rows.empty()) out.problem = "no rows";
    return out;
}

// The results of `log`, exported and read back.
CsvFile exported(const StepLog& log, const std::vector<StepLog::Summary>& summary = {}) {
    TempFolder dir("results");
    std::string why;
    if (!log.export_csv(dir / "results.csv", summary, &why)) return {{}, why};
    return read_csv(dir / "results.csv");
}

// The rows of one kind.
std::vector<std::vector<std::string>> of_kind(const CsvFile& f, const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : f.rows)
        if (!r.empty() && r[0] == kind) out.push_back(r);
    return out;
}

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

    // The results keep the rows from before the clear; a row says when it came, and the cycle
    // number goes on counting through it.
    const CsvFile csv = exported(test.log());
    ASSERT_TRUE(csv.problem.empty()) << csv.problem;
    const auto cleared = of_kind(csv, "clear");
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0][6], "counters cleared");
    long last = 0, before_clear = 0;
    bool clear_seen = false;
    for (const auto& r : csv.rows) {
        if (r[0] == "clear") clear_seen = true;
        if (r[0] != "step" && r[0] != "wait") continue;
        const long cycle = std::stol(r[2]);
        EXPECT_GE(cycle, last) << "the cycle number went back at a " << r[4] << " row";
        last = cycle;
        if (!clear_seen) before_clear = cycle;
    }
    EXPECT_GE(before_clear, 2);
    EXPECT_GE(last, before_clear + 8);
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
    // Three polls, 200 ms apart (the status comes before each pause), then the operator pulls
    // the card out: the cycles begin.
    auto said_take_off = [&] {
        std::lock_guard l(report.m);
        return std::count(report.statuses.begin(), report.statuses.end(), kTakeOff);
    };
    for (int i = 0; i < 1000 && said_take_off() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sim->with_unit([](vemo::sim::Unit& u) { u.card.reset(); });
    EXPECT_EQ(run.get(), TestEnd::Completed);
    EXPECT_EQ(test.counts().cycles, 2);

    // The polls of the wait are one row: their count and the wait's duration.
    const CsvFile csv = exported(test.log());
    ASSERT_TRUE(csv.problem.empty()) << csv.problem;
    const auto waits = of_kind(csv, "wait");
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits[0][2], "0");
    EXPECT_EQ(waits[0][4], "Vemo_CheckCardPosition");
    EXPECT_GE(std::stol(waits[0][8]), 3);
    EXPECT_GE(std::stod(waits[0][7]), 2 * 200.0);
    std::uint64_t calls = 0;
    for (const auto& r : csv.rows)
        if (r[0] == "step" || r[0] == "wait") calls += std::stoull(r[8]);
    EXPECT_EQ(calls, test.log().calls());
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
    const CsvFile csv = exported(test.log(), test.summary());
    ASSERT_TRUE(csv.problem.empty()) << csv.problem;
    const auto& rows = csv.rows;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"kind", "time", "cycle", "step", "call", "result",
                                                 "text", "elapsed_ms", "calls"}));
    EXPECT_EQ(rows[1][0], "start");
    std::size_t steps = 0;
    const std::vector<std::string>* failing = nullptr;
    std::map<std::string, std::string> summary;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 9u);
        if (r[0] == "step" || r[0] == "wait") {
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
    std::string why;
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
    EXPECT_EQ(header, "kind,time,cycle,step,call,result,text,elapsed_ms,calls\r");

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

TEST(StepLog, AWaitIsOneRowAndClearCountKeepsTheRows) {
    StepLog log({"position", "move"});
    const auto us = [](int n) { return std::chrono::microseconds(n); };
    log.test_started(0);
    log.add(1, 1, "Vemo_MoveCard 0", 0, us(100));
    {
        LoggedWait wait(log);
        for (int i = 0; i < 3; ++i) {
            log.add(0, 1, "Vemo_CheckCardPosition", 0, us(200));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        log.add(0, 1, "Vemo_CheckCardPosition", -105, us(1000));  // a failure: a row of its own
    }
    {
        LoggedWait wait(log);
        log.add(0, 2, "Vemo_CheckCardPosition", 0, us(300));  // met at the first poll
    }
    EXPECT_EQ(log.times(0).calls, 5u);
    log.counters_cleared(2);
    EXPECT_EQ(log.times(0).calls, 0u);
    log.add(1, 3, "Vemo_MoveCard 0", 0, us(100));
    EXPECT_EQ(log.calls(), 7u);
    EXPECT_EQ(log.rows(), 5u);

    const CsvFile csv = exported(log);
    ASSERT_TRUE(csv.problem.empty()) << csv.problem;
    // kind, cycle, call, result, calls of each row but the header and the summary.
    std::vector<std::vector<std::string>> got;
    for (const auto& r : csv.rows)
        if (r[0] != "kind" && r[0] != "summary") got.push_back({r[0], r[2], r[4], r[5], r[8]});
    const std::vector<std::vector<std::string>> want = {
        {"start", "0", "", "", ""},
        {"step", "1", "Vemo_MoveCard 0", "0", "1"},
        {"wait", "1", "Vemo_CheckCardPosition", "0", "3"},
        {"step", "1", "Vemo_CheckCardPosition", "-105", "1"},
        {"step", "2", "Vemo_CheckCardPosition", "0", "1"},
        {"clear", "2", "", "", ""},
        {"step", "3", "Vemo_MoveCard 0", "0", "1"},
    };
    EXPECT_EQ(got, want);
    // The wait's time runs from its first call's start to its last one's end, pauses included.
    const auto waits = of_kind(csv, "wait");
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_GE(std::stod(waits[0][7]), 2 * 5.0 + 0.2);
    // The summary's step times are those since the clear.
    std::map<std::string, std::string> summary;
    for (const auto& r : of_kind(csv, "summary"))
        summary[r[3]] = r[5];
    EXPECT_EQ(summary.count("position median ms"), 0u);
    EXPECT_EQ(summary.count("move median ms"), 1u);
}

// What a forked child reports: its exit status and what it wrote to the pipe.
struct ChildResult {
    int status = -1;
    std::string said;
};
template <class F>
ChildResult in_child(F f) {
    int p[2];
    if (pipe(p) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        std::string said;
        const int status = f(said);
        (void)!write(p[1], said.data(), said.size());
        _exit(status);
    }
    close(p[1]);
    ChildResult r;
    char buf[4096];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        r.said.append(buf, static_cast<std::size_t>(n));
    close(p[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Rows lost while the test ran (the spool over a size limit, or no spool at all) and an export
// over the limit: the export fails naming the reason, the previous results stay whole and
// nothing is left beside them.
TEST(StepLog, RowsThatCouldNotBeKeptOrWrittenLeaveThePreviousResults) {
    enum class Where { Spool, NoSpool, Export };
    struct Case {
        Where where;
        int error;
    } cases[] = {{Where::Spool, EFBIG}, {Where::NoSpool, EMFILE}, {Where::Export, EFBIG}};
    for (const Case& c : cases) {
        TempFolder dir("lost-rows");
        const std::string path = dir / "results.csv";
        const std::string previous = "kind,time\r\nstep,earlier test\r\n";
        std::ofstream(path, std::ios::binary) << previous;
        const ChildResult r = in_child([&](std::string& said) {
            StepLog log({"position"});
            auto rows = [&log] {
                for (int i = 0; i < 300; ++i)
                    log.add(0, i, "Vemo_CheckCardPosition", 0, std::chrono::microseconds(150));
            };
            if (c.where == Where::Spool) {
                FileSizeLimit limit(4096);
                if (!limit.ok()) return said = "no size limit", 2;
                rows();
            } else if (c.where == Where::NoSpool) {
                rlimit before{}, none{};
                getrlimit(RLIMIT_NOFILE, &before);
                none = before;
                none.rlim_cur = 0;
                if (setrlimit(RLIMIT_NOFILE, &none) != 0) return said = "no file limit", 2;
                rows();
                setrlimit(RLIMIT_NOFILE, &before);
            } else {
                rows();
            }
            bool ok;
            if (c.where == Where::Export) {
                FileSizeLimit limit(previous.size() + 100);
                ok = log.export_csv(path, {}, &said);
            } else {
                ok = log.export_csv(path, {}, &said);
            }
            return ok ? 0 : 1;
        });
        const int where = static_cast<int>(c.where);
        ASSERT_EQ(r.status, 1) << where << ": " << r.said;
        EXPECT_NE(r.said.find(path), std::string::npos) << r.said;
        EXPECT_NE(r.said.find(std::strerror(c.error)), std::string::npos)
            << where << ": " << r.said;
        EXPECT_EQ(file_text(path), previous) << where;
        EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"results.csv"}) << where;
    }
}

// What is not a regular file is written where it is: a pipe a program reads, /dev/stdout (a
// link into /proc/self/fd: a pipe, or a file opened by the shell, written on at its end); a pipe
// nobody reads is refused at once; a symbolic link stays and the file it names is replaced.
TEST(StepLog, SpecialFilesAreWrittenWhereTheyAre) {
    StepLog log({"position"});
    log.add(0, 1, "Vemo_CheckCardPosition", 0, std::chrono::microseconds(150));
    const std::string header = "kind,time,cycle,step,call,result,text,elapsed_ms,calls\r\n";
    TempFolder dir("special");
    std::string why;

    const std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(log.export_csv(fifo, {}, &why));
    EXPECT_NE(why.find("no program reads this pipe"), std::string::npos) << why;
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(log.export_csv(fifo, {}, &why)) << why;
    char buf[4096];
    const ssize_t n = read(reader, buf, sizeof buf);
    close(reader);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)).rfind(header, 0), 0u);
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // /dev/stdout as a pipe, and as a file the shell opened (what the program printed stays).
    // The tests run as root on some machines: a link of their own, made as /dev/stdout is, keeps
    // a fault from replacing the system's.
    const std::string stdout_link = dir / "stdout";
    ASSERT_EQ(symlink("/proc/self/fd/1", stdout_link.c_str()), 0);
    const ChildResult piped = in_child([&](std::string& said) {
        int p[2];
        if (pipe(p) != 0) return 2;
        dup2(p[1], STDOUT_FILENO);
        close(p[1]);
        const bool ok = log.export_csv(stdout_link, {}, &said);
        close(STDOUT_FILENO);
        said.clear();
        for (ssize_t k; (k = read(p[0], buf, sizeof buf)) > 0;)
            said.append(buf, static_cast<std::size_t>(k));
        return ok ? 0 : 1;
    });
    ASSERT_EQ(piped.status, 0) << piped.said;
    EXPECT_EQ(piped.said.rfind(header, 0), 0u) << piped.said;
    const std::string printed = dir / "printed.txt";
    const ChildResult to_file = in_child([&](std::string& said) {
        const int fd = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return 2;
        dup2(fd, STDOUT_FILENO);
        close(fd);
        (void)!write(STDOUT_FILENO, "before\n", 7);
        return log.export_csv(stdout_link, {}, &said) ? 0 : 1;
    });
    ASSERT_EQ(to_file.status, 0) << to_file.said;
    EXPECT_EQ(file_text(printed).rfind("before\n" + header, 0), 0u) << file_text(printed);

    const std::string target = dir / "target.csv", link = dir / "link.csv";
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink("target.csv", link.c_str()), 0);
    ASSERT_TRUE(log.export_csv(link, {}, &why)) << why;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(file_text(target).rfind(header, 0), 0u);
}

// The words of the endurance commands are checked without running anything: the results file
// is written by the real run only, never by the check or by a line that then exits 2 or 3; a
// refused start is said once.
TEST(EnduranceTool, WordsAreCheckedWithoutRunningAndOnlyTheRealRunWritesResults) {
    TempFolder dir("check-pass");
    const std::string csv = dir / "results.csv";
    const std::string previous = "previous results\r\n";
    std::ofstream(csv, std::ios::binary) << previous;
    struct Case {
        std::string line;
        int status;
    } cases[] = {
        {"--sim mag-test feed 3 --interval 0 --csv " + csv + " then move nowhere", 2},
        {"--sim move-test mag,hold 3 --interval 0 --csv " + csv + " then move nowhere", 2},
        {"--port /nonexistent/vemo-tty mag-test feed 3 --csv " + csv, 3},
        {"--port /nonexistent/vemo-tty move-test mag 3 --csv " + csv, 3},
        {"--sim mag-test feed 0 --csv " + csv, 2},
        {"--sim move-test hold 3 --csv " + csv, 2},
    };
    for (const Case& c : cases) {
        const ToolRun r = run_tool(c.line);
        EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.out;
        EXPECT_EQ(file_text(csv), previous) << c.line;
        EXPECT_EQ(r.out.find("Serial port is closed"), std::string::npos) << c.line << r.out;
    }
    EXPECT_EQ(count(run_tool("--sim mag-test feed 0").out, "Valid Range (1-99999)"), 1u);
    EXPECT_EQ(count(run_tool("--sim move-test hold 3").out, "Test Method"), 1u);

    const ToolRun r = run_tool("--sim mag-test feed 2 --interval 0 --csv " + csv);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
    EXPECT_EQ(file_text(csv).rfind("kind,time,cycle,", 0), 0u);
}

// A real export that fails (a size limit on the tool) keeps the previous results and exits 1.
TEST(EnduranceTool, AFailedExportKeepsThePreviousResults) {
    TempFolder dir("limited");
    const std::string csv = dir / "results.csv";
    const std::string previous(200, 'p');
    std::ofstream(csv, std::ios::binary) << previous;
    ToolProcess tool("--sim mag-test feed 2 --interval 0 --csv " + csv, [] {
        rlimit l{};
        getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &l);
        std::signal(SIGXFSZ, SIG_IGN);
    });
    EXPECT_EQ(tool.wait(), 1) << tool.out;
    EXPECT_NE(tool.out.find("mag-test completed"), std::string::npos) << tool.out;
    EXPECT_NE(tool.out.find("vemo: cannot write the results: " + csv), std::string::npos)
        << tool.out;
    EXPECT_NE(tool.out.find(std::strerror(EFBIG)), std::string::npos) << tool.out;
    EXPECT_EQ(file_text(csv), previous);
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"results.csv"});
}

// Ctrl-C stops either test the way Stop does: its end runs, the counters are printed, status 130.
// In the ThreadSanitizer build the handler and the stop watcher's thread share the flag cleanly.
TEST(EnduranceToolThreads, CtrlCStopsTheTestThroughItsEnd) {
    for (const char* test : {"mag-test feed 99999", "move-test mag,hold 99999"}) {
        ToolProcess tool(std::string("--sim --trace ") + test + " --interval 0");
        ASSERT_TRUE(tool.read_until("TX: ")) << tool.out;
        ASSERT_EQ(kill(tool.pid(), SIGINT), 0);
        EXPECT_EQ(tool.wait(), 130)
            << tool.out.substr(tool.out.size() > 4000 ? tool.out.size() - 4000 : 0);
        EXPECT_NE(tool.out.find(" stopped: "), std::string::npos) << test;
        EXPECT_EQ(tool.out.find("ThreadSanitizer"), std::string::npos) << tool.out;
    }
}

}  // namespace
}  // namespace vemo::test
